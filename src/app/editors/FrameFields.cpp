/*
 * Builds the height, width and angle rows of an element frame and turns the text typed into them
 * into numbers within range. A field's state is kept in its palette, so painting it and asking
 * whether it is red go through the same colour role. Typed text runs through the parser, the clamp
 * to the up-down's range and, where the result differs, a rewrite of the field. The font summary
 * stands apart and only joins texts.
 */
#include "app/editors/FrameFields.h"

#include "model/DrucktextUnit.h"
#include "platform/Fonts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace framefields {

QColor SkyBlue() { return QColor(0xA6, 0xCA, 0xF0); }
QColor Red() { return QColor(0xFF, 0x00, 0x00); }

// Sets just the Base role, the one IsRed compares; a field coloured by a style sheet would not be
// recognised there.
void Paint(QWidget* field, bool valid) {
  if (!field) return;
  QPalette p = field->palette();
  p.setColor(QPalette::Base, valid ? SkyBlue() : Red());
  field->setPalette(p);
}

bool IsRed(const QWidget* field) { return field && field->palette().color(QPalette::Base) == Red(); }

QLineEdit* MakeEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setContextMenuPolicy(Qt::NoContextMenu);
  Paint(e, true);
  return e;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// The frame is the context object of the connections, so they end when it is destroyed. They are
// made after the widgets exist, so building the rows calls no handler.
void MakeSizeRows(QWidget* group, QGridLayout* grid, QObject* frame, const SizeBlock& block, FieldRow height,
                  FieldRow width, FieldRow angle, QCheckBox*& proportional, const SizeHandlers& handlers) {
  // Created row by row, so that the tab order runs down the rows.
  const auto makeRow = [group](FieldRow row, const QByteArray& labelName, const QString& caption, const char* name,
                               int min, int max, int position, bool wrap) {
    row.Label = MakeLabel(group, labelName.constData(), caption);
    row.Edit = MakeEdit(group, QByteArray("Edit_").append(name).constData());
    row.UpDown = new TUpDown(group, row.Edit, QByteArray("UpDown_").append(name).constData(), min, max, position, wrap);
  };
  makeRow(height, "Label_Hoehe", QStringLiteral("Höhe:"), block.Height, 1, block.MaxSize, 1, false);
  makeRow(width, "Label_Breite", QStringLiteral("Breite:"), block.Width, 1, block.MaxSize, 1, false);
  makeRow(angle, QByteArray("Label_").append(block.Angle), QStringLiteral("Winkel:"), block.Angle, -179, 180, 0, true);
  if (block.AngleFixed) {
    angle.Edit->setReadOnly(true);
    QPalette p = angle.Edit->palette();
    p.setColor(QPalette::Base, Qt::lightGray);
    angle.Edit->setPalette(p);
    angle.UpDown->setEnabled(false);
  }
  proportional = new QCheckBox(QStringLiteral("Proportional"), group);
  proportional->setObjectName(QStringLiteral("CheckBox_Proportional"));

  int r = 1;
  for (const FieldRow& row : {height, width, angle}) {
    grid->addWidget(row.Label, r, 0);
    grid->addWidget(row.Edit, r, 1);
    grid->addWidget(row.UpDown, r, 2);
    ++r;
  }
  grid->addWidget(proportional, 4, 0, 1, 3);

  // The handler is copied into the connection, so the caller may pass a temporary SizeHandlers.
  const auto onText = [frame](QLineEdit* edit, const std::function<void()>& handler) {
    if (handler) QObject::connect(edit, &QLineEdit::textChanged, frame, [handler] { handler(); });
  };
  onText(height.Edit, handlers.Height);
  onText(width.Edit, handlers.Width);
  onText(angle.Edit, handlers.Angle);
  if (handlers.Proportional)
    QObject::connect(proportional, &QCheckBox::toggled, frame, [h = handlers.Proportional] { h(); });
}

// Checks the characters first because toInt alone would also accept spaces around the digits.
// Value is written on success only: "+5" gives 5, "-" and " 5" give false, and "2147483648" passes
// the digit check but fails in toInt.
bool ParseDecimal(const QString& text, int& value) {
  if (text.isEmpty()) return false;
  int i = 0;
  if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) i = 1;
  if (i >= text.size()) return false;
  for (int k = i; k < text.size(); ++k)
    if (text[k] < QLatin1Char('0') || text[k] > QLatin1Char('9')) return false;
  bool ok = false;
  const int v = text.toInt(&ok, 10);
  if (!ok) return false;
  value = v;
  return true;
}

QStringList DefaultFontTexts() {
  return {QStringLiteral("Schrift"), QStringLiteral("Standard"),      QStringLiteral("Fett"),
          QStringLiteral("Kursiv"),  QStringLiteral("Unterstrichen"), QStringLiteral("Durchgestrichen")};
}

// With no style bit set the "Standard" text stands in, otherwise one word follows per bit. A list
// with fewer than six texts yields empty words, as value() returns an empty string beyond the end.
QString FontSummary(const TElementFont& f, const QStringList& texts) {
  const auto t = [&texts](int i) { return texts.value(i); };
  QString s = t(0) + QStringLiteral(" (") + f.Name + QLatin1Char(',');
  if ((f.Style & 0x0F) == 0) s += QLatin1Char(' ') + t(1);
  if (f.Style & platform::fonts::StyleBold) s += QLatin1Char(' ') + t(2);
  if (f.Style & platform::fonts::StyleItalic) s += QLatin1Char(' ') + t(3);
  if (f.Style & platform::fonts::StyleUnderline) s += QLatin1Char(' ') + t(4);
  if (f.Style & platform::fonts::StyleStrikeOut) s += QLatin1Char(' ') + t(5);
  return s + QLatin1Char(')');
}

// With a range of 1 to 1200, "1500" becomes 1200 and "007" becomes 7, and both are rewritten in
// the field; "abc" brings back the last position.
bool TakeFieldNumber(QLineEdit* edit, TUpDown* upDown, std::uint8_t& active, int& value) {
  if (!active) {
    Paint(edit, true);
    return false;
  }
  const QString trimmed = edit->text().trimmed();
  if (trimmed.isEmpty()) {
    Paint(edit, false);
    return false;
  }
  Paint(edit, true);
  int v = upDown->Position();
  if (!ParseDecimal(trimmed, v)) v = upDown->Position();
  v = std::clamp(v, upDown->Min, upDown->Max);
  upDown->TakePosition(v);
  if (QString::number(v) != trimmed) {
    // Rewriting the text calls the frame's change handler again; with active at 0 that nested call
    // only paints the field and does not store a second time.
    active = 0;
    upDown->SetPositionRefresh(v);
    active = 1;
  }
  value = v;
  return true;
}

}  // namespace framefields

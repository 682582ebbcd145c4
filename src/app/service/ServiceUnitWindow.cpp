/*
 * Builds a unit's window from lists of inputs and voltages and keeps a user comment beside each
 * input. The constructor fills InputLabels and Comments in the same order, so one index leads from
 * a clicked label to its comment field. Whether a comment is open is kept nowhere but in its
 * field's enabled state, which opening, saving and closing test or change. Saving goes through the
 * SaveSettings callback; CommentEntries and SetComment build the same key, so stored text finds
 * its field again.
 */
#include "app/service/ServiceUnitWindow.h"

#include "app/main/MainServices.h"
#include "app/service/AccessLevel.h"
#include "platform/MessageService.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

// The object names are part of the stored data: unit "ViveZuru50" with input 2 gives
// "Edit_ViveZuru50_X2_Kommentar", and CommentEntries puts that name into the key. Renaming a field
// would orphan its saved comment.
ServiceUnitWindow::ServiceUnitWindow(const char* globalName, const QString& caption, const char* unit,
                                     const QList<int>& inputs, const QList<Line>& voltages)
    : ServiceDialog(globalName, caption, Kind::Information, Texts::None) {
  const QString u = QLatin1String(unit);
  GroupBox_IO = NewGroupBox(QStringLiteral("GroupBox_IO"), QStringLiteral("Digitale Eingänge"));
  auto* io = new QGridLayout(GroupBox_IO);
  for (int i = 0; i < inputs.size(); ++i) {
    const QString x = QStringLiteral("X%1").arg(inputs[i]);
    QLabel* label = NewLabel(QStringLiteral("Label_%1_%2").arg(u, x), x, GroupBox_IO);
    auto* value = new QLineEdit(QStringLiteral(" ?"), GroupBox_IO);
    value->setObjectName(QStringLiteral("Edit_%1_%2").arg(u, x));
    value->setReadOnly(true);
    SetColour(value, kSilver);
    auto* comment = new QLineEdit(DefaultComment(), GroupBox_IO);
    comment->setObjectName(QStringLiteral("Edit_%1_%2_Kommentar").arg(u, x));
    comment->setEnabled(false);
    // A QLabel has no click signal, so the window watches the label's mouse events itself.
    label->installEventFilter(this);
    io->addWidget(label, i, 0);
    io->addWidget(value, i, 1);
    io->addWidget(comment, i, 2);
    InputLabels << label;
    Comments << comment;
    ValueEdits << value;
  }
  GroupBox_Stromversorgung = NewGroupBox(QStringLiteral("GroupBox_Stromversorgung"), QStringLiteral("Stromversorgung"));
  GroupBox_Stromversorgung->setEnabled(false);
  auto* power = new QGridLayout(GroupBox_Stromversorgung);
  for (int i = 0; i < voltages.size(); ++i) {
    const QString name = QLatin1String(voltages[i].name);
    power->addWidget(NewLabel(QStringLiteral("Label_%1_%2").arg(u, name), QString::fromUtf8(voltages[i].text),
                              GroupBox_Stromversorgung),
                     i, 0);
    auto* value = new QLineEdit(GroupBox_Stromversorgung);
    value->setObjectName(QStringLiteral("Edit_%1_%2").arg(u, name));
    value->setReadOnly(true);
    SetColour(value, kSilver);
    power->addWidget(value, i, 1);
    ValueEdits << value;
  }
  GroupBox_FlashSpeicherkarte =
      NewGroupBox(QStringLiteral("GroupBox_FlashSpeicherkarte"), QStringLiteral("Flash Speicherkarte"));
  auto* flash = new QGridLayout(GroupBox_FlashSpeicherkarte);
  Label_FlashSpeicherkarte =
      NewLabel(QStringLiteral("Label_FlashSpeicherkarte"), QStringLiteral("Information:"), GroupBox_FlashSpeicherkarte);
  Edit_FlashSpeicherkarte = new QLineEdit(GroupBox_FlashSpeicherkarte);
  Edit_FlashSpeicherkarte->setObjectName(QStringLiteral("Edit_FlashSpeicherkarte"));
  Edit_FlashSpeicherkarte->setReadOnly(true);
  SetColour(Edit_FlashSpeicherkarte, kSilver);
  flash->addWidget(Label_FlashSpeicherkarte, 0, 0);
  flash->addWidget(Edit_FlashSpeicherkarte, 0, 1);
  ValueEdits << Edit_FlashSpeicherkarte;
}

// Touches only ValueEdits, which hold inputs, voltages and the flash card field; the comments keep
// their text.
void ServiceUnitWindow::Preset() {
  for (QLineEdit* e : ValueEdits) {
    e->setText(QStringLiteral("?"));
    SetColour(e, kYellow);
  }
}

QList<QPair<QString, QString>> ServiceUnitWindow::CommentEntries() const {
  QList<QPair<QString, QString>> entries;
  for (QLineEdit* c : Comments)
    entries.append({QStringLiteral("[%1->%2->Text]").arg(objectName(), c->objectName()), c->text()});
  return entries;
}

// Matches the whole key exactly, and neither opens the field nor saves anything.
bool ServiceUnitWindow::SetComment(const QString& key, const QString& text) {
  for (QLineEdit* c : Comments) {
    if (key == QStringLiteral("[%1->%2->Text]").arg(objectName(), c->objectName())) {
      c->setText(text);
      return true;
    }
  }
  return false;
}

// isEnabled() is also false while a parent is disabled, so disabling GroupBox_IO would make an
// open comment count as closed.
bool ServiceUnitWindow::CommentOpen(int input) const {
  return input >= 0 && input < Comments.size() && Comments[input]->isEnabled();
}

void ServiceUnitWindow::OpenComment(int input) {
  if (accesslevel::Current < 10 || input < 0 || input >= Comments.size()) return;
  QLineEdit* c = Comments[input];
  c->setEnabled(true);
  SetColour(c, kWhite);
  c->setFocus();
}

void ServiceUnitWindow::closeComment(QLineEdit* comment) {
  comment->setEnabled(false);
  // An invalid QVariant removes the dynamic property, and an empty palette lets the field inherit
  // its usual colours again.
  comment->setProperty("Colour", QVariant());
  comment->setPalette(QPalette());
}

void ServiceUnitWindow::SaveAndCloseComments() {
  bool open = false;
  for (QLineEdit* c : Comments) open = open || c->isEnabled();
  if (!open) return;
  // One call covers all open comments; without a writer the fixed text counts as a failure.
  const QString failure =
      SaveSettings ? SaveSettings() : QStringLiteral("Die Kommentare konnten nicht gespeichert werden.");
  // Comments stay open when they could not be kept, so nothing is lost.
  if (!failure.isEmpty()) {
    platform::ShowMessage(platform::MessageKind::Error, failure);
    return;
  }
  for (QLineEdit* c : Comments) closeComment(c);
}

void ServiceUnitWindow::hideEvent(QHideEvent* event) {
  // A failed save does not stop the hiding: the fields stay enabled with their text.
  SaveAndCloseComments();
  ServiceDialog::hideEvent(event);
}

bool ServiceUnitWindow::eventFilter(QObject* watched, QEvent* event) {
  // For anything but a label the cast gives null, which is not in the list, so the index is -1.
  const int input = InputLabels.indexOf(qobject_cast<QLabel*>(watched));
  if (input >= 0) {
    // A double click starts with an ordinary press, so open comments are saved and closed before
    // the new one opens.
    if (event->type() == QEvent::MouseButtonPress) SaveAndCloseComments();
    else if (event->type() == QEvent::MouseButtonDblClick) OpenComment(input);
  }
  return ServiceDialog::eventFilter(watched, event);
}

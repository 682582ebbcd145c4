#include "app/service/ServicePageUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVariant>

#include "app/main/UnitMain.h"
#include "app/service/UnitFrameService.h"

namespace {

QColor toColour(std::uint32_t c) {
  if (c == service::Colour::ButtonFace) return QApplication::palette().color(QPalette::Button);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

ServicePageUi::ServicePageUi(TFrame_Service& page) : page_(page) {}

QWidget* ServicePageUi::Window(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name) return w;
  return nullptr;
}

QWidget* ServicePageUi::Resolve(const QString& control, QString* property) const {
  QStringList parts = control.split(QLatin1Char('.'));
  QWidget* scope = &page_;
  if (parts.size() >= 2 && parts.first().startsWith(QLatin1String("Form"))) {
    scope = Window(parts.takeFirst());
    if (!scope) return nullptr;
  }
  if (property) *property = parts.size() >= 2 ? parts.at(1) : QString();
  if (parts.isEmpty()) return nullptr;
  if (scope->objectName() == parts.first()) return scope;
  return scope->findChild<QWidget*>(parts.first());
}

void ServicePageUi::SnapshotDialog(QWidget* dialog) {
  if (!dialog) return;
  const QString prefix = dialog->objectName() + QLatin1Char('.');
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    const QString name = w->objectName();
    if (name.isEmpty()) continue;
    if (auto* c = qobject_cast<QComboBox*>(w)) {
      QStringList items;
      for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
      SetItems(prefix + name, items);
      SetItemIndex(prefix + name, c->currentIndex());
      if (c->isEditable()) SetInputText(prefix + name, c->currentText());
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      SetInputText(prefix + name, e->text());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      if (b->isCheckable()) ServiceUiStore::SetChecked(prefix + name, b->isChecked());
    }
  }
  for (const QByteArray& property : dialog->dynamicPropertyNames()) {
    const QVariant v = dialog->property(property.constData());
    if (v.typeId() == QMetaType::Int) SetNumber(prefix + QString::fromLatin1(property), v.toInt());
  }
}

void ServicePageUi::SetText(const QString& control, const QString& text) {
  ServiceUiStore::SetText(control, text);
  QString property;
  QWidget* w = Resolve(control, &property);
  if (!w) return;
  if (property == QLatin1String("Hint")) {
    w->setToolTip(text);
    return;
  }
  if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
    m->setPlainText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(text);
  else if (auto* c = qobject_cast<QComboBox*>(w))
    c->setCurrentText(text);
  else
    w->setWindowTitle(text);
}

void ServicePageUi::SetTag(const QString& control, int tag) {
  ServiceUiStore::SetTag(control, tag);
  if (QWidget* w = Resolve(control)) w->setProperty("Tag", tag);
}

void ServicePageUi::SetColour(const QString& control, std::uint32_t colour) {
  ServiceUiStore::SetColour(control, colour);
  QWidget* w = Resolve(control);
  if (!w) return;
  const QColor c = toColour(colour);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, c);
  pal.setColor(QPalette::Base, c);
  w->setPalette(pal);
  if (!qobject_cast<QLineEdit*>(w)) w->setAutoFillBackground(true);
}

void ServicePageUi::SetEnabled(const QString& control, bool enabled) {
  ServiceUiStore::SetEnabled(control, enabled);
  if (QWidget* w = Resolve(control)) w->setEnabled(enabled);
}

void ServicePageUi::SetChecked(const QString& control, bool checked) {
  ServiceUiStore::SetChecked(control, checked);
  if (auto* b = qobject_cast<QAbstractButton*>(Resolve(control))) b->setChecked(checked);
}

void ServicePageUi::AppendLine(const QString& memo, const QString& line) {
  ServiceUiStore::AppendLine(memo, line);
  if (auto* m = qobject_cast<QPlainTextEdit*>(Resolve(memo))) m->appendPlainText(line);
}

QString ServicePageUi::MessageText(const QString& dialog, service::DialogText which) const {
  // A built dialog keeps its (language-file) texts as properties.
  if (QWidget* w = Window(dialog)) {
    const char* name = which == service::DialogText::Refusal ? "UnsupportedText" : "TransferFailedText";
    const QVariant v = w->property(name);
    if (v.isValid() && !v.toString().isEmpty()) return v.toString();
    if (which == service::DialogText::Refusal) {
      const QVariant r = w->property("RefusalText");
      if (r.isValid() && !r.toString().isEmpty()) return r.toString();
    }
  }
  return ServiceUiStore::MessageText(dialog, which);
}

QString ServicePageUi::PageText(int index) const {
  const QString t = page_.MessageTexts.value(index);
  return t.isEmpty() ? ServiceUiStore::PageText(index) : t;
}

void ServicePageUi::BeginBusy(int steps) {
  ServiceUiStore::BeginBusy(steps);
  TForm_Main* m = Form_Main;
  if (!overlay_) QApplication::setOverrideCursor(Qt::WaitCursor);
  overlay_ = true;
  page_.setEnabled(false);
  if (!m) return;
  m->Label_DruckerSuchen->setText(QStringLiteral("Bitte warten..."));
  m->ProgressBar_DruckerSuchen->setRange(1, std::max(1, steps));
  m->ProgressBar_DruckerSuchen->setValue(1);
  m->Panel_DruckerSuchen->show();
  m->Panel_DruckerSuchen->raise();
}

void ServicePageUi::SetProgress(int position) {
  ServiceUiStore::SetProgress(position);
  if (Form_Main) Form_Main->ProgressBar_DruckerSuchen->setValue(position);
}

void ServicePageUi::EndBusy() {
  if (!overlay_) return;
  ServiceUiStore::EndBusy();
  overlay_ = false;
  QApplication::restoreOverrideCursor();
  page_.setEnabled(true);
  if (Form_Main) Form_Main->Panel_DruckerSuchen->hide();
}

void ServicePageUi::BringToFront(const QString& window) {
  ServiceUiStore::BringToFront(window);
  if (QWidget* w = Window(window)) {
    w->raise();
    w->activateWindow();
  }
}

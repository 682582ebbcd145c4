/*
 * Translates the control names used by the service engine into reads and writes of real widgets,
 * with ServiceUiStore behind them. A setter writes the store first and then the widget if the name
 * resolves to one, so the value is kept even when no widget exists. A value getter prefers the
 * live control or property of a window whose name starts with "Form" and otherwise answers from
 * the store. Confirmed dialog values take another path: they come from the snapshot taken at OK.
 * The busy calls lock the page and must be ended by EndBusy.
 */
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
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include "app/main/MainServices.h"
#include "app/service/ServiceClockDialog.h"
#include "app/service/ServiceDialog.h"
#include "app/service/Unitservicedruckqualitaetinfo.h"

namespace {

QColor toColour(std::uint32_t c) {
  // ButtonFace is tested before unpacking because it means the palette's button colour, not a
  // red-green-blue value.
  if (c == service::Colour::ButtonFace) return QApplication::palette().color(QPalette::Button);
  // The lowest byte is red: 0x00FFFF gives red 255, green 255, blue 0, which is yellow.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

ServicePageUi::ServicePageUi(QWidget& page, const QStringList& messageTexts)
    : page_(page), messageTexts_(messageTexts) {}

QWidget* ServicePageUi::Window(const QString& name) {
  // Hidden windows are found too, so a dialog can be filled before it is shown.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name) return w;
  return nullptr;
}

QWidget* ServicePageUi::Resolve(const QString& control, QString* property) const {
  QStringList parts = control.split(QLatin1Char('.'));
  if (property) property->clear();
  if (parts.isEmpty() || parts.first().isEmpty()) return nullptr;
  // Without a window name the page is searched: "Label_Backup.Hint" gives the page's Label_Backup
  // and the property "Hint", while "FormServiceZeit.Edit_Stunden" gives the window's edit and an
  // empty property.
  QWidget* scope = &page_;
  if (parts.first().startsWith(QLatin1String("Form"))) {
    // A window's global name: the window itself when nothing follows
    // ("FormServiceBedienung" for its own Tag), else one of its controls.
    scope = Window(parts.takeFirst());
    if (!scope) return nullptr;
    if (parts.isEmpty()) return scope;
  }
  if (property) *property = parts.size() >= 2 ? parts.at(1) : QString();
  // findChild doesn't consider the object it starts from, so the scope's own name needs this test.
  if (scope->objectName() == parts.first()) return scope;
  return scope->findChild<QWidget*>(parts.first());
}

// A text field of a window that is no control ("FormServiceDruckkopf50.
// HeadTypeTexts"): the window keeps it as a property, which a language file
// may have replaced.
QVariant ServicePageUi::windowField(const QString& field) const {
  const QStringList parts = field.split(QLatin1Char('.'));
  if (parts.size() != 2 || !parts.first().startsWith(QLatin1String("Form"))) return {};
  QWidget* w = Window(parts.first());
  // A control of that name wins over a property, so the caller's control lookup stays in charge of
  // it.
  if (!w || w->findChild<QWidget*>(parts.at(1))) return {};
  return w->property(parts.at(1).toLatin1().constData());
}

// A control of a window ("FormServiceZeit.Edit_Stunden"); page controls are
// answered from the store, which the engine keeps in step with them.
QWidget* ServicePageUi::windowControl(const QString& control) const {
  if (!control.startsWith(QLatin1String("Form"))) return nullptr;
  QString property;
  QWidget* w = Resolve(control, &property);
  // A name with a property part doesn't mean the control's value; null sends the getter to the
  // store.
  return property.isEmpty() ? w : nullptr;
}

service::ServiceValues ServicePageUi::DialogValues(const ServiceDialog& dialog) {
  service::ServiceValues v;
  const QString prefix = dialog.objectName() + QLatin1Char('.');
  const QHash<QString, QString> snapshot = dialog.Snapshot();
  for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
    const QString name = prefix + it.key();
    // The live control is looked up only for its type; the value comes from the snapshot, so later
    // edits don't leak into the job. "Tag" belongs to the window and is never matched to a child.
    QObject* control = it.key() == QLatin1String("Tag") ? nullptr : dialog.findChild<QObject*>(it.key());
    if (qobject_cast<QComboBox*>(control)) {
      v.SetItemIndex(name, it.value().toInt());
    } else if (qobject_cast<QLineEdit*>(control)) {
      v.SetText(name, it.value());
    } else if (qobject_cast<QAbstractButton*>(control)) {
      v.SetChecked(name, it.value() == QLatin1String("1"));
    } else {
      // Entries without a matching control type are sorted by content: "7" is stored as the number
      // 7, "7a" as text. An edit's "7" was already taken as text above.
      bool number = false;
      const int n = it.value().toInt(&number);
      if (number) v.SetNumber(name, n);
      else v.SetText(name, it.value());
    }
  }
  return v;
}

service::ServiceValues ServicePageUi::Snapshot(const QString& window) const {
  // A dialog answers with the values of its last OK, not those on screen; before the first OK this
  // is empty. Other names fall back to the store.
  if (auto* d = qobject_cast<ServiceDialog*>(Window(window))) return DialogValues(*d);
  return ServiceUiStore::Snapshot(window);
}

QDateTime ServicePageUi::Now() const { return ServiceClockDialog::Now(); }

int ServicePageUi::ItemIndex(const QString& control) const {
  if (auto* c = qobject_cast<QComboBox*>(windowControl(control))) return c->currentIndex();
  return ServiceUiStore::ItemIndex(control);
}

QString ServicePageUi::Text(const QString& control) const {
  if (auto* e = qobject_cast<QLineEdit*>(windowControl(control))) return e->text();
  return ServiceUiStore::Text(control);
}

QString ServicePageUi::ItemText(const QString& control, int index) const {
  if (auto* c = qobject_cast<QComboBox*>(windowControl(control))) return c->itemText(index);
  if (const QVariant v = windowField(control); v.typeId() == QMetaType::QStringList) {
    const QStringList texts = v.toStringList();
    // An index outside the list falls through to the store instead of reading past the end.
    if (index >= 0 && index < texts.size()) return texts.at(index);
  }
  return ServiceUiStore::ItemText(control, index);
}

bool ServicePageUi::Checked(const QString& control) const {
  // A plain push button has no checked state of its own, so it is answered from the store.
  if (auto* b = qobject_cast<QAbstractButton*>(windowControl(control)); b && b->isCheckable()) return b->isChecked();
  return ServiceUiStore::Checked(control);
}

int ServicePageUi::Number(const QString& field) const {
  const QString window = field.section(QLatin1Char('.'), 0, 0);
  const QString name = field.section(QLatin1Char('.'), 1);
  if (QWidget* w = window.startsWith(QLatin1String("Form")) ? Window(window) : nullptr) {
    const QVariant v = w->property(name.toLatin1().constData());
    // Only a real int property counts; a missing one, or a number kept as a string, falls back to
    // the store.
    if (v.typeId() == QMetaType::Int) return v.toInt();
  }
  return ServiceUiStore::Number(field);
}

void ServicePageUi::SetText(const QString& control, const QString& text) {
  ServiceUiStore::SetText(control, text);
  QString property;
  QWidget* w = Resolve(control, &property);
  if (!w) return;
  // The hint goes to the tooltip and must return here, or the text would also overwrite the
  // control's caption.
  if (property == QLatin1String("Hint")) {
    w->setToolTip(text);
    return;
  }
  // The widget's class decides where the text goes; one that matches none of these classes, such
  // as a dialog, gets it as its window title.
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(text);
    // A value longer than its field shows its beginning, as read.
    e->setCursorPosition(0);
  } else if (auto* l = qobject_cast<QLabel*>(w))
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
  QWidget* w = Resolve(control);
  if (!w) return;
  // The launchers preset their dialogs from this property, so it has to follow the store.
  w->setProperty("Tag", tag);
  // A page control's tag is the page it shows.
  if (auto* pages = qobject_cast<QTabWidget*>(w); pages && tag >= 0 && tag < pages->count())
    pages->setCurrentIndex(tag);
}

void ServicePageUi::SetColour(const QString& control, std::uint32_t colour) {
  ServiceUiStore::SetColour(control, colour);
  QWidget* w = Resolve(control);
  if (!w) return;
  const QColor c = toColour(colour);
  QPalette pal = w->palette();
  // Both roles are set because an edit paints its field from Base, while labels and panels use
  // Window.
  pal.setColor(QPalette::Window, c);
  pal.setColor(QPalette::Base, c);
  w->setPalette(pal);
  // Widgets such as labels don't paint their background unless told to; without this the colour
  // would not show.
  if (!qobject_cast<QLineEdit*>(w)) w->setAutoFillBackground(true);
}

void ServicePageUi::SetEnabled(const QString& control, bool enabled) {
  ServiceUiStore::SetEnabled(control, enabled);
  if (QWidget* w = Resolve(control)) w->setEnabled(enabled);
}

void ServicePageUi::SetChecked(const QString& control, bool checked) {
  ServiceUiStore::SetChecked(control, checked);
  // Qt ignores setChecked on a button that isn't checkable; the store has the value all the same.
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
    // Only a refusal has this second property to try; a transfer failure without its own text goes
    // straight to the store.
    if (which == service::DialogText::Refusal) {
      const QVariant r = w->property("RefusalText");
      if (r.isValid() && !r.toString().isEmpty()) return r.toString();
    }
  }
  return ServiceUiStore::MessageText(dialog, which);
}

QString ServicePageUi::PageText(int index) const {
  // An index beyond the list gives an empty string, which is treated like an empty text and
  // answered by the store.
  const QString t = messageTexts_.value(index);
  return t.isEmpty() ? ServiceUiStore::PageText(index) : t;
}

void ServicePageUi::BeginBusy(int steps) {
  ServiceUiStore::BeginBusy(steps);
  MainServices* m = mainServices();
  // Qt stacks override cursors, so repeated calls push only one; a single EndBusy then restores
  // the pointer.
  if (!overlay_) QApplication::setOverrideCursor(Qt::WaitCursor);
  overlay_ = true;
  page_.setEnabled(false);
  // The page is already locked at this point; without main services only the busy display is left
  // out.
  if (!m) return;
  m->ShowBusy(QStringLiteral("Bitte warten..."), steps);
}

void ServicePageUi::SetProgress(int position) {
  ServiceUiStore::SetProgress(position);
  if (mainServices()) mainServices()->SetBusyProgress(position);
}

void ServicePageUi::EndBusy() {
  // An EndBusy without a BeginBusy must do nothing, or it would take away an override cursor set
  // elsewhere and enable the page.
  if (!overlay_) return;
  ServiceUiStore::EndBusy();
  overlay_ = false;
  QApplication::restoreOverrideCursor();
  page_.setEnabled(true);
  if (mainServices()) mainServices()->HideBusy();
}

void ServicePageUi::BringToFront(const QString& window) {
  ServiceUiStore::BringToFront(window);
  // Only an existing window is raised; none is created or shown here.
  if (QWidget* w = Window(window)) {
    w->raise();
    w->activateWindow();
  }
}

void ServicePageUi::ShowDropPattern(const QString& resolution, const QString& rows) {
  ServiceUiStore::ShowDropPattern(resolution, rows);
  // The cast gives null when the window doesn't exist or is of another class; the pattern then
  // stays in the store alone.
  if (auto* w = qobject_cast<TFormServiceDruckqualitaetInfo*>(Window(QStringLiteral("FormServiceDruckqualitaetInfo"))))
    w->ShowDropPattern(resolution, rows);
}

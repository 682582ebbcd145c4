/*
 * Builds the setters that carry a language line into Qt objects. Caption, hint and list setters
 * keep a Finder and call it each time a line is applied, while joined and items also depend on
 * their lines arriving in file order.
 */
#include "language/LanguageTargets.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QWidget>

namespace language {

void setCaption(QObject* target, const QString& text) {
  if (!target) return;
  // The order of the casts matters: labels, buttons and group boxes are widgets too, so the plain
  // QWidget case has to come last or they would get a window title instead of their text.
  if (auto* a = qobject_cast<QAction*>(target)) {
    const QString old = a->text();
    // The shortcut follows a tab: "Open\tCtrl+O" given "Laden" becomes "Laden\tCtrl+O".
    const qsizetype tab = old.indexOf(QLatin1Char('\t'));
    a->setText(tab < 0 ? text : text + old.mid(tab));
  } else if (auto* l = qobject_cast<QLabel*>(target)) {
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
  } else if (auto* b = qobject_cast<QAbstractButton*>(target)) {
    b->setText(text);
  } else if (auto* g = qobject_cast<QGroupBox*>(target)) {
    g->setTitle(text);
  } else if (auto* w = qobject_cast<QWidget*>(target)) {
    w->setWindowTitle(text);
  }
}

void setHint(QObject* target, const QString& text) {
  if (auto* a = qobject_cast<QAction*>(target))
    a->setToolTip(text);
  else if (auto* w = qobject_cast<QWidget*>(target))
    w->setToolTip(text);
}

LineSetter caption(Finder find) {
  return [find = std::move(find)](const QString& text) { setCaption(find ? find() : nullptr, text); };
}

LineSetter hint(Finder find) {
  return [find = std::move(find)](const QString& text) { setHint(find ? find() : nullptr, text); };
}

std::pair<LineSetter, LineSetter> joined(std::function<void(const QString&)> set) {
  // Both setters share this string, and copies of them still do. It outlives this call for as long
  // as either setter exists.
  auto first = std::make_shared<QString>();
  LineSetter a = [first](const QString& text) { *first = text; };
  LineSetter b = [first, set = std::move(set)](const QString& text) {
    if (set) set(*first + QStringLiteral("\n\n") + text);
  };
  return {std::move(a), std::move(b)};
}

namespace {
void clearList(QObject* o) {
  if (auto* c = qobject_cast<QComboBox*>(o))
    c->clear();
  else if (auto* l = qobject_cast<QListWidget*>(o))
    l->clear();
}
void appendItem(QObject* o, const QString& text) {
  if (auto* c = qobject_cast<QComboBox*>(o))
    c->addItem(text);
  else if (auto* l = qobject_cast<QListWidget*>(o))
    l->addItem(text);
}
}  // namespace

LineSetter items(std::vector<Finder> lists, bool firstLine) {
  return [lists = std::move(lists), firstLine](const QString& text) {
    // Clearing on the first line keeps a second load from appending the entries again. All lists
    // are cleared before the first append, so item order follows line order.
    if (firstLine)
      for (const Finder& f : lists) clearList(f ? f() : nullptr);
    for (const Finder& f : lists) appendItem(f ? f() : nullptr, text);
  };
}

}  // namespace language

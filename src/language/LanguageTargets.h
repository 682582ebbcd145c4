#pragma once
// The kinds of target a language line can have, as setters for the section
// table. Targets are looked up when the line is applied, so a control that
// does not exist (yet) is passed over and the walk stays aligned.
#include "language/LanguageFile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace language {

using Finder = std::function<QObject*()>;

// The visible text of a window, label, button, group box or menu item. A
// menu item keeps the shortcut text shown after its caption; labels show the
// text as plain text, never as markup.
void setCaption(QObject* target, const QString& text);
// The tool tip of a control.
void setHint(QObject* target, const QString& text);

LineSetter caption(Finder find);
LineSetter hint(Finder find);

// Two consecutive lines fill one text as first line, two line feeds, second
// line. The first setter goes on line a, the second on line a + 1; the text is
// written once both have arrived.
std::pair<LineSetter, LineSetter> joined(std::function<void(const QString&)> set);

// An item list (combo box or list widget). The setter of the first line of
// the list empties every list first; every line is appended to each list.
LineSetter items(std::vector<Finder> lists, bool firstLine);

}  // namespace language

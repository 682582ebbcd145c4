#pragma once
// The language-file sections of the printer's setting dialogs and
// information windows: per section the window and, line by line, what the
// line replaces and its German default. The loader's table gets its
// targets from here.
#include "language/LanguageFile.h"

#include <QList>
#include <QString>

#include <vector>

class QObject;

namespace servicetexts {

enum class Kind {
  WindowCaption,      // the window's title
  Caption,            // a control's caption (a tab page: its tab)
  ItemsFirst,         // empties the list(s), then adds the line
  ItemsNext,          // adds the line to the list(s)
  UnsupportedFirst,   // first half of the refusal text
  UnsupportedSecond,  // second half: the text is the two joined by two line feeds
  TransferFailed,     // the transfer-failed text
  BaseCaption,        // the caption of a per-head window without its head
};

struct Line {
  Kind kind;
  // Object name of the control; a trailing "*" stands for the rows 1..9.
  const char* control;
  const char* german;
};

struct Section {
  const char* name;
  const char* window;
  std::vector<Line> lines;  // line k of the section is lines[k - 1]
};

const std::vector<Section>& Sections();

// The objects a line writes (empty for the window's text fields).
QList<QObject*> Targets(const Section& section, const Line& line);
// The text the line's target holds now: a caption, a field, or for a list
// line the item at that line's place in the list.
QString CurrentText(const Section& section, int line);

// Registers every line of these sections in the loader's table.
void AddTargets(language::SectionTable& table);

}  // namespace servicetexts

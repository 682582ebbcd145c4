#pragma once
// The language-file targets of the command console and the print-head
// window: per section, line by line, what the line replaces and its German
// default. The loader's table gets its targets from here.
#include "language/LanguageFile.h"

#include <QString>

#include <functional>
#include <vector>

namespace consoletexts {

struct Line {
  const char* german;
  std::function<void(const QString&)> set;
  // The text the target holds now (the first target of a line with several).
  std::function<QString()> current;
};

struct Section {
  const char* name;
  std::vector<Line> lines;  // line k is lines[k - 1]
};

const std::vector<Section>& Sections();
void AddTargets(language::SectionTable& table);

}  // namespace consoletexts

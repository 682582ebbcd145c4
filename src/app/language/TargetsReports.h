#pragma once
// The language-file targets of the report options window.
#include "language/LanguageFile.h"

void AddReportTargets(language::SectionTable& table);

#pragma once
// Language-file targets of the element property frames (text, date,
// bitmap) and the font chooser.
#include "language/LanguageFile.h"

void AddElementFrameTargets(language::SectionTable& table);

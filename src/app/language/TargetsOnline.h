#pragma once
// Language-file targets of the online windows (browser and update check).
#include "language/LanguageFile.h"

void AddOnlineTargets(language::SectionTable& table);

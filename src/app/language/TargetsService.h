#pragma once
// Language-file targets of the service page's PC part and of the windows it
// opens (operating mode, connection settings).
#include "language/LanguageFile.h"

void AddServicePcTargets(language::SectionTable& table);

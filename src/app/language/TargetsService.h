#pragma once
// Language-file targets of the service page's PC part and of the windows it
// opens (operating mode, connection settings).
#include "language/LanguageFile.h"

void AddServicePcTargets(language::SectionTable& table);

// Language-file targets of the service page's printer part: its navigation,
// the captions of its pages and the texts the engine shows for it.
void AddServicePrinterTargets(language::SectionTable& table);

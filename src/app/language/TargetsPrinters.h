#pragma once
// Language-file targets of the printer page, the layout settings window and
// the printer-search wizard.
#include "language/LanguageFile.h"

void AddPrinterPageTargets(language::SectionTable& table);

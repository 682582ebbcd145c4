#pragma once
// The language-file targets of the element editor page and its frames, the
// barcode type window, the quick-edit form, the paint editor and the file
// dialog.
#include "language/LanguageFile.h"

void AddEditorTargets(language::SectionTable& table);

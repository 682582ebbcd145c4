#pragma once
// Qt's own texts (the standard buttons of message boxes and dialogs, the
// context menus of text fields) in the language of the program's messages.
#include "app/main/UnitMessage.h"

// Loads Qt's translation for the language (English needs none). False when
// the translation is not installed; Qt's English texts remain then.
bool ApplyQtTranslations(MessageLanguage language);

// Follows the service page's language label: checked each time a window
// opens, so a language file loaded meanwhile takes effect in the next box.
void FollowLanguageForQtTexts();

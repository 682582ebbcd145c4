/*
 * Routes five language lines into string fields of the update and browser windows. Each setter
 * keeps a member pointer and tests the window's global pointer when it runs, so a line for an
 * absent window is dropped.
 */
#include "app/language/TargetsOnline.h"

#include "app/online/UnitBrowser.h"
#include "app/online/UnitUpdate.h"

namespace {

using language::LineSetter;

LineSetter browserText(QString TForm_Browser::*member) {
  return [member](const QString& text) {
    if (Form_Browser) Form_Browser->*member = text;
  };
}

LineSetter updateText(QString TForm_Update::*member) {
  return [member](const QString& text) {
    if (Form_Update) Form_Update->*member = text;
  };
}

}  // namespace

void AddOnlineTargets(language::SectionTable& table) {
  // The line number is the place within the section, counted from 1.
  auto at = [&table](const char* section, int line, LineSetter set) {
    table.target(QString::fromLatin1(section), line, std::move(set));
  };
  at("[Update]", 1, updateText(&TForm_Update::ReadyText));
  at("[Update]", 2, updateText(&TForm_Update::QuestionText));
  at("[Browser]", 1, browserText(&TForm_Browser::NoInternetText));
  at("[Browser]", 2, browserText(&TForm_Browser::NoDataText));
  at("[Browser]", 3, browserText(&TForm_Browser::LoadingText));
}

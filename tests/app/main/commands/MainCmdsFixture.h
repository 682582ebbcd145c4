#pragma once
// A started program with scripted password answers and file dialog choices.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/group/UnitAuswahl.h"

#include <QAction>
#include <QToolButton>

#include <deque>

namespace maincmds {

class MainCmdsTest : public apptest::AppFixture {
 protected:
  void SetUp() override {
    start();
    m = Form_Main;
    g = mainWindow(m).FrameAuswahl();
    mainWindow(m).PasswordQuery() = [this](const QString&, const QString&, QString& answer) {
      ++passwordQueries;
      if (answers.empty()) return false;
      answer = answers.front();
      answers.pop_front();
      return true;
    };
    recorder.clear();
  }

  // The next file dialog answers OK with this path, or Cancel for an empty one.
  void chooseInDialog(const QString& path) {
    mainWindow(m).ShowFileDialog() = [this, path](const FileDialogRequest&) {
      ++dialogShown;
      dialogCaption = Form_FileDialog->windowTitle();
      if (path.isEmpty()) return FileDialogResult::cancelled();
      return FileDialogResult::choice(path);
    };
  }

  bool saveMarked() const { return !mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->isHidden(); }
  bool enabled(const char* name) const { return m->findChild<QAction*>(QString::fromLatin1(name))->isEnabled(); }
  int errorBeeps() const {
    int n = 0;
    for (platform::BeepKind b : recorder.beeps()) n += b == platform::BeepKind::Error;
    return n;
  }
  // A new unsaved group of the type with one unit; the save mark cleared.
  void newGroup(int type) {
    g->GroupType = type;
    mainWindow(m).NewGroup();
    mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
    recorder.clear();
  }

  TForm_Main* m = nullptr;
  TFrame_Auswahl* g = nullptr;
  std::deque<QString> answers;
  int passwordQueries = 0;
  int dialogShown = 0;
  QString dialogCaption;
};

}  // namespace maincmds

/*
 * Offers the main window's paths, colours, texts, dialogs, printing and progress panel through the
 * MainServices interface. Methods reach the window through m(), which reads Form_Main on each
 * call, so the link keeps no state that could go stale. Form_Main has to be set before a service
 * that reads the window is called.
 */
#include "app/main/MainServices.h"
#include "app/main/UnitMain.h"
#include "files/TForm_FileDialog.h"
#include "platform/WindowHelpers.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <optional>

// The main window's side of the services; every call goes to the window
// that exists now. Outside the unnamed namespace: the window names it as a
// friend.
class MainWindowLink final : public MainServices {
 public:
  QString Path(int index) const override { return m()->PathTable.value(index); }
  QStringList Paths() const override { return m()->PathTable; }
  QColor FormColour() const override { return m()->FormColour; }
  QColor PageColour() const override { return m()->PageColour; }
  QString UiText(int index, const QString& fallback) const override { return m()->UiTexts.value(index, fallback); }
  // The position of a text among the German defaults is also its index in UiTexts. A text not
  // found there, or an index past the end of UiTexts, gives the German text back.
  QString UiTextOf(const QString& german) const override {
    const int entry = TForm_Main::DefaultUiTexts().indexOf(german);
    return entry < 0 ? german : m()->UiTexts.value(entry, german);
  }
  QDateTime Now() const override { return m()->Now ? m()->Now() : QDateTime::currentDateTime(); }
  QWidget* Window() override { return m(); }

  FileDialogResult ShowFileDialog(const FileDialogRequest& request) override {
    if (!Form_FileDialog) return {};
    // Works on a copy because the request is const; a CentreOver set by the caller wins over the
    // main window.
    FileDialogRequest centred = request;
    if (!centred.CentreOver) centred.CentreOver = m();
    return Form_FileDialog->Run(centred, m()->ShowFileDialog);
  }
  int ShowModal(QWidget* window) override { return m()->ShowWindowModal(window); }
  void PrintWindow(QWidget* window, bool mark) override {
    // Windows ask from their key handlers: nothing may leave here into the
    // event loop. The print has shown its failure box itself.
    struct Mark {
      QAction* item;
      explicit Mark(QAction* i) : item(i) { platform::setTag(item, 1); }
      ~Mark() { platform::setTag(item, 0); }
    };
    // The tag is 1 only while the print runs, which PrintMark can read meanwhile. The destructor
    // resets it after a caught exception too; without mark the tag is left alone.
    std::optional<Mark> marked;
    if (mark) marked.emplace(m()->Item(QStringLiteral("PrintScreen")));
    try {
      m()->PrintFormSnapshot(window);
    } catch (...) {
    }
  }
  int PrintMark() const override { return platform::tagOf(m()->Item(QStringLiteral("PrintScreen"))); }
  void ShowHelp() override { m()->PopupMenu_Hilfe_HilfeClick(m()); }

  void ShowBusy(const QString& text, int steps) override {
    m()->Label_DruckerSuchen->setText(text);
    // The upper end never falls below the lower: 0 steps give the range 1 to 1, 5 steps give 1 to
    // 5.
    m()->ProgressBar_DruckerSuchen->setRange(1, std::max(1, steps));
    m()->ProgressBar_DruckerSuchen->setValue(1);
    m()->Panel_DruckerSuchen->show();
    m()->Panel_DruckerSuchen->raise();
  }
  void SetBusyProgress(int position) override { m()->ProgressBar_DruckerSuchen->setValue(position); }
  void HideBusy() override { m()->Panel_DruckerSuchen->hide(); }

 private:
  static TForm_Main* m() { return Form_Main; }
};

MainServices* mainWindowLink() {
  // Built on the first call and kept until the program ends; callers must not delete it.
  static MainWindowLink link;
  return &link;
}

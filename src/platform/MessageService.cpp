/*
 * Puts message boxes on the GUI thread for callers on any thread and brings their answer back.
 * Requests pass through one process-wide entry, which turns them away once the end of boxes is
 * declared and otherwise hands them to the installed service or, with none installed, to the Qt
 * one. Where no box opens, the text goes to stderr and the answer is chosen without an operator.
 * The recorder is another service, which keeps requests under a lock instead of showing them.
 */
#include "platform/MessageService.h"

#include "platform/GuiDispatch.h"

#include <QApplication>
#include <QMessageBox>

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

// A box that nobody is left to answer: its text goes to stderr, a question
// is answered No (nothing new begins, nothing is replaced), any other Ok.
MessageAnswer notShown(MessageKind kind, const QString& text, const QString& caption) {
  std::fprintf(stderr, "%s (not shown, the program ends): %s\n", qPrintable(caption), qPrintable(text));
  return asksYesNo(kind) ? MessageAnswer::No : MessageAnswer::Ok;
}

class QtMessageService : public MessageService {
 public:
  MessageAnswer show(MessageKind kind, const QString& text, const QString& caption) override {
    MessageAnswer answer = MessageAnswer::Ok;
    // Tested before the GUI thread is involved, so an unattended caller never waits for it.
    if (qEnvironmentVariableIntValue("RIVEZU50_NONINTERACTIVE") == 1) {
      // Unattended runs (smoke tests, scripts): say it on stderr, take the default.
      std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
      return defaultAnswer(kind);
    }
    // Stays false when the job returns without opening a box, so that case and a lost GUI thread
    // both end in notShown below.
    bool shown = false;
    try {
      runOnGuiThread([&] {
        // Queued just before the end began, the box would open with nobody
        // left to answer it, held open by the end's own waits.
        if (MessageBoxesEnded()) return;
        shown = true;
        QMessageBox box;
        box.setWindowTitle(caption);
        box.setText(text);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        switch (kind) {
          case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
          case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
          case MessageKind::Warning:
          case MessageKind::WarningQuestion: box.setIcon(QMessageBox::Warning); break;
          case MessageKind::Question:
          case MessageKind::QuestionDefaultNo: box.setIcon(QMessageBox::Question); break;
        }
        if (asksYesNo(kind)) {
          box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
          // The preselected button is the answer an unattended run would get, as both come from
          // defaultAnswer.
          box.setDefaultButton(defaultAnswer(kind) == MessageAnswer::No ? QMessageBox::No : QMessageBox::Yes);
        } else {
          box.setStandardButtons(QMessageBox::Ok);
        }
        const int r = box.exec();
        // Whatever is not Yes counts as No, so closing the box agrees to nothing.
        if (asksYesNo(kind)) answer = r == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
      });
    } catch (const GuiThreadGone&) {
      // The display went while the box waited or was open: nobody answers.
      shown = false;
    }
    if (!shown) return notShown(kind, text, caption);
    return answer;
  }
  // A beep has no answer to bring back, so with the boxes ended or the GUI thread gone it just
  // stays silent.
  void beep(BeepKind) override {
    try {
      runOnGuiThread([] {
        if (MessageBoxesEnded()) return;
        // QApplication::beep belongs to the widget application; under a plain QCoreApplication, or
        // none, nothing sounds.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
      });
    } catch (const GuiThreadGone&) {
    }
  }
};

// Built on first use; the language guarantees that callers arriving on several threads get the
// same finished object.
QtMessageService& qtService() {
  static QtMessageService s;
  return s;
}

std::atomic<MessageService*> gService{nullptr};
// Goes one way: nothing here sets it back to false.
std::atomic<bool> gBoxesEnded{false};

}  // namespace

MessageService& MessageService::instance() {
  MessageService* s = gService.load();
  return s ? *s : qtService();
}

// Only the pointer is kept, so the service must outlive every call made through it. Null brings
// the Qt service back.
void MessageService::setInstance(MessageService* service) { gService.store(service); }

void EndMessageBoxes() { gBoxesEnded = true; }

bool MessageBoxesEnded() { return gBoxesEnded.load(); }

MessageAnswer ShowMessage(MessageKind kind, const QString& text, const QString& caption) {
  // Tested before a service is picked, so an installed one gets no boxes after the end either.
  if (MessageBoxesEnded()) return notShown(kind, text, caption);
  return MessageService::instance().show(kind, text, caption);
}

void Beep(BeepKind kind) { MessageService::instance().beep(kind); }

MessageAnswer MessageRecorder::show(MessageKind kind, const QString& text, const QString& caption) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Runs on the caller's own thread, unlike the Qt service, so the entry can note whether that was
  // the GUI thread.
  boxes_.push_back({kind, text, caption, isGuiThread()});
  return asksYesNo(kind) ? answer_ : MessageAnswer::Ok;
}

void MessageRecorder::beep(BeepKind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  beeps_.push_back(kind);
}

void MessageRecorder::setAnswer(MessageAnswer a) {
  std::lock_guard<std::mutex> lock(mutex_);
  answer_ = a;
}

// Hands out a copy made under the lock, so the caller can go through it while other threads add
// boxes.
std::vector<MessageRecorder::Box> MessageRecorder::boxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

std::vector<BeepKind> MessageRecorder::beeps() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return beeps_;
}

// The answer set with setAnswer stays in force; only the records go.
void MessageRecorder::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  boxes_.clear();
  beeps_.clear();
}

}  // namespace platform

#include "platform/MessageService.h"

#include "platform/GuiDispatch.h"

#include <QApplication>
#include <QMessageBox>

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

class QtMessageService : public MessageService {
 public:
  MessageAnswer show(MessageKind kind, const QString& text, const QString& caption) override {
    MessageAnswer answer = MessageAnswer::Ok;
    if (qEnvironmentVariableIntValue("RIVEZU50_NONINTERACTIVE") == 1) {
      // Unattended runs (smoke tests, scripts): say it on stderr, take the default.
      std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
      return defaultAnswer(kind);
    }
    runOnGuiThread([&] {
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
        box.setDefaultButton(defaultAnswer(kind) == MessageAnswer::No ? QMessageBox::No : QMessageBox::Yes);
      } else {
        box.setStandardButtons(QMessageBox::Ok);
      }
      const int r = box.exec();
      if (asksYesNo(kind)) answer = r == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    });
    return answer;
  }
  void beep(BeepKind) override {
    runOnGuiThread([] {
      if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
    });
  }
};

QtMessageService& qtService() {
  static QtMessageService s;
  return s;
}

std::atomic<MessageService*> gService{nullptr};
std::atomic<bool> gBoxesEnded{false};

}  // namespace

MessageService& MessageService::instance() {
  MessageService* s = gService.load();
  return s ? *s : qtService();
}

void MessageService::setInstance(MessageService* service) { gService.store(service); }

void EndMessageBoxes() { gBoxesEnded = true; }

bool MessageBoxesEnded() { return gBoxesEnded.load(); }

MessageAnswer ShowMessage(MessageKind kind, const QString& text, const QString& caption) {
  if (MessageBoxesEnded()) {
    std::fprintf(stderr, "%s (not shown, the program ends): %s\n", qPrintable(caption), qPrintable(text));
    return asksYesNo(kind) ? MessageAnswer::No : MessageAnswer::Ok;
  }
  return MessageService::instance().show(kind, text, caption);
}

void Beep(BeepKind kind) { MessageService::instance().beep(kind); }

MessageAnswer MessageRecorder::show(MessageKind kind, const QString& text, const QString& caption) {
  std::lock_guard<std::mutex> lock(mutex_);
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

std::vector<MessageRecorder::Box> MessageRecorder::boxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

std::vector<BeepKind> MessageRecorder::beeps() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return beeps_;
}

void MessageRecorder::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  boxes_.clear();
  beeps_.clear();
}

}  // namespace platform

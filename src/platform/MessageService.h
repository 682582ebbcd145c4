#pragma once
// Message boxes and beeps, callable from any thread. The boxes themselves are
// always shown by the GUI thread. Tests put a recorder in place of the real
// service.
#include <QString>

#include <mutex>
#include <vector>

namespace platform {

inline const QString kAppCaption = QStringLiteral("Rivezu50 - Redad AG");

// Question asks Yes/No with the question icon, WarningQuestion with the
// exclamation icon; both offer Yes as the default. QuestionDefaultNo is a
// Question whose default is No, for a question whose Yes loses data.
enum class MessageKind { Error, Information, Question, Warning, WarningQuestion, QuestionDefaultNo };
inline bool asksYesNo(MessageKind kind) {
  return kind == MessageKind::Question || kind == MessageKind::WarningQuestion ||
         kind == MessageKind::QuestionDefaultNo;
}
enum class MessageAnswer { Ok, Yes, No };
// What Enter (or an unattended run) answers.
inline MessageAnswer defaultAnswer(MessageKind kind) {
  if (kind == MessageKind::QuestionDefaultNo) return MessageAnswer::No;
  return asksYesNo(kind) ? MessageAnswer::Yes : MessageAnswer::Ok;
}
enum class BeepKind { Error, Information, Exclamation, Default };

class MessageService {
 public:
  virtual ~MessageService() = default;
  virtual MessageAnswer show(MessageKind kind, const QString& text, const QString& caption) = 0;
  virtual void beep(BeepKind kind) = 0;

  // The service in use; the Qt one unless a test has put another in place.
  static MessageService& instance();
  // Puts a service in place (nullptr goes back to the Qt one). Not owned.
  static void setInstance(MessageService* service);
};

// Shorthands over the service in use, with the program's caption.
MessageAnswer ShowMessage(MessageKind kind, const QString& text, const QString& caption = kAppCaption);

// Once the program has begun to end, nobody is left to answer a box (the
// session is over, the main window gone). From then on ShowMessage opens
// none: the text goes to stderr, a question is answered No (nothing new
// begins, nothing is replaced) and any other box Ok. For good: the program
// does not come back from its end.
void EndMessageBoxes();
bool MessageBoxesEnded();
void Beep(BeepKind kind);
inline void ErrorBeep() { Beep(BeepKind::Error); }

// Records every request; answers questions with a scripted answer.
class MessageRecorder : public MessageService {
 public:
  struct Box {
    MessageKind kind;
    QString text;
    QString caption;
    bool onGuiThread;
  };
  MessageAnswer show(MessageKind kind, const QString& text, const QString& caption) override;
  void beep(BeepKind kind) override;

  void setAnswer(MessageAnswer a);
  std::vector<Box> boxes() const;
  std::vector<BeepKind> beeps() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Box> boxes_;
  std::vector<BeepKind> beeps_;
  MessageAnswer answer_ = MessageAnswer::Yes;
};

// Installs a recorder for the life of a scope.
class ScopedMessageRecorder : public MessageRecorder {
 public:
  ScopedMessageRecorder() { MessageService::setInstance(this); }
  ~ScopedMessageRecorder() override { MessageService::setInstance(nullptr); }
};

}  // namespace platform

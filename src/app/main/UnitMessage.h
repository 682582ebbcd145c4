#pragma once
// The common message boxes in three languages, the Internet test and the
// message window that shows progress (report printing).
#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QToolButton;

enum class MessageLanguage { German, French, English };

// The language of the common boxes, by the caption of the service page's
// language label.
MessageLanguage LanguageOfLabel(const QString& caption);
// The language by the label in use (German before the service page exists).
// Any thread.
MessageLanguage CurrentMessageLanguage();
// Where the label in use is read (on the GUI thread); the main window sets
// it to its service page's label.
void SetMessageLanguageSource(std::function<QString()> languageLabel);

// Any thread; each returns when the box is closed.
void ShowAdministratorOnlyMessage();
void ShowNotAvailableMessage();
void ShowNoInternetMessage();
void ShowOutOfMemoryMessage();

// First IPv4 address of the host as dotted text, or empty. Any thread.
QString ResolveHostName(const QString& host);
// 1 when one of the configured hosts accepts a connection within a short
// time, else 0; 0 at once when the program's end begins meanwhile. Any
// thread; waits at most a few seconds per host (up to three), the window
// thread painting and serving the end meanwhile.
int IsInternetReachable();

class TFormMessage : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMessage(QWidget* parent = nullptr);

  void ShowMessagePanel(const QString& title, const QString& text, bool modal, const QColor& colour);

  void SpeedButtonInformationOKClick(QObject* sender);
  void SpeedButtonJaClick(QObject* sender);
  void SpeedButtonNeinClick(QObject* sender);

  unsigned char Shown = 0;

  QLabel* PanelMain = nullptr;
  QLabel* LabelText1 = nullptr;
  QLabel* LabelText2 = nullptr;
  QWidget* PanelUnten1 = nullptr;
  QWidget* PanelUnten2 = nullptr;
  QToolButton* SpeedButtonInformationOK = nullptr;
  QToolButton* SpeedButtonJa = nullptr;
  QToolButton* SpeedButtonNein = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;
};

extern TFormMessage* FormMessage;

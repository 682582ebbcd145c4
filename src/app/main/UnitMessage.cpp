/*
 * Shows short notices in German, French or English, tests whether the Internet can be reached, and
 * implements a separate message window. Each notice hands its three texts to showCommonBox, which
 * picks one by CurrentMessageLanguage; that reads a label text through the callback in
 * gLanguageLabel and maps it with LanguageOfLabel. In TFormMessage, ShowMessagePanel fills and
 * opens the window, while buttons and keys lead to done, which clears Shown.
 */
#include "app/main/UnitMessage.h"

#include "app/main/MainServices.h"
#include "platform/GuiDispatch.h"
#include "platform/HostCheck.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

TFormMessage* FormMessage = nullptr;

// An empty caption counts as German, and a caption that starts with neither "Deutsch" nor
// "Français" counts as English. Spaces around it do not matter.
MessageLanguage LanguageOfLabel(const QString& caption) {
  const QString t = caption.trimmed();
  if (t.isEmpty() || t.startsWith(QStringLiteral("Deutsch"))) return MessageLanguage::German;
  if (t.startsWith(QStringLiteral("Français"))) return MessageLanguage::French;
  return MessageLanguage::English;
}

namespace {
// Empty until a source is set. It has no lock and is read on the GUI thread, so set it from there
// too.
std::function<QString()> gLanguageLabel;
}  // namespace

void SetMessageLanguageSource(std::function<QString()> languageLabel) { gLanguageLabel = std::move(languageLabel); }

MessageLanguage CurrentMessageLanguage() {
  // Stays empty without a source, which gives German. The lambda fills it by reference, so
  // runOnGuiThread has to finish the lambda before it returns.
  QString caption;
  // The label lives on the GUI thread; read it there.
  platform::runOnGuiThread([&] {
    if (gLanguageLabel) caption = gLanguageLabel();
  });
  return LanguageOfLabel(caption);
}

namespace {

// Callers fill this by position, in the order German, French, English; a swapped pair would still
// compile and show the wrong language. The texts are UTF-8.
struct BoxTexts {
  const char* german;
  const char* french;
  const char* english;
};

void showCommonBox(platform::MessageKind kind, const BoxTexts& texts) {
  // Starting with German leaves a valid text even for a value outside the three cases.
  const char* chosen = texts.german;
  switch (CurrentMessageLanguage()) {
    case MessageLanguage::German: chosen = texts.german; break;
    case MessageLanguage::French: chosen = texts.french; break;
    case MessageLanguage::English: chosen = texts.english; break;
  }
  platform::ShowMessage(kind, QString::fromUtf8(chosen) + QStringLiteral(" \n\n"));
}

}  // namespace

void ShowAdministratorOnlyMessage() {
  showCommonBox(platform::MessageKind::Information,
                {"Diese Funktion ist nur im Administrator Modus erlaubt.",
                 "Cette fonction n'est disponible qu'en mode d'administrateur.",
                 "This function is only allowed in administrator mode."});
}

void ShowNotAvailableMessage() {
  showCommonBox(platform::MessageKind::Information,
                {"Die Funktion ist leider noch nicht verfügbar.", "Cette fonction n'est actuellement pas disponible.",
                 "The function is not available yet."});
}

void ShowNoInternetMessage() {
  showCommonBox(platform::MessageKind::Information,
                {"Es besteht keine Verbindung zum Internet.", "Il n'y a pas de connexion à Internet.",
                 "There is no connection to the Internet."});
}

void ShowOutOfMemoryMessage() {
  showCommonBox(platform::MessageKind::Error,
                {"Zuwenig Arbeitsspeicher (RAM), bitte den PC neu starten.",
                 "Pas assez de mémoire (RAM), veuillez redémarrer votre PC.",
                 "Not enough memory (RAM), please reboot your PC."});
}

QString ResolveHostName(const QString& host) { return platform::ResolveFirstIpv4(host); }

int IsInternetReachable() {
  // A name that resolves proves nothing about the route; only an accepted
  // connection counts.
  constexpr int kTimeoutMs = 3000;
  // The bound below grows with this list: none or one host gives 3000 * 1 + 1000 = 4000 ms, two
  // give 7000, three or more give 10000.
  const QStringList hosts = platform::Settings::instance().internetHosts();
  // The window thread waits with a bound that no name lookup outlasts; it
  // keeps painting and serves the program's end meanwhile, but takes no
  // input that could start a second check under the first.
  const int bound = kTimeoutMs * int(std::clamp<qsizetype>(hosts.size(), 1, 3)) + 1000;
  // Only the window thread has window events to serve; on a worker thread the last callback does
  // nothing.
  const bool gui = platform::isGuiThread();
  const bool accepted = platform::CanConnectToAny(
      hosts, kTimeoutMs, bound, [] { return platform::MessageBoxesEnded(); },
      [gui] {
        if (gui) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      });
  return accepted ? 1 : 0;
}

// ------------------------------------------------------------ message window

TFormMessage::TFormMessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FormMessage"));
  setWindowTitle(platform::kAppCaption);
  PanelMain = new QLabel(this);
  PanelMain->setObjectName(QStringLiteral("PanelMain"));
  PanelMain->setAlignment(Qt::AlignCenter);
  PanelMain->setWordWrap(true);
  PanelMain->setGeometry(0, 0, 593, 152);
  platform::setBackgroundColour(PanelMain, QColor(240, 240, 240));
  LabelText1 = new QLabel(PanelMain);
  LabelText1->setObjectName(QStringLiteral("LabelText1"));
  LabelText2 = new QLabel(PanelMain);
  LabelText2->setObjectName(QStringLiteral("LabelText2"));
  LabelText1->setGeometry(0, 40, 593, 24);
  LabelText2->setGeometry(0, 88, 593, 24);
  LabelText1->setAlignment(Qt::AlignCenter);
  LabelText2->setAlignment(Qt::AlignCenter);

  // Both strips take the same place under the 152 high panel, so at most one should be visible at
  // a time.
  auto bottom = [&](const char* name) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(0, 152, 593, 40);
    return panel;
  };
  auto button = [&](QWidget* panel, const char* name, const QString& caption, int left) {
    auto* b = new QToolButton(panel);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setGeometry(left, 6, 90, 28);
    return b;
  };
  PanelUnten1 = bottom("PanelUnten1");
  PanelUnten2 = bottom("PanelUnten2");
  // The buttons are 90 wide: OK is centred at (593 - 90) / 2 = 251. Ja ends at 290 and Nein starts
  // at 302 and ends at 392, which leaves about 200 on either side.
  SpeedButtonInformationOK = button(PanelUnten1, "SpeedButtonInformationOK", QStringLiteral("OK"), 251);
  SpeedButtonJa = button(PanelUnten2, "SpeedButtonJa", QStringLiteral("Ja"), 200);
  SpeedButtonNein = button(PanelUnten2, "SpeedButtonNein", QStringLiteral("Nein"), 302);
  connect(SpeedButtonInformationOK, &QToolButton::clicked, this, [this] { SpeedButtonInformationOKClick(this); });
  connect(SpeedButtonJa, &QToolButton::clicked, this, [this] { SpeedButtonJaClick(this); });
  connect(SpeedButtonNein, &QToolButton::clicked, this, [this] { SpeedButtonNeinClick(this); });
  PanelUnten2->hide();
  // 152 for the message plus 40 for a button strip.
  setFixedSize(593, 192);
}

void TFormMessage::ShowMessagePanel(const QString& title, const QString& text, bool modal, const QColor& colour) {
  // Closing ends in done and clears Shown before the window opens again. A call that is not modal
  // keeps an open window and replaces its contents.
  if (Shown && modal) close();
  QColor c = colour;
  if (c == QColor(192, 192, 192)) c = platform::buttonFaceColour();
  setWindowTitle(QLatin1Char(' ') + title.trimmed());
  PanelMain->setText(text);
  LabelText1->clear();
  LabelText2->clear();
  platform::setBackgroundColour(PanelMain, c);
  PanelMain->setCursor(Qt::WaitCursor);
  // Without strips the window shrinks from 192 to 152 high, and neither Return nor Escape closes
  // it. The code that opened it has to, and for a modal window that code must run inside the event
  // loop of exec.
  PanelUnten1->hide();
  PanelUnten2->hide();
  setFixedSize(PanelMain->width(), PanelMain->height());
  // Sounds only when the window appears, so later text updates stay silent. Pure red selects the
  // error sound.
  if (!isVisible()) platform::Beep(c == QColor(255, 0, 0) ? platform::BeepKind::Error : platform::BeepKind::Exclamation);
  // Must come before exec, which returns after done has reset Shown; set later, it would stay 1
  // with the window closed.
  Shown = 1;
  if (modal) {
    exec();
  } else {
    show();
    // Draws at once, as the caller may go on working without returning to the event loop.
    repaint();
  }
}

// Closing a visible dialog goes through reject, so OK ends exec with Rejected, the same result as
// Nein.
void TFormMessage::SpeedButtonInformationOKClick(QObject*) {
  SpeedButtonInformationOK->repaint();
  close();
}

void TFormMessage::SpeedButtonJaClick(QObject*) {
  SpeedButtonJa->repaint();
  done(QDialog::Accepted);
}

void TFormMessage::SpeedButtonNeinClick(QObject*) {
  SpeedButtonNein->repaint();
  done(QDialog::Rejected);
}

void TFormMessage::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Without main services Qt's own placement stays.
  if (mainServices()) mainwindow::centre(this);
}

void TFormMessage::done(int result) {
  // Cleared before the base call, because QDialog::done emits its finished signals and their
  // handlers should already see 0.
  Shown = 0;
  QDialog::done(result);
}

void TFormMessage::keyPressEvent(QKeyEvent* event) {
  if (platform::modifiersAre(event->modifiers(), Qt::NoModifier)) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // The visible strip decides what a key means: Return presses OK or Ja, Escape presses OK or
      // Nein.
      if (PanelUnten1->isVisible()) SpeedButtonInformationOKClick(this);
      else if (PanelUnten2->isVisible()) SpeedButtonJaClick(this);
      // The key is consumed even with both strips hidden, so QDialog never handles it.
      return;
    }
    if (key == Qt::Key_Escape) {
      if (PanelUnten1->isVisible()) SpeedButtonInformationOKClick(this);
      else if (PanelUnten2->isVisible()) SpeedButtonNeinClick(this);
      return;  // Escape never closes the window on its own
    }
  }
  QDialog::keyPressEvent(event);
}

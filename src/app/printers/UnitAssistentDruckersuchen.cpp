/*
 * Walks the user through a troubleshooting dialogue when no printer was found, as a state machine
 * driven by one timer. The current state number lives in the timer's "Tag" property; a tick either
 * shows the page that kDisplayStates gives for it or lets decide() pick the next state from the
 * user's answer, a setting or a count of serial ports. The answer buttons only record an answer,
 * which a later tick reads, while the cancel button closes at once. FormShow resets the shared
 * fields and starts at state 100; FormClose stops the timer and sets state 0, on closing as well
 * as on hiding. The page texts are built in and can be replaced page by page before they are
 * shown.
 */
#include "app/printers/UnitAssistentDruckersuchen.h"
#include "app/widgets/WindowColours.h"

#include "printers/Unitservicecomport.h"
#include "app/main/MainServices.h"
#include "platform/DataRoot.h"
#include "platform/KeyPreview.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"
#include "printers/PrinterLink.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// placeButtons also relies on this width through its fixed offsets: 106 is 102 + 4 and 110 is 102
// + 8, so a new width means new offsets there.
constexpr int kButtonWidth = 102;
constexpr int kButtonHeight = 25;

// Sets the colour of the middle panel; Red also changes the sound of the page from information to
// error.
enum class Look { Normal, Yellow, Green, Red };

// Buttons of a page.
enum : int { B_OK = 1, B_Ja = 2, B_Nein = 4, B_Abbrechen = 8 };

// One row for a state that shows a page. A tick in that state shows the page and moves on to
// `next` at once, so the page stays up while `next` waits or polls.
struct DisplayState {
  int state;
  int page;  // -1: by the connection kind (state 303)
  Look look;
  int buttons;
  // Usually a decision state that waits for an answer. 302 is the exception: it leads to 303,
  // which shows a page of its own.
  int next;
  // Wait before `next` gets its first tick. Row 300 uses 5000, so its page stays for five seconds
  // before 301 decides; pages that wait for an answer use 100 for quick polling.
  int periodMs;
};

// A new state needs either a row here or an entry in both isDecisionState and decide(). A state
// found in neither place ends on the error page, which is how state 1000 is used.
constexpr DisplayState kDisplayStates[] = {
    {100, 0, Look::Normal, B_Ja | B_Nein, 101, 100},
    {200, 1, Look::Normal, B_Ja | B_Nein | B_Abbrechen, 201, 100},
    {202, 2, Look::Normal, B_Ja | B_Nein | B_Abbrechen, 203, 100},
    {204, 3, Look::Normal, B_Ja | B_Nein | B_Abbrechen, 205, 100},
    {300, 4, Look::Yellow, B_Abbrechen, 301, 5000},
    {302, 5, Look::Yellow, 0, 303, 5000},
    {303, -1, Look::Green, B_OK, 304, 100},
    {400, 8, Look::Normal, B_Ja | B_Nein | B_Abbrechen, 401, 100},
    {402, 9, Look::Green, B_OK, 403, 100},
    {500, 10, Look::Normal, B_Ja | B_Nein | B_Abbrechen, 501, 100},
    {502, 11, Look::Normal, B_Ja | B_Nein | B_Abbrechen, 503, 100},
    {504, 12, Look::Normal, B_Ja | B_Nein | B_Abbrechen, 505, 100},
    {506, 13, Look::Green, B_OK, 507, 100},
    {600, 14, Look::Normal, B_Ja | B_Nein | B_Abbrechen, 601, 100},
    {602, 15, Look::Normal, B_Ja | B_Nein | B_Abbrechen, 603, 100},
    {604, 16, Look::Green, B_OK, 605, 100},
    {700, 17, Look::Normal, B_OK | B_Abbrechen, 701, 100},
    {702, 18, Look::Yellow, B_Abbrechen, 703, 10000},
    {704, 19, Look::Normal, B_OK | B_Abbrechen, 705, 100},
    {706, 20, Look::Yellow, B_Abbrechen, 707, 10000},
    {709, 21, Look::Green, B_OK, 710, 100},
    {800, 22, Look::Normal, B_OK | B_Abbrechen, 801, 100},
    {802, 23, Look::Normal, B_OK | B_Abbrechen, 803, 100},
    {804, 24, Look::Normal, B_OK | B_Abbrechen, 805, 100},
    {806, 25, Look::Yellow, 0, 807, 100},
    {808, 26, Look::Red, B_OK, 809, 100},
    {900, 27, Look::Red, B_OK, 901, 100},
};

// Returns null for a state without a row; showStatePage then falls back to the error page.
const DisplayState* displayState(int state) {
  for (const DisplayState& d : kDisplayStates)
    if (d.state == state) return &d;
  return nullptr;
}

// The decision and work states.
bool isDecisionState(int s) {
  // Each state listed here needs its case in decide(). Without one, the timer would keep ticking
  // in that state and only cancelling would get the user out.
  switch (s) {
    case 101: case 201: case 203: case 205: case 301:
    case 304: case 403: case 507: case 605: case 710: case 809: case 901:
    case 401: case 501: case 503: case 505: case 601: case 603:
    case 701: case 705: case 801: case 803: case 805:
    case 703: case 707: case 708: case 807:
      return true;
    default:
      return false;
  }
}

QColor lookColour(Look look) {
  switch (look) {
    case Look::Yellow: return platform::colourFromBgr(wincolour::kYellow);
    case Look::Green: return platform::colourFromBgr(wincolour::kLime);
    case Look::Red: return platform::colourFromBgr(wincolour::kRed);
    case Look::Normal: break;
  }
  return platform::buttonFaceColour();
}

// The button starts hidden and without a position: SetButtons shows it for the pages that need it
// and placeButtons moves it. Auto-default is off so that QDialog does not choose a button for
// Enter; keyPressEvent does that.
QPushButton* makePushButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setFixedSize(kButtonWidth, kButtonHeight);
  b->hide();
  return b;
}

// Sized in pixels to match the memo, whose size is fixed in pixels too.
QFont verdanaPixels(int pixelHeight) {
  QFont f(QStringLiteral("Verdana"));
  f.setPixelSize(pixelHeight);
  return f;
}

}  // namespace

// Joins the active connections in a fixed order: COM and LAN2 on with LAN1 off gives "COM + LAN2",
// and none at all gives "-".
QString ConnectionSummaryText(const ConnectionSettings& s) {
  QStringList parts;
  if (s.ComEnabled) parts << QStringLiteral("COM");
  if (s.Lan1.Active) parts << QStringLiteral("LAN1");
  if (s.Lan2.Active) parts << QStringLiteral("LAN2");
  return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(" + "));
}

// The position in this list is the page number used in kDisplayStates and setDefaultPages, 0 to
// 28. Inserting or reordering a name shifts the pages after it, so all three must change together.
const QStringList& TForm_AssistentDruckersuchen::PageSections() {
  static const QStringList sections = {
      "[TextSTART_INFO]",
      "[TextSCHNITTSTELLE_FRAGE_USB]",
      "[TextSCHNITTSTELLE_FRAGE_BOX]",
      "[TextSCHNITTSTELLE_FRAGE_LAN]",
      "[TextKONFIGURATION_INFO_PRUEFEN]",
      "[TextKONFIGURATION_INFO_AENDERN]",
      "[TextKONFIGURATION_INFO_USB]",
      "[TextKONFIGURATION_INFO_BOX]",
      "[TextEINGESCHALTET_FRAGE]",
      "[TextEINGESCHALTET_LOESUNG]",
      "[TextRELVOX_FRAGE_PC]",
      "[TextRELVOX_FRAGE_ADAPTER]",
      "[TextRELVOX_FRAGE_PRINTER]",
      "[TextRELVOX_LOESUNG]",
      "[TextRELVOXCABLEUSB_FRAGE_PC]",
      "[TextRELVOXCABLEUSB_FRAGE_PRINTER]",
      "[TextRELVOXCABLEUSB_LOESUNG]",
      "[TextCOMPORTUSB_ANLEITUNG_AUSZIEHEN]",
      "[TextCOMPORTUSB_INFO_PRUEFEN]",
      "[TextCOMPORTUSB_ANLEITUNG_EINSTECKEN]",
      "[TextCOMPORTUSB_INFO_SUCHEN]",
      "[TextCOMPORTUSB_INFO_GEFUNDEN]",
      "[TextTREIBER_INFO_PROBLEM]",
      "[TextTREIBER_ANLEITUNG_AUSZIEHEN]",
      "[TextTREIBER_INFO_INSTALLATION_1]",
      "[TextTREIBER_INFO_INSTALLATION_2]",
      "[TextTREIBER_INFO_FEHLT]",
      "[TextUNGELOEST_INFO]",
      "[TextFEHLER_INFO]",
  };
  return sections;
}

void TForm_AssistentDruckersuchen::setDefaultPages() {
  static const QString steps = QStringLiteral("Bitte führen Sie die folgenden Schritte der Reihe nach durch:");
  static const QString hint = QStringLiteral("Hinweis:");
  static const QString remote = QStringLiteral(
      "Wenn Sie möchten kann Redad AG ihren PC und Printer fernsteuern und das Problem untersuchen und lösen. Ihr PC "
      "muss hierfür mit dem Internet verbunden sein. Bitte rufen Sie an.");
  static const QString searchAgain = QStringLiteral("- Bitte starten Sie nochmals die Suche nach Printer.");
  static const QString unsolved = QStringLiteral("Das Problem kann mit dem Assistenten nicht gelöst werden:");
  for (auto& page : Pages) page.fill(QString());
  // Takes pairs of line number and text. The line number must stay below kPageLines; the highest
  // one used here is 7.
  auto set = [this](int page, std::initializer_list<std::pair<int, QString>> lines) {
    for (const auto& [n, text] : lines) Pages[page][n] = text;
  };
  const QString info = QStringLiteral("Information");
  const QString frage = QStringLiteral("Frage");
  const QString loesung = QStringLiteral("Lösung");
  const QString anleitung = QStringLiteral("Anleitung");
  set(0, {{0, info},
          {1, QStringLiteral("Es wurde kein Printer gefunden.")},
          {3, QStringLiteral("Dieser Assistent hilft Ihnen das Problem zu beheben.")},
          {5, QStringLiteral("Bitte beantworten Sie die Fragen korrekt und folgen Sie den Anleitungen genau für "
                             "maximalen Erfolg.")},
          {7, QStringLiteral("Möchten Sie fortfahren?")}});
  set(1, {{0, frage},
          {1, QStringLiteral("Möchten Sie den Printer über das schwarze RelvoxCableUSB mit dem PC verbinden?")}});
  set(2, {{0, frage}, {1, QStringLiteral("Möchten Sie den Printer über die graue Relvox mit dem PC verbinden?")}});
  set(3, {{0, frage},
          {1, QStringLiteral("Möchten Sie den Printer über das Netzwerk (LAN) mit dem PC verbinden?")}});
  set(4, {{0, info},
          {1, QStringLiteral("Die Einstellungen werden geprüft...")},
          {3, QStringLiteral("(Der Vorgang dauert etwa 5 Sekunden)")}});
  set(5, {{0, info},
          {1, QStringLiteral("Die Einstellungen werden geändert...")},
          {3, QStringLiteral("(Der Vorgang dauert etwa 5 Sekunden)")}});
  set(6, {{0, info},
          {1, QStringLiteral("Das Rivezu50-Programm verwendet nun das schwarze RelvoxCableUSB:")},
          {3, searchAgain}});
  set(7, {{0, info},
          {1, QStringLiteral("Das Rivezu50-Programm verwendet nun die graue Relvox:")},
          {3, searchAgain}});
  set(8, {{0, frage}, {1, QStringLiteral("Ist der Printer eingeschaltet?")}});
  set(9, {{0, loesung},
          {1, steps},
          {3, QStringLiteral("1) Printer einschalten.")},
          {5, QStringLiteral("2) Die Suche nach Printer starten.")}});
  set(10, {{0, frage}, {1, QStringLiteral("Ist die graue Relvox am PC eingesteckt?")}});
  set(11, {{0, frage}, {1, QStringLiteral("Ist die graue Relvox über einen USB-Adapter am PC eingesteckt?")}});
  set(12, {{0, frage}, {1, QStringLiteral("Ist die graue Relvox auch am Printer eingesteckt?")}});
  set(13, {{0, loesung},
           {1, steps},
           {3, QStringLiteral("1) Die graue Relvox am PC einstecken.")},
           {5, QStringLiteral("2) Die graue Relvox am Printer einstecken.")},
           {7, QStringLiteral("3) Die Suche nach Printer starten.")}});
  set(14, {{0, frage}, {1, QStringLiteral("Ist das schwarze RelvoxCableUSB am PC eingesteckt?")}});
  set(15, {{0, frage}, {1, QStringLiteral("Ist das schwarze RelvoxCableUSB auch am Printer eingesteckt?")}});
  set(16, {{0, loesung},
           {1, steps},
           {3, QStringLiteral("1) Das schwarze RelvoxCableUSB am PC einstecken.")},
           {5, QStringLiteral("2) Das schwarze RelvoxCableUSB am Printer einstecken.")},
           {7, QStringLiteral("3) Die Suche nach Printer starten.")}});
  set(17, {{0, anleitung},
           {1, steps},
           {3, QStringLiteral("1) Das schwarze RelvoxCableUSB am Printer ausziehen.")},
           {5, QStringLiteral("2) Das schwarze RelvoxCableUSB am PC ausziehen.")},
           {7, QStringLiteral("3) Auf OK klicken.")}});
  set(18, {{0, info},
           {1, QStringLiteral("Das System wird geprüft...")},
           {3, QStringLiteral("(Der Vorgang dauert etwa 15 Sekunden)")}});
  set(19, {{0, anleitung},
           {1, steps},
           {3, QStringLiteral("1) Das schwarze RelvoxCableUSB am PC wieder einstecken.")},
           {5, QStringLiteral("2) Das schwarze RelvoxCableUSB am Printer wieder einstecken.")},
           {7, QStringLiteral("3) Auf OK klicken.")}});
  set(20, {{0, info},
           {1, QStringLiteral("Das schwarze RelvoxCableUSB wird gesucht...")},
           {3, QStringLiteral("(Der Vorgang dauert etwa 15 Sekunden)")}});
  set(21, {{0, info},
           {1, QStringLiteral("Das schwarze RelvoxCableUSB wurde gefunden:")},
           {3, searchAgain},
           {5, hint},
           {6, QStringLiteral("USB-Geräte werden deaktiviert wenn der PC in den Standbymodus oder Ruhezustand (oä) "
                              "geht. Diese müssen aus- und wieder eingesteckt werden um wieder aktiv zu sein. Das "
                              "Problem wird vermieden indem der PC über Herunterfahren ausgeschaltet wird.")}});
  set(22, {{0, info},
           {1, QStringLiteral("Möglicherweise wurde der Treiber für das schwarze RelvoxCableUSB bei der Installation "
                              "des Rivezu50-Programms nicht installiert.")},
           {3, hint},
           {4, QStringLiteral("Grund dafür sind das Virenschutzprogramm oder die Schutzmechanismen von Microsoft "
                              "Windows.")}});
  set(23, {{0, anleitung},
           {1, steps},
           {3, QStringLiteral("1) Das schwarze RelvoxCableUSB am Printer wieder ausziehen.")},
           {5, QStringLiteral("2) Das schwarze RelvoxCableUSB am PC wieder ausziehen.")},
           {7, QStringLiteral("3) Auf OK klicken.")}});
  set(24, {{0, info},
           {1, QStringLiteral("Wenn Sie auf OK klicken wird der Treiber für das schwarze RelvoxCableUSB installiert.")},
           {3, hint},
           {4, QStringLiteral("Die Installation öffnet ein schwarzes Fenster in dem technische Informationen angezeigt "
                              "werden. Bitte schliessen Sie dieses Fenster nicht und warten Sie bis es selbständig "
                              "geschlossen wird.")}});
  set(25, {{0, info},
           {1, QStringLiteral("Der Treiber für das schwarze RelvoxCableUSB wird installiert...")},
           {3, QStringLiteral("(Der Vorgang dauert etwa 30 Sekunden)")},
           {5, hint},
           {6, QStringLiteral("Möglicherweise meldet sich das Virenschutzprogramm oder ein Schutzmechanisum von "
                              "Microsoft Windows und fragt ob die Installation durchgeführt werden darf.")}});
  set(26, {{0, info},
           {1, QStringLiteral("Der Treiber für das schwarze RelvoxCableUSB ist nicht vorhanden:")},
           {3, QStringLiteral("- Bitte installieren Sie das Rivezu50-Programm neu oder kontaktieren Sie Redad AG.")},
           {5, hint},
           {6, remote}});
  set(27, {{0, info}, {1, unsolved}, {3, QStringLiteral("- Bitte kontaktieren Sie Redad AG.")}, {5, hint}, {6, remote}});
  set(28, {{0, info},
           {1, unsolved},
           {3, QStringLiteral("- Ein unbekannter Fehler ist aufgetreten.")},
           {5, hint},
           {6, remote}});
}

// Builds the widgets and leaves the timer stopped in state 0, so nothing runs until the window is
// shown.
TForm_AssistentDruckersuchen::TForm_AssistentDruckersuchen() : QDialog(nullptr) {
  setObjectName(QStringLiteral("Form_AssistentDruckersuchen"));
  setWindowTitle(QStringLiteral("Assistent"));
  // A single border and no border icons: the dialogue ends only through its
  // own buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel_Top = new QWidget(this);
  Panel_Top->setObjectName(QStringLiteral("Panel_Top"));
  Panel_Top->setFixedHeight(27);
  Panel_Top->setAutoFillBackground(true);
  auto* top = new QHBoxLayout(Panel_Top);
  top->setContentsMargins(8, 0, 8, 0);
  Label_Top = new QLabel(Panel_Top);
  Label_Top->setObjectName(QStringLiteral("Label_Top"));
  Label_Top->setFont(verdanaPixels(19));
  top->addWidget(Label_Top);
  layout->addWidget(Panel_Top);

  Panel_Mitte = new QWidget(this);
  Panel_Mitte->setObjectName(QStringLiteral("Panel_Mitte"));
  Panel_Mitte->setAutoFillBackground(true);
  auto* mid = new QVBoxLayout(Panel_Mitte);
  mid->setContentsMargins(12, 12, 12, 12);
  Memo = new QPlainTextEdit(Panel_Mitte);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->setFrameShape(QFrame::NoFrame);
  // Without focus the memo does not take keystrokes, which leaves Enter and Esc to the dialogue.
  Memo->setFocusPolicy(Qt::NoFocus);
  Memo->setFont(verdanaPixels(15));
  Memo->setFixedSize(520, 260);
  Memo->setContextMenuPolicy(Qt::NoContextMenu);
  mid->addWidget(Memo);
  layout->addWidget(Panel_Mitte);

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  BottomPanel->setFixedHeight(41);
  BottomPanel->setAutoFillBackground(true);
  // The four buttons are in no layout, because which of them show changes from page to page;
  // placeButtons gives them fixed places.
  BitBtn_OK = makePushButton(BottomPanel, "BitBtn_OK", QStringLiteral("OK"));
  BitBtn_Ja = makePushButton(BottomPanel, "BitBtn_Ja", QStringLiteral("Ja"));
  BitBtn_Nein = makePushButton(BottomPanel, "BitBtn_Nein", QStringLiteral("Nein"));
  BitBtn_Abbrechen = makePushButton(BottomPanel, "BitBtn_Abbrechen", QStringLiteral("Abbrechen"));
  layout->addWidget(BottomPanel);
  // Ties the window size to its contents. The memo and its margins need 520 + 2 * 12 = 544 pixels,
  // and the user cannot resize the window.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(BitBtn_OK, &QPushButton::clicked, this, [this] { BitBtn_OKClick(); });
  connect(BitBtn_Ja, &QPushButton::clicked, this, [this] { BitBtn_JaClick(); });
  connect(BitBtn_Nein, &QPushButton::clicked, this, [this] { BitBtn_NeinClick(); });
  connect(BitBtn_Abbrechen, &QPushButton::clicked, this, [this] { BitBtn_AbbrechenClick(); });

  Timer_AssistentDruckersuchen = new QTimer(this);
  Timer_AssistentDruckersuchen->setObjectName(QStringLiteral("Timer_AssistentDruckersuchen"));
  Timer_AssistentDruckersuchen->setProperty("Tag", 0);
  Timer_AssistentDruckersuchen->setInterval(100);
  connect(Timer_AssistentDruckersuchen, &QTimer::timeout, this, [this] { Timer_AssistentDruckersuchenTimer(); });

  new platform::KeyPreview(this, [this](int key, Qt::KeyboardModifiers m) { FormKeyDown(key, m); });
  // Gives each page a built-in text first, so that SetPageFromSection has to be called only for
  // the pages that get another one.
  setDefaultPages();
}

// Replaces a whole page with the lines of a language section, up to the first empty line: {"A",
// "B", "", "C"} leaves A as heading and B as body. Lines beyond kPageLines are dropped, an empty
// list blanks the page, and a page number out of range is ignored.
void TForm_AssistentDruckersuchen::SetPageFromSection(int page, const QStringList& lines) {
  if (page < 0 || page >= kPageCount) return;
  // Cleared first, or lines of a longer earlier text would remain below a shorter new one.
  Pages[page].fill(QString());
  for (int i = 0; i < kPageLines && i < lines.size(); ++i) {
    if (lines[i].isEmpty()) break;
    Pages[page][i] = lines[i];
  }
}

// Turns the "-" lines into empty ones in Pages itself, so this happens once per text and showing
// the page again finds nothing left to replace.
void TForm_AssistentDruckersuchen::ShowPage(int page) {
  if (page < 0 || page >= kPageCount) return;
  // A language section cannot hold an empty line: "-" stands for one.
  for (QString& line : Pages[page])
    if (line.trimmed() == QLatin1String("-")) line.clear();
  Label_Top->setText(Pages[page][0]);
  Memo->clear();
  QStringList body;
  for (int i = 1; i < kPageLines; ++i) body << Pages[page][i];
  Memo->setPlainText(body.join(QLatin1Char('\n')));
}

// Mind the parameter order: abbrechen comes before nein, unlike in the B_ flags. All arguments are
// bools, so a swapped pair would compile unnoticed.
void TForm_AssistentDruckersuchen::SetButtons(bool ok, bool ja, bool abbrechen, bool nein) {
  BitBtn_OK->setVisible(ok);
  BitBtn_Ja->setVisible(ja);
  BitBtn_Abbrechen->setVisible(abbrechen);
  BitBtn_Nein->setVisible(nein);
  // Drops the answer to the previous page. If it stayed, the decision state of the new page would
  // take it as its own on its first tick.
  Answer = AnswerNone;
}

// Covers all four buttons, hidden ones included, so the next page can show any of them without
// setting them up one by one.
void TForm_AssistentDruckersuchen::EnableButtons(bool on) {
  for (QPushButton* b : {BitBtn_OK, BitBtn_Ja, BitBtn_Nein, BitBtn_Abbrechen}) b->setEnabled(on);
}

// State 0 means that no dialogue is running; it is set at construction and by FormClose.
int TForm_AssistentDruckersuchen::State() const { return Timer_AssistentDruckersuchen->property("Tag").toInt(); }

void TForm_AssistentDruckersuchen::setState(int state) { Timer_AssistentDruckersuchen->setProperty("Tag", state); }

// During a tick the timer is stopped, so a new interval counts from the start() at the end of the
// handler.
void TForm_AssistentDruckersuchen::setPeriod(int ms) { Timer_AssistentDruckersuchen->setInterval(ms); }

// With a panel 544 wide, OK sits at 221, Ja at 166, Nein at 276 and Abbrechen at 434, all at y =
// (41 - 25) / 2 = 8. OK overlaps Ja and Nein there, which works because no row of kDisplayStates
// shows OK together with either of them.
void TForm_AssistentDruckersuchen::placeButtons() {
  const int w = BottomPanel->width();
  const int y = (BottomPanel->height() - kButtonHeight) / 2;
  BitBtn_OK->move((w - kButtonWidth) / 2, y);
  BitBtn_Ja->move(w / 2 - 106, y);
  BitBtn_Nein->move(w / 2 + 4, y);
  BitBtn_Abbrechen->move(w - 110, y);
}

void TForm_AssistentDruckersuchen::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Puts each field that steers the dialogue back to its start value, so a second run carries over
// nothing from the first. Without main services the window keeps its position and panel colours,
// but the dialogue still runs.
void TForm_AssistentDruckersuchen::FormShow() {
  // Still true from the last close. If it stayed so, the handler would not restart the timer after
  // the first tick.
  closing_ = false;
  if (MainServices* m = mainServices()) {
    platform::centreOver(this, m->Window());
    platform::setBackgroundColour(Panel_Top, m->FormColour());
    platform::setBackgroundColour(BottomPanel, m->FormColour());
  }
  // Must come before placeButtons, which works out the positions from the width of the bottom
  // panel.
  adjustSize();
  placeButtons();
  platform::setBackgroundColour(Panel_Mitte, platform::buttonFaceColour());
  // No button shows until the first tick, 100 ms later, brings up the first page.
  SetButtons(false, false, false, false);
  PortsBefore = 0;
  PortsAfter = 0;
  ConnectionKind = 0;
  DriverStarted = 0;
  InstallerPath.clear();
  setState(100);
  setPeriod(100);
  Timer_AssistentDruckersuchen->start();
}

// Can run twice for one close, from done() and again from the hideEvent that follows; it only sets
// fixed values and stops the timer, so the second run changes nothing.
void TForm_AssistentDruckersuchen::FormClose() {
  platform::setBackgroundColour(Panel_Mitte, platform::buttonFaceColour());
  Answer = AnswerNone;
  PortsBefore = 0;
  PortsAfter = 0;
  ConnectionKind = 0;
  DriverStarted = 0;
  InstallerPath.clear();
  Timer_AssistentDruckersuchen->stop();
  setState(0);
  setPeriod(100);
}

// The flag goes up before QDialog::done because closeEvent refuses a close while it is false. It
// also tells a tick that is still running not to restart the timer.
void TForm_AssistentDruckersuchen::done(int result) {
  closing_ = true;
  FormClose();
  QDialog::done(result);
}

// The result is Rejected on each path that ends here, whether the user cancelled or reached a
// solution, so it says nothing about success.
void TForm_AssistentDruckersuchen::closeWizard() { done(QDialog::Rejected); }

// Esc presses a visible cancel button (Abbrechen first, else Nein); on the
// pages without one it does nothing, so their waits cannot be cut short.
void TForm_AssistentDruckersuchen::reject() {
  // Among the rows of kDisplayStates only state 100 shows Nein without Abbrechen, and there Nein
  // ends the dialogue too, on the next tick.
  for (QPushButton* b : {BitBtn_Abbrechen, BitBtn_Nein})
    if (b->isVisible() && b->isEnabled()) {
      b->click();
      return;
    }
}

void TForm_AssistentDruckersuchen::closeEvent(QCloseEvent* event) {
  // Only the dialogue's own buttons end it.
  if (closing_)
    event->accept();
  else
    event->ignore();
}

// However the window goes away, the dialogue stops with it.
void TForm_AssistentDruckersuchen::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Needed when the window is hidden from within a tick: the handler sees the flag and leaves the
  // timer off.
  closing_ = true;
  FormClose();
}

void TForm_AssistentDruckersuchen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter gives the positive answer. A button already disabled by an earlier answer is skipped,
    // so holding the key down does not answer twice.
    for (QPushButton* b : {BitBtn_OK, BitBtn_Ja})
      if (b->isVisible() && b->isEnabled()) {
        b->click();
        break;
      }
    // Enter stops here even when no button could be pressed, so the base class does not act on it.
    // Other keys go on to QDialog, which turns Esc into reject().
    return;
  }
  QDialog::keyPressEvent(event);
}

void TForm_AssistentDruckersuchen::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_P && platform::modifiersAre(modifiers, Qt::ControlModifier)) {
    mainwindow::printWindow(this, true);
  } else if (key == Qt::Key_F1 && modifiers == Qt::NoModifier) {
    if (MainServices* m = mainServices()) m->ShowHelp();
  }
}

// Only stores the answer; the decision state reads it on its next tick. The buttons go off until
// the next page so that a second click cannot replace the answer before it is read.
void TForm_AssistentDruckersuchen::pressed(int answer) {
  Answer = answer;
  EnableButtons(false);
}

void TForm_AssistentDruckersuchen::BitBtn_OKClick() { pressed(AnswerOK); }
void TForm_AssistentDruckersuchen::BitBtn_JaClick() { pressed(AnswerJa); }
void TForm_AssistentDruckersuchen::BitBtn_NeinClick() { pressed(AnswerNein); }
// Closes directly instead of storing an answer, so cancelling also works during the waits of 5 or
// 10 seconds, when no tick would read one for a while.
void TForm_AssistentDruckersuchen::BitBtn_AbbrechenClick() { closeWizard(); }

void TForm_AssistentDruckersuchen::Timer_AssistentDruckersuchenTimer() {
  // Stopped while the step runs, because counting the ports or starting the installer can take
  // longer than one interval. The next wait then begins only after the work is done.
  Timer_AssistentDruckersuchen->stop();
  const int state = State();
  // A decision state without an answer changes nothing, so the same state comes round again at the
  // same interval until a button is pressed.
  if (isDecisionState(state))
    decide(state);
  else
    showStatePage(state);
  // A step that ended the dialogue leaves the timer off.
  if (!closing_ && State() != 0) Timer_AssistentDruckersuchen->start();
}

// Shows the page of a display state, enables its buttons and sets up the state that follows. A
// state without a row gets page 28 in red with only the cancel button.
void TForm_AssistentDruckersuchen::showStatePage(int state) {
  const DisplayState* d = displayState(state);
  // State 303 has a text only for kinds 1 and 2. Any other kind is sent to 1000, which has no row
  // and so brings up the error page on the next tick.
  if (d && d->state == 303 && ConnectionKind != 1 && ConnectionKind != 2) {
    setState(1000);
    setPeriod(100);
    return;
  }
  const Look look = d ? d->look : Look::Red;
  // Row 303 has page -1, so the kind decides: 1 gives page 6 and 2 gives page 7. The other rows
  // name their page directly.
  const int page = !d ? 28 : d->page >= 0 ? d->page : (ConnectionKind == 1 ? 6 : 7);
  const int buttons = d ? d->buttons : B_Abbrechen;
  platform::setBackgroundColour(Panel_Mitte, lookColour(look));
  ShowPage(page);
  SetButtons(buttons & B_OK, buttons & B_Ja, buttons & B_Abbrechen, buttons & B_Nein);
  EnableButtons(true);
  platform::Beep(look == Look::Red ? platform::BeepKind::Error : platform::BeepKind::Information);
  if (!d) return;  // an unknown state stays where it is
  // Moved on before changeSettings emits its signal: should a receiver end the dialogue, the state
  // 0 set by FormClose is not overwritten here.
  setState(d->next);
  // Done while page 5 is up, so the 5 seconds of this row pass between the change and the page
  // that reports it.
  if (state == 302) changeSettings();
  setPeriod(d->periodMs);
}

// Turns on only the COM connection and leaves the LAN settings alone. The signal is sent only when
// there was a settings form to change.
void TForm_AssistentDruckersuchen::changeSettings() {
  if (!FormServiceComPort) return;
  FormServiceComPort->ComEnabled = 1;
  emit connectionSettingsChanged();
}

// Tries the port numbers 1 to 256 and counts those that open and accept 115200 baud. It runs
// inside the timer tick, so the window does not respond until the last number has been tried.
int TForm_AssistentDruckersuchen::CountUsablePorts() {
  int count = 0;
  for (unsigned n = 1; n <= 256; ++n) {
    const std::int32_t h = ComPortOpen(n);
    // LinkHandle follows the port being tried, including the -1 of a failed open.
    LinkHandle = h;
    if (h == -1) continue;
    if (ComPortConfigure(h, 115200) == 0) ++count;
    // Also reached when configuring failed: each port that was opened has to be closed again, or
    // the next count could find it occupied.
    ComPortClose(h);
    LinkHandle = 0;
  }
  // Needed because `continue` skips the reset in the loop: if port 256 did not open, LinkHandle
  // would otherwise keep -1.
  LinkHandle = 0;
  return count;
}

// Sets the next state and interval itself: 704 if the installer started, 808 if the folder, the
// file or the StartInstaller hook is missing or the start failed.
void TForm_AssistentDruckersuchen::startDriverInstaller() {
  const QString folder = mainServices() ? mainServices()->Path(platform::PathIndex::PathDriver) : QString();
  InstallerPath = folder + QStringLiteral("CDM212364_Setup.exe");
  bool started = false;
  // Without main services the folder is empty and the path is a bare file name. The first test
  // keeps that from matching a file in the current directory.
  if (!folder.isEmpty() && QFileInfo(InstallerPath).isFile() && StartInstaller) {
    try {
      started = StartInstaller(InstallerPath);
    } catch (...) {
      // An exception counts as a failed start; the dialogue goes on with state 808.
      started = false;
    }
  }
  if (started) {
    // Remembered for state 708, which then gives up with 900 instead of offering the driver a
    // second time.
    DriverStarted = 1;
    // Goes straight to the page for plugging the cable back in, since the user was told to unplug
    // it at 802. PortsBefore keeps the count from 703 for the new comparison.
    setState(704);
    // Keeps the installation page up for 30 seconds before state 704 replaces it, which gives the
    // installer time to work.
    setPeriod(30000);
  } else {
    setState(808);
    setPeriod(100);
  }
}

// Picks the next state. Where a question is open and no answer has come yet, neither branch
// applies and the state stays the same.
void TForm_AssistentDruckersuchen::decide(int state) {
  const int a = Answer;
  const bool ja = a == AnswerJa, nein = a == AnswerNein, ok = a == AnswerOK;
  // Sets the interval back to 100 ms along with the state, so a long wait of the page before does
  // not carry over to the next step.
  auto go = [this](int next) {
    setState(next);
    setPeriod(100);
  };
  switch (state) {
    case 101:
      if (ja) go(200);
      else if (nein) closeWizard();
      break;
    case 201:
      if (ja) { ConnectionKind = 1; go(300); }
      else if (nein) go(202);
      break;
    case 203:
      if (ja) { ConnectionKind = 2; go(300); }
      else if (nein) go(204);
      break;
    case 205:
      if (ja) { ConnectionKind = 3; go(900); }
      else if (nein) go(900);
      break;
    case 301:
      // If COM is already on, the setting is not the cause and the questions about the printer and
      // its cabling follow. Otherwise 302 turns it on and the user is asked to search again.
      go(FormServiceComPort && FormServiceComPort->ComEnabled == 1 ? 400 : 302);
      break;
    case 304: case 403: case 507: case 605: case 710: case 809: case 901:
      if (ok) closeWizard();
      break;
    case 401:
      // The USB cable goes on to the questions from 600 and the box to those from 500. Any other
      // kind has no questions here and ends on the error page.
      if (ja) go(ConnectionKind == 1 ? 600 : ConnectionKind == 2 ? 500 : 1000);
      else if (nein) go(402);
      break;
    case 501:
      if (ja) go(502);
      else if (nein) go(506);
      break;
    case 503:
      if (ja) go(900);
      else if (nein) go(504);
      break;
    case 505:
      if (ja) go(900);
      else if (nein) go(506);
      break;
    case 601:
      if (ja) go(602);
      else if (nein) go(604);
      break;
    case 603:
      if (ja) go(700);
      else if (nein) go(604);
      break;
    case 701: case 705: case 801: case 803: case 805:
      // Relies on the numbering: the display state that follows is one higher, as with 701 to 702
      // or 805 to 806.
      if (ok) go(state + 1);
      break;
    case 703:
      // Counted 10 seconds after the user confirmed that the cable is unplugged, so this is the
      // number of ports without it.
      PortsBefore = CountUsablePorts();
      go(704);
      break;
    case 707:
      PortsAfter = CountUsablePorts();
      go(708);
      break;
    case 708:
      // A higher count means that the cable's port appeared: 2 before and 3 after leads to 709.
      // With no gain the driver is offered at 800, but only once; after an installer start the
      // same result leads to 900.
      go(PortsAfter > PortsBefore ? 709 : DriverStarted == 1 ? 900 : 800);
      break;
    case 807:
      startDriverInstaller();
      break;
    default:
      break;
  }
}

/*
 * Runs a command console whose lines are either answered in the window or sent to the printer on a
 * thread of their own. SpeedButton_SendCmdCLIClick locks the controls, shows waiting lines and
 * offers the trimmed text to localCommand first; what that declines goes to a Thread_CLI, which
 * writes its results back through Synchronize. The options are shared pointers read at each use.
 * The output exists twice, in lines_ and in the memo, and both must change together. A started
 * send has to end in leaveSending, reached directly, through threadEnded or through the terminate
 * button.
 */
#include "app/service/UnitConsole.h"
#include "app/widgets/WindowColours.h"

#include "app/widgets/MemoPrint.h"
#include "app/firmware/UnitFirmwareInstaller.h"
#include "app/printers/UnitUploadDT.h"
#include "app/service/Unit_Editor.h"
#include "app/main/MainServices.h"
#include "app/service/ServiceDialog.h"
#include "app/service/UnitServicePP.h"
#include "platform/SaveFailure.h"
#include "platform/ThreadShutdown.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/WholeFile.h"
#include "platform/SteadyClock.h"
#include "printers/PrinterLink.h"

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QThread>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Offered as text only: whether an entry is answered here or by the printer is decided in
// localCommand, not by its place in this list. addTypedCommand later inserts typed commands
// between these entries.
const char* const kPresets[] = {
    "?", "? CLI", "? RIVEZU50", "AD", "AD/R", "AUX.CMD", "AUX.PROG", "AUX.SIGNAL", "CLI", "CLI.CLS", "CLI.PERIOD",
    "CLI.REPEATS", "CLI.SPACE", "CLS", "COPY", "COUNTER", "COUNTER.DROP", "COUNTER.OBJEKT", "COUNTER.OBJEKT.CMD",
    "COUNTER.OBJEKT.DT", "COUNTER.OBJEKT.IST", "COUNTER.OBJEKT.SOLL", "COUNTER.OBJEKT.USER", "CRC", "DATE", "DEL",
    "DIR", "DIR BACKUP0\\*", "DIR DATA0\\*", "DIR HEX\\*", "DIR SYSTEM\\*", "DIR/E", "DIR/E BACKUP0\\*",
    "DIR/E DATA0\\*", "DIR/E HEX\\*", "DIR/E SYSTEM\\*", "DIR/W", "DIR/W BACKUP0\\*", "DIR/W DATA0\\*",
    "DIR/W HEX\\*", "DIR/W SYSTEM\\*", "DPI", "DPI.CMD", "DPIX", "DT", "DT.CLEAR", "DT.CLEAR.CRC", "ECHO", "ZEVU",
    "ZEVU.ADR", "ZEVU.DHCP", "ZEVU.DHCPTIMEOUT", "ZEVU.DNS1", "ZEVU.DNS2", "ZEVU.GATEWAY", "ZEVU.HOSTNAME",
    "ZEVU.MAC", "ZEVU.NETMASK", "ZEVU.PORT", "ZEVU.PORTTIMEOUT", "ZEVU.SERVER", "ZEVU.SPEED", "EDIT ZEVU.SYS",
    "EDIT KONFIG.SYS", "EIERSENSOR", "EIERSENSOR 127", "EINLAUF", "ENABLE", "ERROR", "FLASHCARD", "FLASHCARD.CID",
    "FLASHCARD.CSD", "FLASHCARD.TYP", "FORMAT", "FREE", "HEAD", "HEAD.HEIZUNG", "HEAD.PULS", "HEADCHECK", "HEADPOS",
    "HEADPOS 127", "HEADPOS.DOTS", "HEADPOS.DOTS 127", "HEADUNIT.AP.CRC", "HEADUNIT.AP.INSTALL", "HEADUNIT.AP.MAKE",
    "HEADUNIT.AP.REGISTER", "HEADUNIT.COPY", "HEADUNIT.CRC", "HEADUNIT.DATE", "HEADUNIT.DEL", "HEADUNIT.DIR",
    "HEADUNIT.DIR/E", "HEADUNIT.DIR/W", "HEADUNIT.DOWNLOAD", "HEADUNIT.EXIST", "HEADUNIT.FL.CMD", "HEADUNIT.FL.CRC",
    "HEADUNIT.FL.INSTALL", "HEADUNIT.FL.MAKE", "HEADUNIT.FL.REGISTER", "HEADUNIT.KONFIG.READ", "HEADUNIT.LOADER",
    "HEADUNIT.MEMORY.READ", "HEADUNIT.STATUS", "HEADUNIT.SYNCH", "HEADUNIT.TIME", "HEADUNIT.TYPE", "HEADUNIT.TYPE/H",
    "HEADUNIT.TYPE/H32", "HEADUNIT.UPLOAD", "HELP", "HELP CLI", "HELP RIVEZU50", "ICOM.BAUD", "INFO", "IO", "IP",
    "IPCONFIG", "KONFIG/L", "KONFIG/M", "RIVEZU50.FIRMWAREINSTALLER50 AP", "RIVEZU50.SERVICE++",
    "RIVEZU50.XCOM.PERIOD", "LASTUPDATE", "MAINUNIT.AP.CRC", "MAINUNIT.AP.INSTALL", "MAINUNIT.AP.MAKE",
    "MAINUNIT.AP.REGISTER", "MAINUNIT.FL.CMD", "MAINUNIT.FL.CRC", "MAINUNIT.FL.INSTALL", "MAINUNIT.FL.MAKE",
    "MAINUNIT.FL.REGISTER", "MAINUNIT.KONFIG.READ", "MAINUNIT.MEMORY.READ", "MASCHINE", "MAXDF", "MAXDT", "MMI",
    "MMI.AUSGANG", "MMIUNIT", "MMIUNIT.MENU", "POS", "POSY", "POSZ", "POSZ.MM", "POSZ.MMZ", "POSZ.MUL",
    "POSZ.MUL 1000", "POSZ.SPEED", "POSZ.SPEEDMAX", "PROG", "PROMPT", "RELOAD", "REN", "RESET", "RESET 0",
    "RICHTUNG", "RICHTUNG 127", "SECURITY", "SPEED", "SPEED.TAKT", "SRAM", "SRAM 0 55", "SRAM 0 55 00", "STANDBY",
    "STANDBY 0", "STANDBY 1", "STARTUP", "STATUS", "STATUS 0 50 [PWD]", "STATUS/H", "TASK", "TIME", "TYPE",
    "TYPE SYSTEM\\KONFIG.SYS", "TYPE/H", "TYPE/H32", "UNTERDRUECKUNG", "UNZIP1", "UPLOAD", "UPLOAD/B", "UPLOADS",
    "UPLOADS/B", "XCOM", "XCOM.BAUD", "ZIP1", "ZUORDNUNG"};

// Reads the number that follows a local command: white space, an optional
// sign and digits; false when there is no digit. Values beyond the 32-bit
// range read as out of every range.
bool readNumber(const QString& rest, qint64* value) {
  // Whatever follows the digits is ignored, so " 12 MS" reads as 12. With no digit at all the
  // value is 0 and the result false, which the callers take as a question for the current setting.
  int i = 0;
  while (i < rest.size() && rest[i].isSpace()) ++i;
  bool negative = false;
  if (i < rest.size() && (rest[i] == QLatin1Char('+') || rest[i] == QLatin1Char('-'))) {
    negative = rest[i] == QLatin1Char('-');
    ++i;
  }
  qint64 v = 0;
  bool any = false;
  for (; i < rest.size() && rest[i] >= QLatin1Char('0') && rest[i] <= QLatin1Char('9'); ++i) {
    any = true;
    // Stops taking in digits once the value reaches 100000000000, so a very long number cannot
    // overflow. The largest possible result has twelve digits, far above the callers' limit of
    // 1000000, and is therefore refused.
    if (v < 100000000000LL) v = v * 10 + (rest[i].unicode() - '0');
  }
  *value = negative ? -v : v;
  return any;
}

// On a serial line an answer that an earlier command (one the user ended)
// still owes comes before this command's: the lines that say so, and until
// when at the latest; none when nothing worth a word is owed.
QStringList owedAnswerLines() {
  if (LinkKind.load() != 0) return {};
  const std::int64_t left = LinkOwedReplyUntilMs() - platform::steadyNowMs();
  // Also covers a time already past, where the difference is negative.
  if (left < 1000) return {};
  // The remaining time comes from the steady clock and the wall clock serves only for display. The
  // time wraps at midnight: 20 seconds left at 23:59:50 shows 00:00:10.
  const QString until = QTime::currentTime().addMSecs(static_cast<int>(left)).toString(QStringLiteral("HH:mm:ss"));
  return {QStringLiteral("Waiting for the answer to the previous command until %1...").arg(until),
          QStringLiteral("Warte auf die Antwort des vorigen Kommandos bis %1...").arg(until)};
}

// The pair must be replaced before the single CR, or each CR LF would become two breaks and add a
// blank line. "A\r\nB\r" gives "A", "B" and an empty last line, which Execute may drop again.
QStringList splitReply(const QString& reply) {
  QString t = reply;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t.split(QLatin1Char('\n'));
}

}  // namespace

// ---- Thread_CLI ---------------------------------------------------------------

Thread_CLI::Thread_CLI(TFrame_Console* console, const QString& command)
    : platform::WorkerThread(QStringLiteral("CLI")), console_(console), command_(command) {}

// The flag is set before the stop request, so a block of the thread that is still waiting for its
// turn finds it set and leaves the console alone.
void Thread_CLI::EndByUser() {
  endedByUser_ = true;
  Terminate();
}

void Thread_CLI::Execute() {
  // Both conditions are tested inside the synchronized call, because the console may go or the
  // user may end the command while the thread waits. A skipped block changes nothing, so callers
  // give their variables usable values beforehand.
  auto onConsole = [this](const std::function<void(TFrame_Console&)>& fn) {
    Synchronize([&] {
      if (console_ && !endedByUser_) fn(*console_);
    });
  };
  // A command the user ended is not waited for: its reply, should it still
  // come, is owed to the link (the next command on a serial line waits for
  // it and says so; the network takes a new connection).
  const LinkUnwantedAtStop unwanted;
  try {
    // This command is sent once whatever the repeat count. Its return code and reply are not
    // looked at, so the console turns silver in either case.
    if (command_ == QStringLiteral("RESET 0")) {
      onConsole([](TFrame_Console& c) {
        c.Label_CountCLI->clear();
        c.Label_CountCLI->hide();
      });
      QString reply;
      {
        // The guard's block ends before the next onConsole, so the link is not held while the
        // window is being updated.
        LinkLockGuard lock;
        LinkSendCommand(LinkHandle.load(), command_, reply, 1000);
      }
      onConsole([](TFrame_Console& c) {
        c.setColour(wincolour::kSilver);
        if (*c.options_.ClearMode == 1) c.clearLines();
        else c.removeWaitingLines();
        c.repaintNow();
      });
    } else {
      // The start value stands if the console is no longer there to be asked.
      int repeats = 1;
      onConsole([&](TFrame_Console& c) {
        repeats = *c.options_.Repeats;
        c.Label_CountCLI->clear();
        c.Label_CountCLI->setVisible(repeats > 1);
      });
      for (int i = 1;; ++i) {
        int period = 0;
        onConsole([&](TFrame_Console& c) {
          // Read again for each pass, so a change made during the run counts: if the limit drops
          // to 3, the pass with i = 4 ends the loop.
          repeats = *c.options_.Repeats;
          period = *c.options_.Period;
        });
        if (i > repeats || Terminated() || !console_) break;
        onConsole([&](TFrame_Console& c) { c.Label_CountCLI->setText(QStringLiteral("%1/%2").arg(i).arg(repeats)); });
        // Read under the link's lock: a command ended just before leaves
        // its owe once its wait has noticed the end.
        QStringList owedLines;
        {
          LinkLockGuard lock;
          owedLines = owedAnswerLines();
        }
        if (const QStringList owed = owedLines; !owed.isEmpty())
          onConsole([&](TFrame_Console& c) {
            QStringList lines = owed;
            if (*c.options_.Space == 1) lines << QString();
            c.appendLines(lines);
            // Counted with the lines already waiting, so that the first result removes both sets:
            // 2 + 2 = 4, or 3 + 3 = 6 when each set has its blank line.
            c.waitingLines_ += static_cast<int>(lines.size());
            c.repaintNow();
          });
        QString reply;
        std::int32_t rc = 0;
        {
          LinkLockGuard lock;
          // The exchange runs on this thread, outside onConsole, so the window stays usable while
          // the printer is slow. Result and reply stay in locals until the next block shows them.
          rc = LinkSendCommand(LinkHandle.load(), command_, reply, 60000);
        }
        onConsole([&](TFrame_Console& c) {
          const bool clear = *c.options_.ClearMode == 1;
          const bool space = *c.options_.Space == 1;
          c.setColour(rc == 0 ? wincolour::kSilver : wincolour::kRed);
          // Clearing takes the waiting lines along with everything else. Otherwise only the first
          // pass removes them, since later passes append below results that must stay.
          if (clear) c.clearLines();
          else if (i == 1) c.removeWaitingLines();
          if (rc != 0) {
            // A failed send does not end the repeats; the next pass tries again. The command is
            // not added to the list here, which keeps the list to commands that were carried out.
            QStringList lines{QStringLiteral("Error sending Command to Printer..."),
                              QStringLiteral("Fehler beim Senden des Kommandos...")};
            if (space) lines << QString();
            c.appendLines(lines);
          } else {
            if (!reply.isEmpty()) {
              c.appendLines(splitReply(reply));
              // A reply ending in a line break leaves a blank line; without
              // spacing it goes (a last line with text stays).
              if (!space && !c.lines_.isEmpty() && c.lines_.last().isEmpty()) c.removeLastLines(1);
            }
            c.addTypedCommand();
          }
          c.repaintNow();
        });
        if (repeats > 1) {
          // The pause ends early when the console is stopped, so that the
          // page never stays locked for a long period.
          Pause(period);
        }
      }
    }
  } catch (...) {
  }
  // Stands after the catch so that an exception cannot leave the controls locked. For a command
  // the user ended the block is skipped, as the terminate button has already unlocked them.
  onConsole([](TFrame_Console& c) { c.threadEnded(); });
  Terminate();
}

// ---- TFrame_Console -----------------------------------------------------------

QStringList TFrame_Console::PresetCommands() {
  QStringList l;
  for (const char* p : kPresets) l << QString::fromLatin1(p);
  return l;
}

// The option pointers are dereferenced without a null test throughout the class, so each must be
// valid and outlive the console.
TFrame_Console::TFrame_Console(QWidget* parent, ConsoleOptions options) : QWidget(parent), options_(options) {
  setObjectName(QStringLiteral("Frame_Console"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  Label_CmdCLI = new QLabel(QStringLiteral("Eingabe:"), this);
  Label_CmdCLI->setObjectName(QStringLiteral("Label_CmdCLI"));
  row->addWidget(Label_CmdCLI);
  ComboBox_CmdCLI = new QComboBox(this);
  ComboBox_CmdCLI->setObjectName(QStringLiteral("ComboBox_CmdCLI"));
  ComboBox_CmdCLI->setEditable(true);
  // Return must not add to the list by itself; addTypedCommand does so after a command has
  // succeeded.
  ComboBox_CmdCLI->setInsertPolicy(QComboBox::NoInsert);
  ComboBox_CmdCLI->setMaxVisibleItems(20);
  ComboBox_CmdCLI->addItems(PresetCommands());
  // Filling an empty combo box selects its first entry, so the selection and the text are reset to
  // start with a blank field.
  ComboBox_CmdCLI->setCurrentIndex(-1);
  ComboBox_CmdCLI->setEditText(QString());
  // Every typed letter becomes upper case.
  connect(ComboBox_CmdCLI->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
    // setText moves the cursor to the end, so its position is put back: an "s" typed into the
    // middle of a word leaves the cursor behind the new "S". setText does not emit textEdited, so
    // this handler does not call itself.
    const QString upper = t.toUpper();
    if (upper == t) return;
    QLineEdit* e = ComboBox_CmdCLI->lineEdit();
    const int pos = e->cursorPosition();
    e->setText(upper);
    e->setCursorPosition(pos);
  });
  // The field offers the entries that begin with what is typed in a list
  // below it, and never writes one into the field: Return sends the typed
  // text, not the longer entry that it begins ("HEADPOS 1", not
  // "HEADPOS 127"). An entry goes out only once picked.
  if (QCompleter* offer = ComboBox_CmdCLI->completer()) {
    offer->setCompletionMode(QCompleter::PopupCompletion);
    offer->setCaseSensitivity(Qt::CaseInsensitive);
    // An open offer receives keys and mouse presses in place of the field, so it needs the filter
    // as well.
    offer->popup()->installEventFilter(this);
  }
  ComboBox_CmdCLI->installEventFilter(this);
  ComboBox_CmdCLI->lineEdit()->installEventFilter(this);
  row->addWidget(ComboBox_CmdCLI, 1);
  auto button = [this](const char* name, const QString& caption) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    return b;
  };
  SpeedButton_SendCmdCLI = button("SpeedButton_SendCmdCLI", QStringLiteral("Ausführen"));
  SpeedButton_TerminateCLI = button("SpeedButton_TerminateCLI", QStringLiteral("Abbrechen"));
  SpeedButton_TerminateCLI->setEnabled(false);
  SpeedButton_TerminateCLI->hide();
  Label_CountCLI = new QLabel(this);
  Label_CountCLI->setObjectName(QStringLiteral("Label_CountCLI"));
  Label_CountCLI->hide();
  row->addWidget(SpeedButton_SendCmdCLI);
  row->addWidget(SpeedButton_TerminateCLI);
  row->addWidget(Label_CountCLI);
  v->addLayout(row);
  Label_ReturnCLI = new QLabel(QStringLiteral("Antwort:"), this);
  Label_ReturnCLI->setObjectName(QStringLiteral("Label_ReturnCLI"));
  v->addWidget(Label_ReturnCLI);
  Memo_ReturnCLI = new QPlainTextEdit(this);
  Memo_ReturnCLI->setObjectName(QStringLiteral("Memo_ReturnCLI"));
  Memo_ReturnCLI->setReadOnly(true);
  Memo_ReturnCLI->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo_ReturnCLI->setFont(QFont(QStringLiteral("Courier New"), 9));
  Memo_ReturnCLI->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_ReturnCLI->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  v->addWidget(Memo_ReturnCLI, 1);
  setColour(wincolour::kSilver);

  PopupMenu_CLI = new QMenu(this);
  PopupMenu_CLI->setObjectName(QStringLiteral("PopupMenu_CLI"));
  CearCLI = PopupMenu_CLI->addAction(QStringLiteral("Löschen"));
  CearCLI->setObjectName(QStringLiteral("CearCLI"));
  SpeichernUnterCLI = PopupMenu_CLI->addAction(QStringLiteral("Speichern unter..."));
  SpeichernUnterCLI->setObjectName(QStringLiteral("SpeichernUnterCLI"));
  DruckenCLI = PopupMenu_CLI->addAction(QStringLiteral("Drucken..."));
  DruckenCLI->setObjectName(QStringLiteral("DruckenCLI"));
  // Replaces the memo's built-in context menu with the console's own.
  Memo_ReturnCLI->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo_ReturnCLI, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu_CLI->popup(Memo_ReturnCLI->mapToGlobal(at)); });
  connect(CearCLI, &QAction::triggered, this, [this] { CearCLIClick(); });
  connect(SpeichernUnterCLI, &QAction::triggered, this, [this] { SpeichernUnterCLIClick(); });
  connect(DruckenCLI, &QAction::triggered, this, [this] { DruckenCLIClick(); });
  connect(SpeedButton_SendCmdCLI, &QToolButton::clicked, this, [this] { SpeedButton_SendCmdCLIClick(); });
  connect(SpeedButton_TerminateCLI, &QToolButton::clicked, this, [this] { SpeedButton_TerminateCLIClick(); });

  // Defaults: the program's windows and the program's file dialog.
  OpenFirmwareInstaller = [](int mode) {
    // The callbacks set here do nothing while the window they need does not exist. The mode has to
    // be set before the window is shown modally.
    if (!FormFirmwareInstaller) return;
    FormFirmwareInstaller->SetMode(static_cast<std::uint32_t>(mode));
    if (mainServices()) mainServices()->ShowModal(FormFirmwareInstaller);
  };
  OpenOptions = [this] {
    if (!FormServicePP || !mainServices()) return;
    // Hands over the option pointers themselves, so the dialog refers to the same values as the
    // console.
    FormServicePP->SetOptions(options_);
    mainServices()->ShowModal(FormServicePP);
  };
  OpenRasterViewer = [] {
    // Shown without blocking, unlike the other windows opened here, so the console can be used
    // beside it.
    if (Form_UploadDT) Form_UploadDT->show();
  };
  OpenEditor = [](const QString& file) {
    if (!Form_Editor || !mainServices()) return;
    Form_Editor->CurrentFile = file;
    mainServices()->ShowModal(Form_Editor);
  };
  AskSaveFile = [] {
    FileDialogRequest request;
    request.Title = QStringLiteral("Save Response on PC");
    request.Places = WithStandardPlaces(
        {{QStringLiteral("Rivezu50"), mainwindow::path(platform::PathIndex::PathService)}, {QStringLiteral("-"), QString()}});
    request.Mode = FileDialogMode::Save;
    request.DefaultExtension = QStringLiteral("txt");
    request.DefaultFileName = QStringLiteral("CLI.txt");
    request.ClipboardFolder = mainwindow::path(platform::PathIndex::PathTmp) + QStringLiteral("SERVICE");
    const FileDialogResult chosen = mainwindow::showFileDialog(request);
    // An empty path stands for a cancelled dialog, and SpeichernUnterCLIClick then writes nothing.
    return chosen.chosen() ? chosen.Path : QString();
  };
}

TFrame_Console::~TFrame_Console() {
  // A command ended by the user is no longer in thread_ and so is not waited for. The limit of
  // 70000 lies above the 60000 given to LinkSendCommand for one exchange.
  if (thread_ && thread_->isRunning()) {
    thread_->Terminate();
    thread_->WaitFor(70000);
  }
}

// Serves the combo box, its line edit and the offer's list. Returning true swallows the event;
// everything else goes on to its usual handling.
bool TFrame_Console::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    // While the offer shows it holds the mouse, and its own handling closes
    // it on a press outside and drops the press. "Ausführen" is the one
    // place where that would swallow the user's click: it sends the field
    // as it stands, as it does with the offer closed.
    QCompleter* offer = ComboBox_CmdCLI->completer();
    auto* m = static_cast<QMouseEvent*>(event);
    if (offer && watched == offer->popup() && offer->popup()->isVisible() && m->button() == Qt::LeftButton) {
      QAbstractItemView* list = offer->popup();
      QToolButton* send = SpeedButton_SendCmdCLI;
      // The event's own position is relative to the list, so the global one is used to compare it
      // with two different widgets.
      const QPoint at = m->globalPosition().toPoint();
      if (!list->rect().contains(list->mapFromGlobal(at)) && send->isVisible() && send->isEnabled() &&
          send->rect().contains(send->mapFromGlobal(at))) {
        // Hidden by hand, because returning true keeps the list's own handling from closing it.
        list->hide();
        SpeedButton_SendCmdCLIClick();
        return true;
      }
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    QCompleter* offer = ComboBox_CmdCLI->completer();
    if (offer && watched == offer->popup()) {
      // Return on an entry of the offer picks it into the field; with none
      // chosen the offer closes and the typed text goes out.
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !offer->popup()->currentIndex().isValid()) {
        offer->popup()->hide();
        ComboBox_CmdCLIKeyDown(13);
        return true;
      }
      // Other keys stay with the completer. Escape on the open list thus closes the list and does
      // not clear the field as it does below.
      return QWidget::eventFilter(watched, event);
    }
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && ComboBox_CmdCLIKeyDown(13)) return true;
    if (k->key() == Qt::Key_Escape && ComboBox_CmdCLIKeyDown(27)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The background tells the state: yellow while a command runs, silver when idle or answered, red
// after a failure.
void TFrame_Console::setColour(quint32 bgr) { ServiceDialog::SetColour(Memo_ReturnCLI, bgr); }

// Leaves waitingLines_ as it is; output and CearCLIClick reset it themselves.
void TFrame_Console::clearLines() {
  lines_.clear();
  Memo_ReturnCLI->clear();
}

// Keeps one text block for each entry of lines_, which removeLastLines relies on. No entry may
// contain a line break, as that would create extra blocks; replies therefore pass through
// splitReply first.
void TFrame_Console::appendLines(const QStringList& lines) {
  if (lines.isEmpty()) return;
  // An empty document still has one block, so the first line must fill that block and not open
  // another.
  if (lines_.isEmpty()) {
    lines_ = lines;
    Memo_ReturnCLI->setPlainText(lines.join(QLatin1Char('\n')));
  } else {
    // Every line is a block of its own after the last one, also when the
    // last line is empty: the memo's own append fills an empty document's
    // only block instead, and the memo would then show a line less than the
    // list holds (and saves and removes).
    lines_ += lines;
    QTextCursor c(Memo_ReturnCLI->document());
    c.movePosition(QTextCursor::End);
    // Groups the insertions into one edit, so the memo updates once and not for every line.
    c.beginEditBlock();
    for (const QString& line : lines) {
      c.insertBlock();
      c.insertText(line);
    }
    c.endEditBlock();
  }
  Memo_ReturnCLI->moveCursor(QTextCursor::End);
}

void TFrame_Console::removeLastLines(int n) {
  // Limits the count to what is there, so an outdated count cannot reach past the start.
  n = qMin(n, static_cast<int>(lines_.size()));
  if (n <= 0) return;
  lines_.resize(lines_.size() - n);
  QTextCursor c(Memo_ReturnCLI->document());
  c.movePosition(QTextCursor::End);
  for (int i = 0; i < n; ++i) {
    // lines_ is already shortened here, so empty means that everything goes. The first line has no
    // break before it, so the selection runs to the document's start. With 5 lines and n = 2, two
    // passes each select a line and the break before it, leaving 3 blocks.
    if (lines_.isEmpty() && i == n - 1) {
      c.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
    } else {
      c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
      c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    }
  }
  // The selection has grown upwards over all the lines and is removed in one step.
  c.removeSelectedText();
}

// Works only while the waiting lines are the last ones shown. The zero makes a second call
// harmless to the results that follow.
void TFrame_Console::removeWaitingLines() {
  removeLastLines(waitingLines_);
  waitingLines_ = 0;
}

void TFrame_Console::repaintNow() {
  if (QWidget* w = window()) w->update();
}

void TFrame_Console::addTypedCommand() {
  // Only typed text joins the list (a picked entry is selected).
  if (ComboBox_CmdCLI->currentIndex() >= 0 || ComboBox_CmdCLI->count() >= kMaxListEntries) return;
  // Called only after a command has succeeded, so mistyped or refused lines do not enter the list.
  const QString text = ComboBox_CmdCLI->currentText();
  if (text.isEmpty()) return;
  // Stops at the first entry that is not smaller. "DIR X" lands between "DIR SYSTEM\*" and
  // "DIR/E", since a blank sorts before a slash.
  int at = 0;
  while (at < ComboBox_CmdCLI->count() && ComboBox_CmdCLI->itemText(at) < text) ++at;
  ComboBox_CmdCLI->insertItem(at, text);
  // Resetting the index also empties the field, so the typed text is written back afterwards.
  ComboBox_CmdCLI->setCurrentIndex(-1);
  ComboBox_CmdCLI->setEditText(text);
}

void TFrame_Console::enterSending() {
  // Refuses a second send until leaveSending, including one started by key, which the disabled
  // button would not stop.
  sending_ = true;
  SpeedButton_SendCmdCLI->setEnabled(false);
  if (OkButton) OkButton->setEnabled(false);
  ComboBox_CmdCLI->setEnabled(false);
  SpeedButton_TerminateCLI->setEnabled(true);
  SpeedButton_TerminateCLI->show();
  setColour(wincolour::kYellow);
}

void TFrame_Console::leaveSending() {
  SpeedButton_SendCmdCLI->setEnabled(true);
  if (OkButton) OkButton->setEnabled(true);
  ComboBox_CmdCLI->setEnabled(true);
  SpeedButton_TerminateCLI->setEnabled(false);
  SpeedButton_TerminateCLI->hide();
  // Must follow the enabling above, since a disabled field cannot take the focus.
  ComboBox_CmdCLI->setFocus();
  sending_ = false;
  repaintNow();
}

// The thread frees itself at its end, so the pointer must be dropped here. This runs only for a
// thread the user did not end, and so cannot clear the pointer of a newer one.
void TFrame_Console::threadEnded() {
  leaveSending();
  thread_ = nullptr;
}

// The common way to show a result that needs no printer; it replaces the waiting lines, or
// everything in clear mode.
void TFrame_Console::output(Output kind, const QStringList& lines) {
  Label_CountCLI->clear();
  Label_CountCLI->hide();
  setColour(kind == Output::Failure ? wincolour::kRed : wincolour::kSilver);
  if (*options_.ClearMode == 1) clearLines();
  else removeWaitingLines();
  // Needed for the clear branch, which leaves the old count standing.
  waitingLines_ = 0;
  QStringList out = lines;
  // Only single values and failures get the blank line; help texts and empty results do not.
  if ((kind == Output::Value || kind == Output::Failure) && *options_.Space == 1) out << QString();
  appendLines(out);
  repaintNow();
}

// True means the text was dealt with here, even when it was refused; false sends it to the
// printer. A command that opens a window only fills in action, which the caller runs after the
// output has been updated.
bool TFrame_Console::localCommand(const QString& text, std::function<void()>* action) {
  const QStringList notDone{QStringLiteral("Kommando wurde nicht erfolgreich ausgeführt..."),
                            QStringLiteral("Command was not executed successfully...")};
  // A setting with a number: show it, set it within its range, or refuse.
  auto numbered = [&](const char* word, int* field, qint64 low, qint64 high) {
    const QString prefix = QString::fromLatin1(word);
    // Only the beginning is compared, so "CLI.CLS1" works like "CLI.CLS 1", and no text starting
    // with the word reaches the printer.
    if (!text.startsWith(prefix)) return false;
    qint64 v = 0;
    // "CLI.REPEATS" shows the current value, "CLI.REPEATS 5" stores 5, and "CLI.REPEATS 0" is
    // refused and leaves the old value.
    if (!readNumber(text.mid(prefix.size()), &v)) {
      output(Output::Value, {QString::number(*field)});
    } else if (v >= low && v <= high) {
      *field = static_cast<int>(v);
      // Follows the assignment, so "CLI.CLS 1" already clears the window under the new mode.
      output(Output::Nothing, {});
      addTypedCommand();
    } else {
      output(Output::Failure, notDone);
    }
    return true;
  };
  if (numbered("CLI.CLS", options_.ClearMode, 0, 1)) return true;
  if (numbered("CLI.REPEATS", options_.Repeats, 1, 1000000)) return true;
  if (numbered("CLI.PERIOD", options_.Period, 0, 1000000)) return true;
  if (numbered("CLI.SPACE", options_.Space, 0, 1)) return true;
  if (text == QStringLiteral("CLS")) {
    // Borrows clear mode for this one output call and then restores the user's setting.
    const int mode = *options_.ClearMode;
    *options_.ClearMode = 1;
    output(Output::Nothing, {});
    *options_.ClearMode = mode;
    return true;
  }
  if (text == QStringLiteral("RIVEZU50.FIRMWAREINSTALLER50 AP") ||
      text == QStringLiteral("RIVEZU50.FIRMWAREINSTALLER50 FL")) {
    output(Output::Nothing, {});
    // Captured by value, because the action runs after this function has returned.
    const int mode = text.endsWith(QStringLiteral("FL")) ? 1 : 0;
    *action = [this, mode] {
      if (OpenFirmwareInstaller) OpenFirmwareInstaller(mode);
    };
    return true;
  }
  if (text == QStringLiteral("RIVEZU50.SERVICE++")) {
    output(Output::Nothing, {});
    *action = [this] {
      if (OpenOptions) OpenOptions();
    };
    return true;
  }
  if (text == QStringLiteral("RIVEZU50.SHOWDT")) {
    output(Output::Nothing, {});
    *action = [this] {
      if (OpenRasterViewer) OpenRasterViewer();
    };
    return true;
  }
  if (text.startsWith(QStringLiteral("RIVEZU50.XCOM.PERIOD"))) {
    qint64 v = 0;
    // The command word is 20 characters long, so the number is read from what follows it.
    const bool asked = !readNumber(text.mid(20), &v);
    const bool valid = asked || (v >= 0 && v <= 1000000);
    std::int32_t shown = 0;
    // The engine's period is reached only inside the callback, so a question copies it to shown. A
    // value outside the range, such as 1000001, stores nothing; it ends in the same refusal as a
    // missing engine.
    const bool engine = EnginePeriod && EnginePeriod([&](std::atomic<std::int32_t>& period) {
                          if (asked) shown = period.load();
                          else if (valid) period.store(static_cast<std::int32_t>(v));
                        });
    if (!engine || !valid) {
      // Without a running engine there is no period to show or set.
      output(Output::Failure, notDone);
    } else if (asked) {
      output(Output::Value, {QString::number(shown)});
    } else {
      output(Output::Nothing, {});
      addTypedCommand();
    }
    return true;
  }
  if (text == QStringLiteral("HELP CLI") || text == QStringLiteral("? CLI")) {
    output(Output::Lines, {QStringLiteral("CLI.CLS     modus[0,1]               "),
                           QStringLiteral("CLI.CLS                              "),
                           QStringLiteral("CLI.REPEATS wiederholungen[1..1000000"),
                           QStringLiteral("CLI.REPEATS                          "),
                           QStringLiteral("CLI.PERIOD  periode[1..1000000ms]    "),
                           QStringLiteral("CLI.PERIOD                           "),
                           QStringLiteral("CLI.SPACE   modus[0,1]               "),
                           QStringLiteral("CLI.SPACE                            ")});
    return true;
  }
  if (text == QStringLiteral("HELP EDIT") || text == QStringLiteral("? EDIT")) {
    output(Output::Lines,
           {QStringLiteral("EDIT ZEVU.SYS                        "), QStringLiteral("EDIT KONFIG.SYS                      ")});
    return true;
  }
  if (text == QStringLiteral("HELP RIVEZU50") || text == QStringLiteral("? RIVEZU50")) {
    output(Output::Lines, {QStringLiteral("RIVEZU50.FIRMWAREINSTALLER50 AP           "),
                           QStringLiteral("RIVEZU50.FIRMWAREINSTALLER50 FL           "),
                           QStringLiteral("RIVEZU50.SERVICE++                        "),
                           QStringLiteral("RIVEZU50.XCOM.PERIOD periode[0..1000000ms]"),
                           QStringLiteral("RIVEZU50.XCOM.PERIOD                      ")});
    return true;
  }
  if (text == QStringLiteral("EDIT KONFIG.SYS") || text == QStringLiteral("EDIT ZEVU.SYS")) {
    output(Output::Nothing, {});
    // The editor is given the bare name, without the ".SYS" that the user types.
    const QString file = text == QStringLiteral("EDIT ZEVU.SYS") ? QStringLiteral("ZEVU") : QStringLiteral("KONFIG");
    *action = [this, file] {
      if (OpenEditor) OpenEditor(file);
    };
    return true;
  }
  // Whatever matched nothing above belongs to the printer, such as a plain "HELP".
  return false;
}

// Looks at the inside of the text, since the caller has trimmed the ends. A text of exactly
// kMaxCommandChars still passes, and so does an empty one, which the caller handles before.
bool TFrame_Console::IsOneCommandLine(const QString& text) {
  // A line break or a frame byte inside would let the printer read more
  // than one command or a reply frame out of one typed line.
  if (text.size() > kMaxCommandChars) return false;
  for (QChar c : text)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x02) || c == QChar(0x03)) return false;
  return true;
}

// The button, Return and a click past the open offer all end up here. Both refusals come before
// anything changes, so a refused call leaves the controls and the output as they were.
void TFrame_Console::SpeedButton_SendCmdCLIClick() {
  if (sending_) return;
  if (RefusedBusy && RefusedBusy()) return;
  enterSending();
  if (*options_.ClearMode == 1) clearLines();
  QStringList waiting{QStringLiteral("Please wait..."), QStringLiteral("Bitte warten...")};
  if (*options_.Space == 1) waiting << QString();
  appendLines(waiting);
  // 2 lines, or 3 with the blank one; the first result takes off this many.
  waitingLines_ = static_cast<int>(waiting.size());
  repaintNow();
  if (WaitPauseMs > 0) QThread::msleep(WaitPauseMs);

  // Blanks and control characters around the text go.
  QString text = ComboBox_CmdCLI->currentText();
  // "  RESET 0" with a tab behind it gives a = 2 and b = 9, leaving "RESET 0". For a text of
  // blanks alone both meet at the end and the result is empty.
  int a = 0, b = static_cast<int>(text.size());
  while (a < b && text[a].unicode() <= 0x20) ++a;
  while (b > a && text[b - 1].unicode() <= 0x20) --b;
  text = text.mid(a, b - a);
  if (text != ComboBox_CmdCLI->currentText()) ComboBox_CmdCLI->setEditText(text);

  // The order matters: localCommand comes before the link test, so the console's settings and help
  // work without a printer. A negative LinkKind means there is no connection.
  std::function<void()> action;
  if (text.isEmpty()) {
    output(Output::Failure,
           {QStringLiteral("No command to send to Printer..."), QStringLiteral("Kein Kommando für Drucker...")});
  } else if (!IsOneCommandLine(text)) {
    output(Output::Failure, {QStringLiteral("Kommando wurde nicht erfolgreich ausgeführt..."),
                             QStringLiteral("Command was not executed successfully...")});
  } else if (localCommand(text, &action)) {
    // Runs while sending_ is still set, so the console stays locked until the opened window
    // returns control.
    if (action) action();
  } else if (LinkKind.load() < 0) {
    output(Output::Failure,
           {QStringLiteral("No Communication to the Printer..."), QStringLiteral("Keine Kommunikation mit Drucker...")});
  } else {
    auto* t = new Thread_CLI(this, text);
    // Stored before the thread starts, as are its other settings: a quick command could otherwise
    // finish first, and threadEnded would clear a pointer that is then set to a freed thread.
    thread_ = t;
    t->SetFreeOnTerminate(true);
    // The program's end stops it between two exchanges, within its bound.
    platform::RegisterForShutdown(t);
    t->Resume(QThread::HighPriority);
    // Leaves the controls locked on purpose; the thread's end or the terminate button unlocks
    // them.
    return;
  }
  // Every result that needed no thread ends here and unlocks the controls at once.
  leaveSending();
}

bool TFrame_Console::ComboBox_CmdCLIKeyDown(int key) {
  if (key == 13) {
    SpeedButton_SendCmdCLIClick();
    return true;
  }
  if (key == 27) {
    // Escape is swallowed during a send and does not cancel it; only the terminate button does
    // that.
    if (sending_) return true;
    Label_CountCLI->clear();
    Label_CountCLI->hide();
    ComboBox_CmdCLI->setCurrentIndex(-1);
    ComboBox_CmdCLI->setEditText(QString());
    if (*options_.ClearMode == 1) clearLines();
    setColour(wincolour::kSilver);
    repaintNow();
    return true;
  }
  return false;
}

void TFrame_Console::SpeedButton_TerminateCLIClick() {
  if (thread_ && thread_->isRunning()) {
    // The field is the user's again at once. The thread ends its wait (or
    // its pause) by itself and shows nothing more; the reply the printer
    // may still send is the link's to keep apart from the next command's.
    thread_->EndByUser();
    // Dropped at once, so that a new command can start while the old thread is still winding down
    // and freeing itself.
    thread_ = nullptr;
    Label_CountCLI->clear();
    Label_CountCLI->hide();
    setColour(wincolour::kSilver);
    if (*options_.ClearMode == 1) clearLines();
    else removeWaitingLines();
    QStringList lines{QStringLiteral("Command terminated..."), QStringLiteral("Kommando abgebrochen...")};
    if (*options_.Space == 1) lines << QString();
    appendLines(lines);
  }
  // Also reached when no thread is running any more, so the button can always free the controls.
  leaveSending();
}

void TFrame_Console::CearCLIClick() {
  setColour(wincolour::kSilver);
  clearLines();
  // The memo's menu stays usable during a send, so the waiting lines may disappear here; they must
  // no longer be counted when the result arrives.
  waitingLines_ = 0;
  repaintNow();
}

void TFrame_Console::SpeichernUnterCLIClick() {
  const QString path = AskSaveFile ? AskSaveFile() : QString();
  if (path.isEmpty()) return;
  QByteArray bytes;
  // Written from lines_ as UTF-8, with CR LF after every line including the last; an empty console
  // gives an empty file.
  for (const QString& line : lines_) bytes += line.toUtf8() + "\r\n";
  // Replaces an older file only when every byte is on disk.
  if (int error = 0; !platform::writeWholeFile(path, bytes, platform::FileAccess::Usual, &error))
    platform::ShowSaveFailure(platform::SaveFailureCode(error), path,
                              platform::WriteFailureCause(error, path, {bytes.size()}));
}

// Prints from the memo, whereas saving uses lines_; the two agree because appending, removing and
// clearing change both.
void TFrame_Console::DruckenCLIClick() { memoprint::PrintMemo(this, Memo_ReturnCLI, QStringLiteral("CLI")); }

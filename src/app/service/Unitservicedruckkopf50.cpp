/*
 * Builds the window for one print head, chosen by Tag() from 1 to 8, with pages for head data,
 * nozzle test and cleaning, and runs jobs from it. The start buttons share one path: startJob
 * locks the window, postOrUnlock posts the job for the head, and unlock frees the window if the
 * post fails or if Timer_Job finds the engine gone or the time used up. While a job holds the
 * lock, CanClose refuses the close event, reject and CloseByKey. The test report in the memo can
 * be saved, opened and printed, and CurrentTestFile holds the file it belongs to.
 */
#include "app/service/Unitservicedruckkopf50.h"

#include "app/widgets/MemoPrint.h"
#include "app/main/MainServices.h"
#include "app/service/UnitFrameService.h"
#include "platform/SaveFailure.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"

#include <QApplication>
#include <array>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "service/ServiceJobs.h"
#include "service/Thread_XCOM.h"

namespace {

QToolButton* newButton(QWidget* parent, const QString& name, const QString& caption) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  return b;
}

// A small printer for desktops whose theme has none (the style offers no
// picture of a printer).
QIcon printerGlyph() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(60, 60, 60));
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 7, 5);  // the sheet going in
  p.setBrush(QColor(150, 150, 150));
  // The order of drawing matters: the body covers the lower edge of the first sheet, and the
  // second sheet is then laid over the body.
  p.drawRect(1, 5, 13, 6);  // the body
  p.setBrush(Qt::white);
  p.drawRect(4, 9, 7, 5);  // the sheet coming out
  // The painter must let go of the pixmap before the icon is made from it.
  p.end();
  return QIcon(pm);
}

// A picture button: the desktop theme's icon, else the style's own. Its only
// text is its hint, which the language file may replace.
void makePictureButton(QToolButton* b, const char* themeName, const QIcon& fallback) {
  b->setText(QString());
  b->setIcon(QIcon::fromTheme(QLatin1String(themeName), fallback));
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

}  // namespace

// Builds the three pages, then the timer that watches a job, then the click handlers. Last come
// the default functions EngineRunning, PostJob and AskFile; the handlers reach the engine and the
// file dialog through these members, so another function can be put in their place.
TFormServiceDruckkopf50::TFormServiceDruckkopf50()
    : ServiceDialog("FormServiceDruckkopf50", QStringLiteral("Druckkopf"), Kind::Information, Texts::None) {
  BaseCaption = QStringLiteral("Druckkopf");
  NozzleTestTexts = {QStringLiteral("Keine elektrischen Probleme festgestellt."),
                     QStringLiteral("Elektrische Unterbrüche oder Kontaktprobleme festgestellt."),
                     QStringLiteral("Elektrische Kurzschlüsse festgestellt."),
                     QStringLiteral("Düsentest konnte nicht durchgeführt werden.")};
  HeadTypeTexts = {QStringLiteral("1 Farbe (Typ 21)"),  QStringLiteral("1 Farbe (Typ 27)"),
                   QStringLiteral("1 Farbe (Typ 56)"),  QStringLiteral("3 Farben (Typ 22)"),
                   QStringLiteral("3 Farben (Typ 28)"), QStringLiteral("3 Farben (Typ 57)"),
                   QStringLiteral("3 Farben (Typ 58)")};
  HeadStateTexts = {QStringLiteral("LESEN"), QStringLiteral("NICHT VORHANDEN"), QStringLiteral("DEFEKT")};

  // The window keeps its own size (normal or large), not its contents'.
  layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
  PageControl_Druckkopf50 = new QTabWidget(this);
  PageControl_Druckkopf50->setObjectName(QStringLiteral("PageControl_Druckkopf50"));
  Body()->addWidget(PageControl_Druckkopf50);

  // Info
  TabSheet_Info = new QWidget;
  TabSheet_Info->setObjectName(QStringLiteral("TabSheet_Info"));
  {
    auto* v = new QVBoxLayout(TabSheet_Info);
    GroupBox_Info = new QGroupBox(TabSheet_Info);
    GroupBox_Info->setObjectName(QStringLiteral("GroupBox_Info"));
    auto* grid = new QVBoxLayout(GroupBox_Info);
    // Row i of fields belongs to entry i of targets, so both must keep the same order: row 1 makes
    // the ID field and stores it in Edit_Druckkopf50_ID. A row holds the field's object name, the
    // label's object name and the caption.
    const std::array<const char*, 3> fields[] = {
        {"Edit_Druckkopf50_Typ", "Label_Druckkopf50_Typ", "Typ:"},
        {"Edit_Druckkopf50_ID", "Label_ID", "ID:"},
        {"Edit_Druckkopf50_DuesenTotal", "Label_AnzahlDuesen", "Anzahl Düsen:"},
        {"Edit_Druckkopf50_DuesenOK", "Label_AnzahlDuesenOK", "Anzahl Düsen OK:"},
        {"Edit_Druckkopf50_DuesenUnterbruch", "Label_AnzahlDuesenUnterbruch", "Anzahl Düsen mit Unterbruch:"},
        {"Edit_Druckkopf50_DuesenKurzschluss", "Label_AnzahlDuesenKurzschluss", "Anzahl Düsen mit Kurzschluss:"}};
    QLineEdit** targets[] = {&Edit_Druckkopf50_Typ,         &Edit_Druckkopf50_ID,
                             &Edit_Druckkopf50_DuesenTotal, &Edit_Druckkopf50_DuesenOK,
                             &Edit_Druckkopf50_DuesenUnterbruch, &Edit_Druckkopf50_DuesenKurzschluss};
    for (int i = 0; i < 6; ++i) {
      const QString name = QString::fromLatin1(fields[i][0]);
      // The caption is decoded as UTF-8 because some hold umlauts; the object names are plain
      // ASCII.
      grid->addWidget(NewLabel(QString::fromLatin1(fields[i][1]), QString::fromUtf8(fields[i][2]), GroupBox_Info));
      auto* e = new QLineEdit(GroupBox_Info);
      e->setObjectName(name);
      e->setReadOnly(true);
      e->setFocusPolicy(Qt::NoFocus);
      SetColour(e, kSilver);
      grid->addWidget(e);
      *targets[i] = e;
    }
    SpeedButton_InfoStart = newButton(GroupBox_Info, QStringLiteral("SpeedButton_InfoStart"), QStringLiteral("Starten"));
    grid->addWidget(SpeedButton_InfoStart);
    v->addWidget(GroupBox_Info);
  }
  PageControl_Druckkopf50->addTab(TabSheet_Info, QStringLiteral("Info"));

  // Test
  TabSheet_Duesentest = new QWidget;
  TabSheet_Duesentest->setObjectName(QStringLiteral("TabSheet_Duesentest"));
  {
    auto* v = new QVBoxLayout(TabSheet_Duesentest);
    GroupBox_Duesentest = new QGroupBox(TabSheet_Duesentest);
    GroupBox_Duesentest->setObjectName(QStringLiteral("GroupBox_Duesentest"));
    auto* g = new QVBoxLayout(GroupBox_Duesentest);
    Panel_Top1 = new QWidget(GroupBox_Duesentest);
    Panel_Top1->setObjectName(QStringLiteral("Panel_Top1"));
    auto* row = new QHBoxLayout(Panel_Top1);
    row->setContentsMargins(0, 0, 0, 0);
    QStyle* st = style();
    SpeedButton_Neu = newButton(Panel_Top1, QStringLiteral("SpeedButton_Neu"), QString());
    makePictureButton(SpeedButton_Neu, "document-new", st->standardIcon(QStyle::SP_FileIcon));
    SpeedButton_Neu->setToolTip(QStringLiteral("Clear"));
    SpeedButton_Oeffnen = newButton(Panel_Top1, QStringLiteral("SpeedButton_Oeffnen"), QString());
    makePictureButton(SpeedButton_Oeffnen, "document-open", st->standardIcon(QStyle::SP_DialogOpenButton));
    SpeedButton_Oeffnen->setToolTip(QStringLiteral("Öffnen"));
    SpeedButton_Speichern = newButton(Panel_Top1, QStringLiteral("SpeedButton_Speichern"), QString());
    makePictureButton(SpeedButton_Speichern, "document-save", st->standardIcon(QStyle::SP_DialogSaveButton));
    SpeedButton_Speichern->setToolTip(QStringLiteral("Speichern"));
    SpeedButton_PrintScreen = newButton(Panel_Top1, QStringLiteral("SpeedButton_PrintScreen"), QString());
    makePictureButton(SpeedButton_PrintScreen, "document-print", printerGlyph());
    SpeedButton_PrintScreen->setToolTip(QStringLiteral("Drucken"));
    SpeedButton_FensterSize = newButton(Panel_Top1, QStringLiteral("SpeedButton_FensterSize"), QString());
    makePictureButton(SpeedButton_FensterSize, "view-fullscreen", st->standardIcon(QStyle::SP_TitleBarMaxButton));
    // The checked state is the one record of the window size: checked means large, and applySize
    // reads it from here.
    SpeedButton_FensterSize->setCheckable(true);
    for (QToolButton* b : {SpeedButton_Neu, SpeedButton_Oeffnen, SpeedButton_Speichern, SpeedButton_PrintScreen})
      row->addWidget(b);
    row->addStretch();
    row->addWidget(SpeedButton_FensterSize);
    g->addWidget(Panel_Top1);
    Memo_Duesentest = new QPlainTextEdit(GroupBox_Duesentest);
    Memo_Duesentest->setObjectName(QStringLiteral("Memo_Duesentest"));
    Memo_Duesentest->setReadOnly(true);
    Memo_Duesentest->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier"));
    mono.setPixelSize(13);
    // If Courier is not installed, the hint asks for another typewriter face, so that the columns
    // of a report still line up.
    mono.setStyleHint(QFont::TypeWriter);
    Memo_Duesentest->setFont(mono);
    Memo_Duesentest->setMinimumHeight(260);
    // The stretch gives the memo the extra height when the window is large.
    g->addWidget(Memo_Duesentest, 1);
    SpeedButton_DruesentestStart =
        newButton(GroupBox_Duesentest, QStringLiteral("SpeedButton_DruesentestStart"), QStringLiteral("Starten"));
    g->addWidget(SpeedButton_DruesentestStart);
    v->addWidget(GroupBox_Duesentest);
  }
  PageControl_Druckkopf50->addTab(TabSheet_Duesentest, QStringLiteral("Test"));

  // Reinigung
  TabSheet_Reinigung = new QWidget;
  TabSheet_Reinigung->setObjectName(QStringLiteral("TabSheet_Reinigung"));
  {
    auto* v = new QVBoxLayout(TabSheet_Reinigung);
    for (int i = 0; i < 3; ++i) {
      auto* g = new QGroupBox(QStringLiteral("Stufe %1").arg(i + 1), TabSheet_Reinigung);
      g->setObjectName(QStringLiteral("GroupBox_ReinigungStufe%1").arg(i + 1));
      auto* l = new QVBoxLayout(g);
      SpeedButton_StartReinigungStufe[i] =
          newButton(g, QStringLiteral("SpeedButton_StartReinigungStufe%1").arg(i + 1), QStringLiteral("Starten"));
      l->addWidget(SpeedButton_StartReinigungStufe[i]);
      GroupBox_ReinigungStufe[i] = g;
      v->addWidget(g);
    }
    v->addStretch();
  }
  PageControl_Druckkopf50->addTab(TabSheet_Reinigung, QStringLiteral("Reinigung"));

  Timer_Job = new QTimer(this);
  Timer_Job->setObjectName(QStringLiteral("Timer_Job"));
  Timer_Job->setInterval(500);
  // Checks every 500 ms whether the lock still has a reason. If something else has lifted it, the
  // timer just stops itself; otherwise unlock ends the wait once the engine no longer runs or more
  // than JobBoundMs milliseconds have passed since the post. Without this a job whose end is never
  // reported would leave the window locked and impossible to close.
  connect(Timer_Job, &QTimer::timeout, this, [this] {
    if (!Locked()) {
      Timer_Job->stop();
      return;
    }
    // The engine that was to report the end is gone, or it never did.
    if ((EngineRunning && !EngineRunning()) || jobClock_.elapsed() > JobBoundMs) unlock();
  });

  connect(SpeedButton_InfoStart, &QToolButton::clicked, this, [this] { SpeedButton_InfoStartClick(); });
  connect(SpeedButton_DruesentestStart, &QToolButton::clicked, this, [this] { SpeedButton_DruesentestStartClick(); });
  // The handler takes stages from 1 to 3, the array counts from 0.
  for (int i = 0; i < 3; ++i)
    connect(SpeedButton_StartReinigungStufe[i], &QToolButton::clicked, this,
            [this, i] { SpeedButton_StartReinigungClick(i + 1); });
  connect(SpeedButton_Neu, &QToolButton::clicked, this, [this] { SpeedButton_NeuClick(); });
  connect(SpeedButton_Oeffnen, &QToolButton::clicked, this, [this] { SpeedButton_OeffnenClick(); });
  connect(SpeedButton_Speichern, &QToolButton::clicked, this, [this] { SpeedButton_SpeichernClick(); });
  connect(SpeedButton_PrintScreen, &QToolButton::clicked, this, [this] { SpeedButton_PrintScreenClick(); });
  // toggled also fires when code changes the button, which is why the other methods block its
  // signals before they reset it.
  connect(SpeedButton_FensterSize, &QToolButton::toggled, this, [this] { SpeedButton_FensterSizeClick(); });

  // With no engine set this gives false, the same as an engine that has stopped.
  EngineRunning = [this] { return engine_ && engine_->Running(); };
  // Tells whether the job was taken, and postOrUnlock decides by that answer if the window stays
  // locked. PostJobCode goes first when it is set; the engine is asked directly only without it.
  PostJob = [this](int code) {
    if (!EngineRunning || !EngineRunning()) return false;
    // A job the engine refused (its queue full) must not lock the window.
    if (PostJobCode) return PostJobCode(this, code);
    return engine_ && engine_->Post(code);
  };
  // Returns the chosen path, or an empty string when nothing was chosen, which the callers take as
  // a sign to leave things as they are. save picks the title and the mode of the dialog.
  AskFile = [this](bool save, const QString& proposal) {
    FileDialogRequest request;
    request.Title = save ? SaveTestFileTitle : OpenTestFileTitle;
    request.Places = WithStandardPlaces(
        {{QStringLiteral("Rivezu50"), mainwindow::path(platform::PathIndex::PathTest)}, {QStringLiteral("-"), QString()}});
    request.Mode = save ? FileDialogMode::Save : FileDialogMode::Open;
    request.DefaultExtension = QStringLiteral("txt");
    request.DefaultFileName = proposal;
    request.ClipboardFolder = mainwindow::path(platform::PathIndex::PathTmp) + QStringLiteral("TEST");
    const FileDialogResult chosen = mainwindow::showFileDialog(request);
    return chosen.chosen() ? chosen.Path : QString();
  };
}

// There is no separate flag for the lock: the disabled middle panel is the lock. Code that
// disables Panel_Mitte for another reason would thus also keep the window from closing.
bool TFormServiceDruckkopf50::Locked() const { return !Panel_Mitte->isEnabled(); }

// Fits the window to the state of the size button. Large is 872 wide, as high as the usable screen
// and at its top; normal is 438 by 530. Both are centred on the main window: if that starts at x
// 100 and is 1000 wide, the large window goes to 100 + 500 - 436 = 164 and the normal one to 100 +
// 500 - 219 = 381. Without main services, large keeps its x and normal is not moved.
void TFormServiceDruckkopf50::applySize() {
  const bool large = SpeedButton_FensterSize->isChecked();
  QScreen* s = screen();
  // Stands in for the usable area when the window has no screen.
  const QRect screenRect = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  if (large) {
    setFixedSize(872, screenRect.height());
    const int left = mainServices() ? mainServices()->Window()->x() + mainServices()->Window()->width() / 2 - 872 / 2 : x();
    move(left, 0);
  } else {
    setFixedSize(438, 530);
    if (mainServices())
      move(mainServices()->Window()->x() + mainServices()->Window()->width() / 2 - width() / 2, mainServices()->Window()->y() + mainServices()->Window()->height() / 2 - height() / 2);
  }
}

// Puts the window back to its first state: normal size, unread head data, an empty report and the
// Info page in front. Preset does its work through this method.
void TFormServiceDruckkopf50::FormShow() {
  if (mainServices()) {
    const QColor c = mainServices()->FormColour();
    // The colour is packed with red in the lowest byte and blue in the third: red 0x10, green 0x20
    // and blue 0x30 give 0x302010.
    SetColour(BottomPanel, static_cast<quint32>(c.red() | (c.green() << 8) | (c.blue() << 16)));
  }
  {
    // The signal is blocked so that the size is not set twice. applySize is called by hand below
    // because toggled would stay silent anyway if the button was already up.
    const QSignalBlocker block(SpeedButton_FensterSize);
    SpeedButton_FensterSize->setChecked(false);
  }
  applySize();
  // The number in brackets is the head, so head 3 gives "Druckkopf [3]".
  setWindowTitle(BaseCaption + QStringLiteral(" [") + QString::number(Tag()) + QLatin1Char(']'));
  for (QLineEdit* e : {Edit_Druckkopf50_Typ, Edit_Druckkopf50_ID, Edit_Druckkopf50_DuesenTotal, Edit_Druckkopf50_DuesenOK,
                       Edit_Druckkopf50_DuesenUnterbruch, Edit_Druckkopf50_DuesenKurzschluss}) {
    e->setText(QStringLiteral("?"));
    SetColour(e, kYellow);
  }
  Memo_Duesentest->clear();
  SpeedButton_Neu->setEnabled(true);
  SpeedButton_Oeffnen->setEnabled(true);
  setReportButtons(false);
  PageControl_Druckkopf50->setCurrentWidget(TabSheet_Info);
  BitBtn_OK->setFocus();
}

void TFormServiceDruckkopf50::Preset() { FormShow(); }

// Saving and printing need a report, so both buttons go on with a test that was taken or a file
// that was loaded, and off with an empty memo.
void TFormServiceDruckkopf50::setReportButtons(bool saveAndPrint) {
  SpeedButton_Speichern->setEnabled(saveAndPrint);
  SpeedButton_PrintScreen->setEnabled(saveAndPrint);
}

// Sets the lock before a job is posted: the window shrinks to normal size, the given buttons and
// the middle panel are disabled, and the buttons are remembered for unlock. The caller must go on
// to postOrUnlock, which starts the timer or lifts the lock again.
bool TFormServiceDruckkopf50::startJob(int base, const QList<QToolButton*>& buttons) {
  {
    const QSignalBlocker block(SpeedButton_FensterSize);
    SpeedButton_FensterSize->setChecked(false);
  }
  applySize();
  for (QToolButton* b : buttons) b->setEnabled(false);
  Panel_Mitte->setEnabled(false);
  jobButtons_ = buttons;
  return base >= 0;
}

void TFormServiceDruckkopf50::unlock() {
  Timer_Job->stop();
  // The buttons were disabled one by one, so enabling the panel alone would not bring them back.
  for (QToolButton* b : jobButtons_) b->setEnabled(true);
  Panel_Mitte->setEnabled(true);
}

namespace {
// Indexed by stage - 1.
constexpr service::job::Code kCleaningJobs[3] = {service::job::CleanStage1, service::job::CleanStage2,
                                                 service::job::CleanStage3};

// Posts the job for the head in Tag() and returns whether it was taken. A head outside 1 to 8 is
// turned down before PostJob is called, so ForHead gets only valid numbers. The lock from startJob
// must already be set: it is lifted here on failure and stays on success.
bool postOrUnlock(TFormServiceDruckkopf50& w, service::job::Code base, const std::function<void()>& unlock,
                  QTimer* timer, QElapsedTimer& clock) {
  const int n = w.Tag();
  if (n < 1 || n > 8 || !w.PostJob || !w.PostJob(service::job::ForHead(base, n))) {
    // No head to serve or no engine to take the job: the window stays usable.
    unlock();
    return false;
  }
  // The clock has to start before the timer, because each tick compares its elapsed time with the
  // bound.
  clock.start();
  timer->start();
  return true;
}
}  // namespace

// Starts the check of the head. The old values are wiped after the lock is set and before the job
// goes out, so a result that arrives later is not overwritten by the question marks.
void TFormServiceDruckkopf50::SpeedButton_InfoStartClick() {
  startJob(service::job::HeadCheck, {SpeedButton_InfoStart});
  for (QLineEdit* e : {Edit_Druckkopf50_Typ, Edit_Druckkopf50_ID, Edit_Druckkopf50_DuesenTotal, Edit_Druckkopf50_DuesenOK,
                       Edit_Druckkopf50_DuesenUnterbruch, Edit_Druckkopf50_DuesenKurzschluss}) {
    e->setText(QStringLiteral("?"));
    SetColour(e, kYellow);
  }
  const int n = Tag();
  // Sent before the post, so listeners hear of the check ahead of its results, and also when the
  // job is then refused.
  if (n >= 1 && n <= 8) emit headCheckStarted(n);
  postOrUnlock(*this, service::job::HeadCheck, [this] { unlock(); }, Timer_Job, jobClock_);
}

// Starts the nozzle test with an empty memo, so that its report does not mix with an earlier one.
void TFormServiceDruckkopf50::SpeedButton_DruesentestStartClick() {
  startJob(service::job::NozzleTest, {SpeedButton_DruesentestStart});
  Memo_Duesentest->clear();
  if (postOrUnlock(*this, service::job::NozzleTest, [this] { unlock(); }, Timer_Job, jobClock_)) {
    SpeedButton_Neu->setEnabled(true);
    SpeedButton_Oeffnen->setEnabled(true);
    setReportButtons(true);
    // A fresh report belongs to no file yet, so printing must not use the name of the last one.
    CurrentTestFile.clear();
  }
}

void TFormServiceDruckkopf50::SpeedButton_StartReinigungClick(int stage) {
  // Keeps the index into kCleaningJobs within 0 to 2; stage 2 picks CleanStage2.
  if (stage < 1 || stage > 3) return;
  // Locks the buttons of the three stages together, whichever of them was clicked.
  startJob(kCleaningJobs[stage - 1],
           {SpeedButton_StartReinigungStufe[0], SpeedButton_StartReinigungStufe[1], SpeedButton_StartReinigungStufe[2]});
  postOrUnlock(*this, kCleaningJobs[stage - 1], [this] { unlock(); }, Timer_Job, jobClock_);
}

// Empties the report and forgets its file. SpeedButton_OeffnenClick uses it as well when a file
// cannot be read.
void TFormServiceDruckkopf50::SpeedButton_NeuClick() {
  Memo_Duesentest->clear();
  SpeedButton_Neu->setEnabled(true);
  SpeedButton_Oeffnen->setEnabled(true);
  setReportButtons(false);
  CurrentTestFile.clear();
}

void TFormServiceDruckkopf50::SpeedButton_OeffnenClick() {
  const QString path = AskFile ? AskFile(false, QString()) : QString();
  if (path.isEmpty()) return;
  QStringList lines;
  if (!platform::loadTextList(path, lines)) {
    // The earlier report goes too, so that it is not taken for the content of the file that failed
    // to load.
    SpeedButton_NeuClick();
    return;
  }
  Memo_Duesentest->setPlainText(lines.join(QLatin1Char('\n')));
  setReportButtons(true);
  // Set only after the load worked, so the path and the memo belong together.
  CurrentTestFile = path;
}

QString TFormServiceDruckkopf50::ProposedFileName(const QString& headId) {
  // The identity comes from the printer: only a bare name made of safe
  // characters is proposed.
  QString name = headId.trimmed();
  // Slashes, dots and blanks become underscores, so the ID cannot point to another folder or bring
  // its own extension: "A1/7" gives "A1_7".
  name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
  // An ID without a single letter or digit says nothing as a name: "//" turns into "__" and the
  // proposal falls back to "Druckkopf".
  static const QRegularExpression meaningful(QStringLiteral("[A-Za-z0-9]"));
  if (headId.trimmed() == QStringLiteral("?") || headId.trimmed() == QStringLiteral("-") ||
      !name.contains(meaningful))
    return QStringLiteral("Druckkopf");
  // Longer names are cut to their first 64 characters.
  return name.left(64);
}

// Writes the memo line by line to the chosen file, readable by its owner only. A failed write is
// shown to the user with its cause and leaves CurrentTestFile at the earlier file.
void TFormServiceDruckkopf50::SpeedButton_SpeichernClick() {
  const QString path = AskFile ? AskFile(true, ProposedFileName(Edit_Druckkopf50_ID->text())) : QString();
  if (path.isEmpty()) return;
  const QStringList lines = Memo_Duesentest->toPlainText().split(QLatin1Char('\n'));
  if (int error = 0; !platform::saveTextList(path, lines, platform::FileAccess::OwnerOnly, &error)) {
    platform::ShowSaveFailure(platform::SaveFailureCode(error), path,
                              platform::WriteFailureCause(error, path, {platform::textListBytes(lines).size()}));
    return;
  }
  CurrentTestFile = path;
}

// Passes the name of the report's file without folder and last extension, so "kopf.3.txt" gives
// "kopf.3"; a report that has no file passes an empty string.
void TFormServiceDruckkopf50::SpeedButton_PrintScreenClick() {
  memoprint::PrintMemo(this, Memo_Duesentest,
                       CurrentTestFile.isEmpty() ? QString() : QFileInfo(CurrentTestFile).completeBaseName());
}

void TFormServiceDruckkopf50::SpeedButton_FensterSizeClick() { applySize(); }

// Decides whether the window may close, and changes it on the way. With a job running it beeps,
// calls for attention and returns false; otherwise it goes back to normal size and returns true.
// It is therefore not a plain query and should be called only when the window is about to close.
bool TFormServiceDruckkopf50::CanClose() {
  if (Locked()) {
    platform::Beep(platform::BeepKind::Error);
    QApplication::alert(this);
    return false;
  }
  {
    const QSignalBlocker block(SpeedButton_FensterSize);
    SpeedButton_FensterSize->setChecked(false);
  }
  applySize();
  return true;
}

// done does not pass through reject, so the check has to be made here.
void TFormServiceDruckkopf50::CloseByKey() {
  if (CanClose()) done(kResultOk);
}

void TFormServiceDruckkopf50::keyPressEvent(QKeyEvent* event) {
  // The window's key preview has dealt with Enter and Escape already; the
  // dialog's own handling would close it a second way, past the check.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) &&
      event->modifiers() == Qt::NoModifier) {
    // Accepting the event marks the key as handled, so it is not passed on to a parent.
    event->accept();
    return;
  }
  ServiceDialog::keyPressEvent(event);
}

void TFormServiceDruckkopf50::closeEvent(QCloseEvent* event) {
  if (!CanClose()) {
    // An ignored close event keeps the window open.
    event->ignore();
    return;
  }
  ServiceDialog::closeEvent(event);
}

// Covers the ways out that cancel the dialog by calling reject and not by a close event; during a
// job the call has no effect beyond the beep and the alert.
void TFormServiceDruckkopf50::reject() {
  if (!CanClose()) return;
  ServiceDialog::reject();
}

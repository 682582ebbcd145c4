// Ctrl+P and Ctrl+Q in the running program: the snapshot job, the group
// report and the report commands, printed into a recorder or a PDF file.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/group/UnitAuswahl.h"
#include "app/group/UnitFrameDrucktext.h"
#include "app/group/UnitFrameParameter.h"
#include "app/reports/ReportRuns.h"
#include "app/reports/PrintTarget.h"
#include "app/reports/ReportPage.h"
#include "app/reports/UnitRapport.h"
#include "app/main/UnitMessage.h"
#include "app/widgets/ClickLabel.h"
#include "platform/TerminationSignals.h"
#include "platform/TextList.h"
#include "platform/WindowHelpers.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QVariant>
#include <QKeyEvent>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

#include <gmock/gmock.h>

// The session's end as the process entry serves a signal or a logout.
void CloseForEndOfSession();

namespace {

using apptest::AppFixture;

// Hands everything on to a printer; the session end (SIGTERM) comes as the
// first page is drawn, and is served once the report shows its progress again.
class EndingTarget : public reports::PrintTarget {
 public:
  explicit EndingTarget(std::shared_ptr<reports::PrintTarget> printer) : printer_(std::move(printer)) {}
  reports::PrinterValues Values() const override { return printer_->Values(); }
  reports::JobOptions Options() const override { return printer_->Options(); }
  bool Begin(const QString& title) override { return printer_->Begin(title); }
  bool NewPage() override { return printer_->NewPage(); }
  bool DrawImage(const QRect& rect, const QImage& image) override {
    if (images++ == 0) ::raise(SIGTERM);
    return printer_->DrawImage(rect, image);
  }
  bool End() override {
    ended = true;
    return printer_->End();
  }
  void Abort() override {
    aborted = true;
    printer_->Abort();
  }
  int images = 0;
  bool ended = false, aborted = false;

 private:
  std::shared_ptr<reports::PrintTarget> printer_;
};

reports::PrinterValues a4At300() { return reports::PrinterValues{300, 300, 2480, 3508}; }

class ReportsInProgram : public AppFixture {
 protected:
  void SetUp() override {
    start();
    m = Form_Main;
    g = mainWindow(m).FrameAuswahl();
    target = std::make_shared<reports::RecordingTarget>();
    target->values = a4At300();
    mainWindow(m).PrintDialog() = [this](int& c) {
      ++dialogs;
      marks.append(platform::tagOf(m->findChild<QAction*>(QStringLiteral("PrintScreen"))));
      enabledDuringPrint.append(m->isEnabled());
      c = copies;
      return confirm ? std::static_pointer_cast<reports::PrintTarget>(target) : nullptr;
    };
    mainWindow(m).ShowModal() = [this](QWidget* w) {
      modalShown.append(w ? w->objectName() : QString());
      return optionsResult;
    };
  }
  // A group of the type with n print texts, shown on the group page.
  void openGroup(int type, int n) {
    g->GroupType = type;
    mainWindow(m).NewGroup();
    mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
    g->GroupType = type;
    const int have = TFrame_Auswahl::SlotCount - g->GetFreeCount();
    if (n > have) g->AppendEmptyPrintTexts(n - have);
    mainWindow(m).SpeedButton_GruppenClick(m);
    ASSERT_FALSE(g->isHidden());
    ASSERT_EQ(TFrame_Auswahl::SlotCount - g->GetFreeCount(), n);
  }
  void options(bool p, bool d, bool info) {
    FormRapport->CheckBox_Parameter->setChecked(p);
    FormRapport->CheckBox_Datum->setChecked(d);
    FormRapport->CheckBox_Info->setChecked(info);
  }
  // Print text `index` gets a text element of its own (its picture shows it)
  // and, turned, the orientation 180°.
  void giveText(int index, const QString& text, bool turned) {
    const QString path = g->GetPrintTextPath(index);
    ASSERT_FALSE(path.isEmpty());
    TFrame_Drucktext t;
    ASSERT_EQ(t.LoadFromFile(path), 0);
    t.SelectedImage = t.GetElementImage(1);
    t.SelectedParameter = t.GetElementParameter(1);
    t.GetElementImage(1)->Left = 10;
    t.GetElementImage(1)->Top = 10;
    t.SetTextElement(text, 0, -1, 20);
    t.Deselect();
    t.SetPrintParameters(-1, -1, -1, -1, -1, static_cast<std::uint8_t>(turned ? 1 : 0), -1, -1, -1, -1, -1, -1, -1);
    t.UpdateParameterChecksum();
    ASSERT_EQ(t.SaveToFile(path), 0);
    g->SelectPrintText(index);
    ASSERT_EQ(g->ReloadCurrent(path), 0);
  }
  QString textOf(int index) const {
    TFrame_Drucktext t;
    if (t.LoadFromFile(g->GetPrintTextPath(index)) != 0 || !t.GetElementImage(1)->Visible) return {};
    return t.ElementParameters[0];
  }
  QStringList texts() const {
    QStringList out;
    for (int i = 0; i < g->CountUsedSlots(); ++i) out << textOf(i);
    return out;
  }
  // The number each shown print text bears on the group page -> its text.
  QMap<QString, QString> numbersShown() const {
    QMap<QString, QString> out;
    for (const TFrameDrucktext* t : g->Thumbnails) {
      if (!t || !t->Used || t->isHidden()) continue;
      TFrame_Drucktext text;
      if (text.LoadFromFile(t->GetFilePath()) == 0 && text.GetElementImage(1)->Visible)
        out.insert(t->GetNumberText(), text.ElementParameters[0]);
    }
    return out;
  }
  // The pages of a group report from the first print text selected, each
  // below the group's name: the name's large letters come out a shade apart
  // now and then from one report to the next, the rows never.
  std::vector<QImage> reportPages() {
    g->SelectPrintText(0);
    mainWindow(m).Label_Gruppenname()->setText(QStringLiteral("Probe.gw5"));
    target->jobs.clear();
    copies = 1;
    mainWindow(m).PrintRapportClick(m);
    std::vector<QImage> pages;
    if (target->jobs.size() != 1 || !target->jobs[0].ended) {
      ADD_FAILURE() << "the report did not print";
      return pages;
    }
    for (const auto& page : target->jobs[0].pages) {
      const int below = 250;  // the name ends at 230 on the fixture's paper
      pages.push_back(page.image.copy(0, below, page.image.width(), page.image.height() - below));
    }
    return pages;
  }
  // Run by a death test's own process, whose session it ends for good:
  // print() prints a report into a PDF file (over an older one, with
  // `older`), and SIGTERM comes as its first page is drawn. 0 when the report
  // stopped there as a cancelled print does; what differs goes to stderr.
  int endDuringReport(bool older, const std::function<void()>& print) {
    QStringList wrong;
    if (!platform::OnTerminationSignals([](int) { CloseForEndOfSession(); })) wrong << "no signals caught";
    const QString pdf = root.path() + QStringLiteral("/report.pdf");
    const QByteArray before("an older report, not a PDF");
    if (older && !testsupport::writeFile(pdf, before)) wrong << "no older file";
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setResolution(300);
    auto ending = std::make_shared<EndingTarget>(std::make_shared<reports::QPrinterTarget>(printer));
    mainWindow(m).PrintDialog() = [&](int& c) {
      c = copies;
      return std::static_pointer_cast<reports::PrintTarget>(ending);
    };
    print();
    if (!platform::MessageBoxesEnded()) wrong << "the end was not served";
    if (ending->images != 1) wrong << QStringLiteral("%1 pages drawn").arg(ending->images);
    if (ending->ended || !ending->aborted) wrong << "the job was not dropped";
    if (older ? testsupport::readFile(pdf) != before : QFile::exists(pdf)) wrong << "the target changed";
    const QStringList beside = QDir(root.path()).entryList({QStringLiteral("report.pdf?*")}, QDir::Files | QDir::Hidden);
    if (!beside.isEmpty()) wrong << QStringLiteral("left beside the target: ") + beside.join(QLatin1Char(' '));
    if (!wrong.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(wrong.join(QStringLiteral("; "))));
    DestroyWindows();
    QDir(root.path()).removeRecursively();
    return wrong.isEmpty() ? 0 : 1;
  }
  int tag(const char* item) const { return platform::tagOf(m->findChild<QAction*>(QString::fromLatin1(item))); }
  QStringList errorBoxes() const {
    QStringList out;
    for (const auto& b : recorder.boxes())
      if (b.kind == platform::MessageKind::Error) out << b.text;
    return out;
  }

  TForm_Main* m = nullptr;
  TFrame_Auswahl* g = nullptr;
  std::shared_ptr<reports::RecordingTarget> target;
  int copies = 1;
  bool confirm = true;
  int optionsResult = 1;
  int dialogs = 0;
  QList<int> marks;
  QList<bool> enabledDuringPrint;
  QStringList modalShown;
};

// On paper a parameter panel is white, its title strips and captions too,
// and every caption and title is grey: none prints on silver or in black.
// On screen they keep their colours.
TEST_F(ReportsInProgram, ParameterPanelsPrintWhiteWithGreyCaptionsAndTitles) {
  openGroup(0, 1);
  if (tag("MenuItem_AnsichtParameter") == 0) mainWindow(m).MenuItem_AnsichtParameterClick(m);
  if (tag("MenuItem_AnsichtDatum") == 0) mainWindow(m).MenuItem_AnsichtDatumClick(m);
  TFrameParameter* p = g->ParameterPanels[g->FindSlotOfIndex(0)];
  ASSERT_NE(p, nullptr);
  const QImage picture = reports::GroupPanelView(g).PanelPicture(0).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), p->size());
  // A single text shows the X part and the dates.
  for (const char* name : {"Panel_ShowParameterXTitel", "Label_Vorlauf", "Label_Lage", "Panel_ShowDatumTitel",
                           "Label_Format", "Label_Datierung"}) {
    const QWidget* w = p->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(w, nullptr) << name;
    ASSERT_TRUE(w->isVisibleTo(p)) << name;
    const QRect r = QRect(w->mapTo(p, QPoint(0, 0)), w->size()) & picture.rect();
    int white = 0, drawn = 0, darkest = 255;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        if (c == Qt::white) ++white;
        else ++drawn, darkest = std::min({darkest, c.red(), c.green(), c.blue()});
      }
    EXPECT_GT(white, r.width() * r.height() / 2) << name << ": the ground is not white";
    EXPECT_GT(drawn, 0) << name << ": no text";
    EXPECT_GE(darkest, 0x70) << name << ": text darker than grey";
  }
  const QColor silver(192, 192, 192);
  EXPECT_EQ(p->palette().color(QPalette::Window), silver);
  EXPECT_EQ(p->findChild<QWidget*>("Panel_ShowDatumTitel")->palette().color(QPalette::Window), silver);
  EXPECT_EQ(p->findChild<QWidget*>("Label_Vorlauf")->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(ReportsInProgram, SnapshotPrintsOneJobPerCopyWithTheMarkSetMeanwhile) {
  copies = 2;
  mainWindow(m).PrintScreenClick(m);
  EXPECT_EQ(marks, QList<int>{1});
  EXPECT_EQ(enabledDuringPrint, QList<bool>{true});
  ASSERT_EQ(target->jobs.size(), 2u);
  for (const auto& job : target->jobs) {
    EXPECT_EQ(job.title, QStringLiteral("Printer"));
    EXPECT_TRUE(job.ended);
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.pages[0].image.size(), QSize(2067, 3036));
  }
  EXPECT_EQ(tag("PrintScreen"), 0);
  EXPECT_TRUE(recorder.boxes().empty());

  // A copy count of 0 prints one copy.
  target->jobs.clear();
  copies = 0;
  mainWindow(m).PrintScreenClick(m);
  EXPECT_EQ(target->jobs.size(), 1u);
}

TEST_F(ReportsInProgram, WindowOf800x600At600DpiPrintsAtFiveToOne) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("Probe"));
  window.resize(800, 600);
  window.setAutoFillBackground(true);
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, Qt::green);
  window.setPalette(pal);
  target->values = reports::PrinterValues{600, 600, 4960, 7016};
  target->Begin(QStringLiteral("Rivezu50"));
  // Hidden windows are shown for the picture and closed again.
  EXPECT_EQ(mainWindow(m).PrintFormPage(*target, mainWindow(m).FormatPageText(1, 1), &window), 1);
  EXPECT_FALSE(window.isVisible());
  ASSERT_EQ(target->PageCount(0), 1);
  const QImage& page = target->jobs[0].pages[0].image;
  ASSERT_EQ(page.size(), QSize(4134, 6072));
  // The purple frame runs from L = 47 to R = 4087 at top 900, bottom 4060;
  // the window's picture fills it below the 160-pixel top border.
  auto isPurple = [&](int x, int y) { return page.pixel(x, y) == qRgb(0x80, 0x00, 0x80); };
  EXPECT_TRUE(isPurple(47, 905));
  EXPECT_TRUE(isPurple(4086, 905));
  EXPECT_FALSE(isPurple(46, 905));
  EXPECT_FALSE(isPurple(4087, 905));
  EXPECT_TRUE(isPurple(2000, 4055));
  EXPECT_FALSE(isPurple(2000, 4061));
  EXPECT_EQ(page.pixel(2000, 2000), qRgb(0, 255, 0));
}

TEST_F(ReportsInProgram, FailedOrCancelledSnapshot) {
  // Cancelled dialog: nothing printed, no box.
  confirm = false;
  mainWindow(m).PrintScreenClick(m);
  EXPECT_TRUE(target->jobs.empty());
  EXPECT_TRUE(recorder.boxes().empty());

  // A page the printer refuses: the job is dropped, no further copy, one box.
  confirm = true;
  copies = 3;
  target->failJob = 1;
  target->failPage = 0;
  mainWindow(m).PrintScreenClick(m);
  ASSERT_EQ(target->jobs.size(), 2u);
  EXPECT_TRUE(target->jobs[0].ended);
  EXPECT_TRUE(target->jobs[1].aborted);
  EXPECT_EQ(errorBoxes(), QStringList{QStringLiteral("Drucken fehlgeschlagen.")});
  EXPECT_EQ(tag("PrintScreen"), 0);

  // A job that does not open is a failure too.
  recorder.clear();
  target->jobs.clear();
  target->failBegin = true;
  mainWindow(m).PrintScreenClick(m);
  EXPECT_EQ(errorBoxes().size(), 1);
}

TEST_F(ReportsInProgram, SnapshotTitlesFollowTheWindowAndTheMainPage) {
  openGroup(0, 1);
  EXPECT_EQ(mainWindow(m).SnapshotPageTitle(m), QStringLiteral("Daten"));
  EXPECT_EQ(mainWindow(m).SnapshotPlaceText(m), QStringLiteral("Daten"));
  EXPECT_EQ(mainWindow(m).SnapshotPlaceText(FormServiceModusRivezu50), QStringLiteral("PC"));
  EXPECT_EQ(mainWindow(m).SnapshotPageTitle(FormRapport), FormRapport->windowTitle());
  mainWindow(m).SpeedButton_DruckerClick(m);
  EXPECT_EQ(mainWindow(m).SnapshotPageTitle(m), mainWindow(m).Label_ObenElse()->text());
  EXPECT_EQ(mainWindow(m).SnapshotPlaceText(FormInfo), mainWindow(m).SpeedButton_Hilfe()->text());
}

// Each job is named in the queue by what it prints: a window picture by the
// page title of its picture, the group report by the group's name.
TEST_F(ReportsInProgram, JobsAreNamedByWhatTheyPrint) {
  openGroup(0, 2);
  options(false, false, false);
  copies = 1;
  struct Case {
    const char* what;
    std::function<void()> print;
    QString title;
  } const cases[] = {
      {"the main window's group page", [&] { mainWindow(m).PrintScreenClick(m); }, QStringLiteral("Daten")},
      {"a dialog", [&] {
         // Ctrl+P in the report's options.
         FormRapport->show();
         QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
         QApplication::sendEvent(FormRapport->BitBtn_Cancel, &press);
         FormRapport->hide();
       }, FormRapport->windowTitle()},
      {"the report of a group", [&] {
         mainWindow(m).Label_Gruppenname()->setText(QStringLiteral("Ostern.gw5"));
         mainWindow(m).PrintRapportClick(m);
       }, QStringLiteral("Ostern")},
      {"the report of a group without a name", [&] {
         mainWindow(m).Label_Gruppenname()->setText(QString());
         mainWindow(m).PrintRapportClick(m);
       }, QStringLiteral("Daten")},
  };
  for (const Case& c : cases) {
    target->jobs.clear();
    c.print();
    ASSERT_EQ(target->jobs.size(), 1u) << c.what;
    EXPECT_EQ(target->jobs[0].title, c.title) << c.what;
  }
  EXPECT_FALSE(FormRapport->windowTitle().isEmpty());
}

// The reports speak the language the service page's label names, as it
// names it at the time of the print.
TEST_F(ReportsInProgram, ReportTextsFollowTheServicePagesLanguage) {
  struct Case {
    const char* label;
    const char* page;
    const char* title;
    reports::ReportLanguage language;
  };
  const Case cases[] = {{"Deutsch", "Seite 2 von 3", "Daten", reports::ReportLanguage::German},
                        {"English (UK)", "Page 2 of 3", "Data", reports::ReportLanguage::English},
                        {"Fran\xC3\xA7" "ais", "Page 2 de 3", "Donn\xC3\xA9" "es", reports::ReportLanguage::French},
                        {"", "Seite 2 von 3", "Daten", reports::ReportLanguage::German}};
  copies = 1;
  target->failBegin = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mainWindow(m).FrameService()->Label_Sprache->setText(QString::fromUtf8(c.label));
    EXPECT_EQ(mainWindow(m).FormatPageText(2, 3), QString::fromUtf8(c.page));
    EXPECT_EQ(mainWindow(m).GetReportTitle(), QString::fromUtf8(c.title));
    recorder.clear();
    mainWindow(m).PrintScreenClick(m);
    EXPECT_EQ(errorBoxes(), QStringList{reports::PrintFailedText(c.language)});
  }
}

TEST_F(ReportsInProgram, GroupReportPrintsTheAnnouncedPagesForEachCopy) {
  struct Case {
    int type, n;
    bool p, d, info;
  };
  const Case cases[] = {{0, 14, false, false, false}, {10, 28, false, false, true}, {30, 18, false, false, false},
                        {50, 6, false, false, true},  {0, 1, false, false, true},   {20, 5, true, true, false}};
  // The run shows no cancel window.
  struct ShowSpy : QObject {
    int shows = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) ++shows;
      return false;
    }
  } spy;
  ASSERT_NE(AbortDialog, nullptr);
  AbortDialog->installEventFilter(&spy);
  for (const Case& c : cases) {
    openGroup(c.type, c.n);
    options(c.p, c.d, c.info);
    target->jobs.clear();
    copies = 2;
    mainWindow(m).PrintRapportClick(m);
    ASSERT_EQ(target->jobs.size(), 2u) << c.type << " n=" << c.n;
    const int pictureHeight = g->Thumbnails[0]->Image_Drucktext->height();
    // At zoom 50 % the thumbnails are 52 pixels high: the layout the table describes.
    EXPECT_EQ(pictureHeight, 52);
    for (const auto& job : target->jobs) {
      EXPECT_TRUE(job.ended);
      if (pictureHeight == 52 && !c.p && !c.d)
        EXPECT_EQ(int(job.pages.size()), reports::TabledPageCount(c.type, c.n, c.p, c.d) + (c.info ? 1 : 0))
            << c.type << " n=" << c.n;
      else
        EXPECT_GE(int(job.pages.size()), 1 + (c.info ? 1 : 0));
    }
    EXPECT_EQ(target->jobs[0].pages.size(), target->jobs[1].pages.size());
    // The main window is disabled while the report runs; the status field
    // still counts the group's print texts.
    EXPECT_FALSE(mainWindow(m).Panel_Unten2()->text().contains(QStringLiteral(" / 0"))) << mainWindow(m).Panel_Unten2()->text().toStdString();
    EXPECT_EQ(g->CountUsedSlots(), c.n);
    EXPECT_EQ(tag("PrintScreen"), 0);
    EXPECT_TRUE(m->isEnabled());
    EXPECT_TRUE(errorBoxes().isEmpty()) << errorBoxes().join(",").toStdString();
  }
  AbortDialog->removeEventFilter(&spy);
  EXPECT_EQ(spy.shows, 0);
  EXPECT_EQ(marks.value(0), 1);
  EXPECT_EQ(enabledDuringPrint.value(0), false);
  EXPECT_EQ(modalShown.value(0), QStringLiteral("FormRapport"));
}

// The group page orders and numbers its print texts by their place in the
// group, which an Insert or a Delete changes while every text keeps its slot.
// The report shows what the page shows: it is the report of the same group
// saved and opened again (whose slots hold the texts in the page's order),
// page for page. Each text has a picture of its own, so a text in another
// row, or a row under another number, makes another page.
TEST_F(ReportsInProgram, GroupReportShowsThePagesOrderAndNumbersAfterAnEdit) {
  const auto select = [this](int index) { g->SelectPrintText(index); };
  const auto insertAfter = [&](int index) {
    select(index);
    mainWindow(m).BearbeitenHinzufgenDrucktextClick(m);
  };
  const auto remove = [&](int index) {
    select(index);
    mainWindow(m).BearbeitenEntfernenClick(m);
  };
  struct Case {
    const char* what;
    int type, n;
    bool panels;
    std::function<void()> edit;
    int turned;  // a print text whose orientation is 180° (-1: none)
  } const cases[] = {
      {"Insert after the first", 0, 3, false, [&] { insertAfter(0); }, -1},
      {"Delete in the middle", 0, 4, false, [&] { remove(1); }, -1},
      {"Delete, then Insert after the first", 10, 5, true, [&] { remove(2); insertAfter(0); }, -1},
      {"pairs: Insert after the first pair", 30, 4, false, [&] { insertAfter(0); }, 2},
      {"pairs: Delete the middle pair", 50, 6, true, [&] { remove(2); }, 4},
  };
  mainWindow(m).Now() = [] { return QDateTime(QDate(2024, 3, 1), QTime(8, 0)); };
  const QString folder = root.path() + QStringLiteral("/GROUPS/Probe/");
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openGroup(c.type, c.n);
    options(c.panels, c.panels, false);
    for (int i = 0; i < c.n; ++i) giveText(i, QStringLiteral("T%1").arg(i + 1), i == c.turned);
    const QStringList before = texts();
    c.edit();
    ASSERT_NE(texts(), before) << "the edit was refused";
    // What a new print text shows is told apart as well.
    for (int i = 0; i < g->CountUsedSlots(); ++i)
      if (textOf(i).isEmpty()) giveText(i, QStringLiteral("NEU %1").arg(i + 1), false);
    const QMap<QString, QString> shown = numbersShown();
    ASSERT_EQ(shown.size(), g->CountUsedSlots());
    const std::vector<QImage> edited = reportPages();

    const QString path = folder + QStringLiteral("G%1.gw5").arg(c.type);
    ASSERT_EQ(mainWindow(m).SaveGroupFile(path, 0, 0), 0);
    ASSERT_EQ(mainWindow(m).OpenGroupFile(path, 0, 0), 0);
    // Opened again, the page shows each text under the number it had.
    ASSERT_EQ(numbersShown(), shown);
    const std::vector<QImage> reopened = reportPages();
    ASSERT_EQ(edited.size(), reopened.size());
    for (size_t p = 0; p < edited.size(); ++p) EXPECT_TRUE(edited[p] == reopened[p]) << "page " << p + 1;
    EXPECT_TRUE(errorBoxes().isEmpty()) << errorBoxes().join(",").toStdString();
  }
}

TEST_F(ReportsInProgram, FailedPageOfTheSecondCopyAbortsOnlyThatJobAndRestoresTheView) {
  openGroup(0, 30);
  options(false, false, false);
  const int param = tag("MenuItem_AnsichtParameter"), date = tag("MenuItem_AnsichtDatum");
  copies = 2;
  target->failJob = 1;
  target->failPage = 1;
  mainWindow(m).PrintRapportClick(m);
  ASSERT_EQ(target->jobs.size(), 2u);
  EXPECT_TRUE(target->jobs[0].ended);
  EXPECT_GE(target->jobs[0].pages.size(), 2u);
  EXPECT_TRUE(target->jobs[1].aborted);
  EXPECT_EQ(target->jobs[1].pages.size(), 1u);
  EXPECT_EQ(errorBoxes(), QStringList{QStringLiteral("Drucken fehlgeschlagen.")});
  EXPECT_EQ(tag("MenuItem_AnsichtParameter"), param);
  EXPECT_EQ(tag("MenuItem_AnsichtDatum"), date);
  EXPECT_EQ(tag("PrintScreen"), 0);
  EXPECT_TRUE(m->isEnabled());
  EXPECT_FALSE(FormMessage->isVisible());
}

// Records the pages; `onFirstPage` runs as the first is drawn.
class FirstPageTarget : public reports::RecordingTarget {
 public:
  bool DrawImage(const QRect& rect, const QImage& image) override {
    if (pages++ == 0 && onFirstPage) onFirstPage();
    return RecordingTarget::DrawImage(rect, image);
  }
  std::function<void()> onFirstPage;
  int pages = 0;
};

// How a group report run ends.
enum class RunEnd { Printed, Failed, SessionEnd };

// The user's view of a group of 43: Vorschau or Normal at a zoom, the
// Parameter and Datum items as given, text 10 chosen coming down from the
// first (so that the page is scrolled to it).
struct UserView {
  const char* what;
  bool preview;
  int zoom;
  bool parameter, date;
};

// The view items in the order of the lists (CONFIG/Rivezu50_0.ini, lines 13-24).
const char* const kViewItems[] = {"MenuItem_AnsichtParameter", "MenuItem_AnsichtDatum", "MenuItem_AnsichtTyp1",
                                  "MenuItem_AnsichtTyp2",      "MenuItem_Zoom400",      "MenuItem_Zoom200",
                                  "MenuItem_Zoom150",          "MenuItem_Zoom100",      "MenuItem_Zoom75",
                                  "MenuItem_Zoom50",           "MenuItem_Zoom25",       "MenuItem_Zoom10"};

class GroupReportView : public ReportsInProgram {
 protected:
  QStringList ticks() const {
    QStringList out;
    for (const char* item : kViewItems) out << QString::number(tag(item));
    return out;
  }
  bool textInView(int index) const {
    const QWidget* t = g->Thumbnails[g->FindSlotOfIndex(index)];
    const int top = t->mapTo(g->ScrollBox_Auswahl->viewport(), QPoint(0, 0)).y();
    return top >= 0 && top + t->height() <= g->ScrollBox_Auswahl->viewport()->height();
  }
  void showUserView(const UserView& v) {
    openGroup(0, 43);
    m->findChild<QAction*>(QString::fromLatin1(v.preview ? "MenuItem_AnsichtTyp2" : "MenuItem_AnsichtTyp1"))->trigger();
    mainWindow(m).ZoomClick(m->findChild<QAction*>(QStringLiteral("MenuItem_Zoom%1").arg(v.zoom)));
    if (tag("MenuItem_AnsichtParameter") != int(v.parameter)) mainWindow(m).MenuItem_AnsichtParameterClick(m);
    if (tag("MenuItem_AnsichtDatum") != int(v.date)) mainWindow(m).MenuItem_AnsichtDatumClick(m);
    g->SelectPrintText(0);
    g->SelectPrintText(9);
  }
  // Runs a group report from the user's view, with the report's Parameter
  // and Datum the other way round, ending as told; the lists are written as
  // its first page is drawn (at a session's end by the end itself). What the
  // page, the view items and those lists show otherwise than Normal at 50 %
  // with the user's Parameter and Datum and text 10 in view.
  QStringList viewAfterReport(const UserView& v, RunEnd end) {
    QStringList wrong;
    showUserView(v);
    if (g->ScrollBox_Auswahl->verticalScrollBar()->value() == 0 || !textInView(9))
      return {QStringLiteral("text 10 is in view without scrolling, or not at all")};
    auto printer = std::make_shared<FirstPageTarget>();
    printer->values = a4At300();
    printer->failJob = end == RunEnd::Failed ? 0 : -1;
    printer->failPage = end == RunEnd::Failed ? 1 : -1;
    printer->onFirstPage = end == RunEnd::SessionEnd ? std::function<void()>([] { ::raise(SIGTERM); })
                                                     : [] { Form_Main->SaveKeptLists(); };
    mainWindow(m).PrintDialog() = [printer](int& c) {
      c = 1;
      return std::static_pointer_cast<reports::PrintTarget>(printer);
    };
    options(!v.parameter, !v.date, false);
    mainWindow(m).PrintRapportClick(m);
    if (printer->jobs.size() != 1 || printer->jobs[0].ended != (end == RunEnd::Printed))
      wrong << QStringLiteral("the run did not end as it should");

    // Parameter and Datum as the user had them; Normal, not Vorschau; 50 %.
    const QString expected = QStringLiteral("%1 %2 1 0 0 0 0 0 0 1 0 0").arg(int(v.parameter)).arg(int(v.date));
    const auto differs = [&](const QString& what, const auto& is, const auto& should) {
      if (is != should) wrong << QStringLiteral("%1: %2, not %3").arg(what, QVariant(is).toString(), QVariant(should).toString());
    };
    differs(QStringLiteral("view items"), ticks().join(QLatin1Char(' ')), expected);
    QStringList lines;
    platform::loadTextList(config(QStringLiteral("Rivezu50_0.ini")), lines);
    differs(QStringLiteral("lists written meanwhile"), lines.mid(12, 12).join(QLatin1Char(' ')), expected);
    differs(QStringLiteral("view caption"), mainWindow(m).Panel_Unten3()->text(),
            m->findChild<QAction*>(QStringLiteral("MenuItem_AnsichtTyp1"))->text().remove(QLatin1Char('&')));
    differs(QStringLiteral("zoom caption"), mainWindow(m).Panel_Unten4()->text(), QStringLiteral("50%"));
    differs(QStringLiteral("page view"), g->View, 0);
    differs(QStringLiteral("page zoom"), g->Zoom, 50);
    differs(QStringLiteral("page parameters"), g->ParameterView, int(v.parameter));
    differs(QStringLiteral("page dates"), g->DateView, int(v.date));
    differs(QStringLiteral("current text"), mainWindow(m).Panel_Unten2()->text(), QStringLiteral("10 / 43"));
    differs(QStringLiteral("text 10 in view"), textInView(9), true);
    return wrong;
  }
  // Run by a death test's own process, whose session it ends for good: 0 when
  // the view is as above; what differs goes to stderr.
  int sessionEndDuringReport() {
    QStringList wrong;
    if (!platform::OnTerminationSignals([](int) { CloseForEndOfSession(); })) wrong << "no signals caught";
    wrong << viewAfterReport({"Vorschau at 100 %, no panels", true, 100, false, false}, RunEnd::SessionEnd);
    if (!platform::MessageBoxesEnded()) wrong << "the end was not served";
    if (!wrong.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(wrong.join(QStringLiteral("; "))));
    DestroyWindows();
    return wrong.isEmpty() ? 0 : 1;
  }
};

// Once the print dialog is confirmed the report leaves the group page at
// Normal and 50 %, whether it printed or failed; the Parameter and Datum
// items, the report's choice for the run, come back to the user's, and the
// current print text into view (at the new zoom the page's old scroll
// position shows other texts). The lists written during the run hold the
// same, never the report's choice of parameters and dates.
TEST_F(GroupReportView, NormalAt50RemainsWithTheUsersPanelsAndTheCurrentTextInView) {
  struct Case {
    UserView view;
    RunEnd end;
  } const cases[] = {
      {{"Vorschau at 100 %, no panels, printed", true, 100, false, false}, RunEnd::Printed},
      {{"Normal at 150 %, parameters, failing on page 2", false, 150, true, false}, RunEnd::Failed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(viewAfterReport(c.view, c.end).join(QStringLiteral("; ")).toStdString(), "") << c.view.what;

  // A cancelled print dialog leaves the view as it was.
  showUserView({"Vorschau at 100 %", true, 100, false, false});
  const QStringList before = ticks();
  const int scrolled = g->ScrollBox_Auswahl->verticalScrollBar()->value();
  mainWindow(m).PrintDialog() = [](int&) { return std::shared_ptr<reports::PrintTarget>(); };
  mainWindow(m).PrintRapportClick(m);
  EXPECT_EQ(ticks(), before);
  EXPECT_EQ(g->View, 1);
  EXPECT_EQ(g->Zoom, 100);
  EXPECT_EQ(g->ScrollBox_Auswahl->verticalScrollBar()->value(), scrolled);
}

// The same when the session ends (SIGTERM) during the report: the lists the
// end writes, and the page as the stopped report leaves it.
using GroupReportViewDeathTest = GroupReportView;
TEST_F(GroupReportViewDeathTest, NormalAt50RemainsAfterASessionEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(sessionEndDuringReport()), ::testing::ExitedWithCode(0), "");
}

// The session ends (SIGTERM) while a report prints into a file: the end is
// served as the next page's progress shows, and the report stops there as a
// cancelled print does, whatever report it is. The job is dropped, an older
// file stays as it was (or none comes), nothing of the job's is left beside
// it, and no failure is told.
using ReportsInProgramDeathTest = ReportsInProgram;
TEST_F(ReportsInProgramDeathTest, ASessionEndStopsAReportBetweenItsPages) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    bool older;
    std::function<void()> print;
  } const cases[] = {
      {"group report", true, [&] {
         openGroup(0, 20);
         options(false, false, true);
         mainWindow(m).PrintRapportClick(m);
       }},
      {"window snapshot in two copies", false, [&] {
         copies = 2;
         mainWindow(m).PrintScreenClick(m);
       }},
      {"service page report", true, [&] {
         mainWindow(m).SpeedButton_ServiceClick(m);
         mainWindow(m).PrintRapportClick(m);
       }},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(std::exit(endDuringReport(c.older, c.print)), ::testing::ExitedWithCode(0),
                ::testing::Not(::testing::HasSubstr(reports::PrintFailedText(reports::ReportLanguage::German).toStdString())))
        << c.what;
}

TEST_F(ReportsInProgram, ReportCommandByPageAndRefusals) {
  openGroup(40, 4);
  mainWindow(m).PrintRapportClick(m);
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(modalShown.isEmpty()) << "type 40 shows no options";
  EXPECT_EQ(recorder.boxes().size(), 1u);
  EXPECT_TRUE(m->isEnabled());

  // Options dialog cancelled: no print dialog.
  openGroup(0, 3);
  optionsResult = 2;
  mainWindow(m).PrintRapportClick(m);
  EXPECT_EQ(dialogs, 0);

  // The printer and counter pages print nothing.
  optionsResult = 1;
  modalShown.clear();
  using Click = void (*)(TForm_Main*);
  for (Click click : {Click([](TForm_Main* w) { mainWindow(w).SpeedButton_DruckerClick(w); }),
                      Click([](TForm_Main* w) { mainWindow(w).SpeedButton_ZaehlerClick(w); })}) {
    click(m);
    mainWindow(m).PrintRapportClick(m);
    EXPECT_TRUE(modalShown.isEmpty());
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(m->isEnabled());
  }
}

TEST_F(ReportsInProgram, OptionsDialogKeepsItsChoicesAndAnswersEscapeWithCancel) {
  FormRapport->CheckBox_Info->setChecked(false);
  FormRapport->show();
  EXPECT_TRUE(FormRapport->CheckBox_Drucktext->isChecked());
  EXPECT_FALSE(FormRapport->CheckBox_Drucktext->isEnabled());
  EXPECT_FALSE(FormRapport->CheckBox_Info->isChecked());
  EXPECT_EQ(FormRapport->focusWidget(), FormRapport->BitBtn_Cancel);
  FormRapport->reject();
  EXPECT_EQ(FormRapport->result(), 2);
  // Ctrl+P in the dialog prints it without the printing mark.
  FormRapport->show();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
  QApplication::sendEvent(FormRapport->BitBtn_Cancel, &press);
  EXPECT_EQ(marks, QList<int>{0});
  EXPECT_EQ(target->jobs.size(), 1u);
  FormRapport->BitBtn_OKClick();
  EXPECT_EQ(FormRapport->result(), 1);
}

TEST_F(ReportsInProgram, GroupReportToPdfHasThePagesAndShowsThePictures) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "pdfinfo missing";
  openGroup(0, 20);
  options(false, false, false);
  const QString pdf = root.path() + QStringLiteral("/report.pdf");
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(pdf);
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setResolution(300);
  mainWindow(m).PrintDialog() = [printer](int& c) {
    c = 1;
    return std::make_shared<reports::QPrinterTarget>(printer);
  };
  mainWindow(m).PrintRapportClick(m);
  EXPECT_TRUE(errorBoxes().isEmpty());
  ASSERT_TRUE(QFile::exists(pdf));
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {pdf});
  ASSERT_TRUE(info.waitForFinished(20000));
  const QString out = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << out.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Title:\\s+Neu\n")))) << out.toStdString();
  if (!QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty()) {
    // The pages share one bitmap's memory, yet each page carries a picture
    // of its own rather than the first page's again.
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(list.waitForFinished(20000));
    QMap<int, QSet<QString>> objects;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines.mid(2)) {
      const QStringList f = line.simplified().split(QLatin1Char(' '));
      if (f.size() > 10) objects[f[0].toInt()].insert(f[10]);
    }
    ASSERT_EQ(objects.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE((objects[1] & objects[2]).isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
  }
  if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) return;
  // The first page at 30 dpi: white paper with the purple picture frames in
  // the left part, black rules at top and bottom.
  QProcess render;
  const QString png = root.path() + QStringLiteral("/page");
  render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                                            QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png});
  ASSERT_TRUE(render.waitForFinished(20000));
  QImage page(png + QStringLiteral(".png"));
  ASSERT_FALSE(page.isNull());
  if (const QByteArray keep = qgetenv("RIVEZU_KEEP_REPORT_PNG"); !keep.isEmpty()) page.save(QString::fromLocal8Bit(keep));
  int purple = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      if (c.red() > 100 && c.blue() > 100 && c.green() < 60) ++purple;
    }
  EXPECT_GT(purple, 100);
  EXPECT_EQ(page.pixelColor(5, 5), QColor(Qt::white)) << "the margin stays white";
}

}  // namespace

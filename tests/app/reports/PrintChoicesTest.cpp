// What the print dialog hands over besides the printer: the copies, the page
// range, the page order and the collation, printed into a recorder or into one
// PDF file; a range past the last page says that nothing was printed.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/group/UnitAuswahl.h"
#include "app/reports/PrintTarget.h"
#include "app/reports/UnitRapport.h"

#include <QCheckBox>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using apptest::AppFixture;
using Jobs = std::vector<std::vector<int>>;

class PrintChoices : public AppFixture {
 protected:
  void SetUp() override {
    start();
    m = Form_Main;
    // The same footer date in every run, so that equal pages are equal images.
    mainWindow(m).Now() = [] { return QDateTime(QDate(2026, 3, 4), QTime(10, 0)); };
    target = std::make_shared<reports::RecordingTarget>();
    target->values = reports::PrinterValues{300, 300, 2480, 3508};
    mainWindow(m).PrintDialog() = [this](int& c) {
      c = copies;
      return std::static_pointer_cast<reports::PrintTarget>(target);
    };
    mainWindow(m).ShowModal() = [](QWidget*) { return 1; };
  }
  void openGroup(int n) {
    auto* g = mainWindow(m).FrameAuswahl();
    g->GroupType = 0;
    mainWindow(m).NewGroup();
    mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
    g->GroupType = 0;
    const int have = TFrame_Auswahl::SlotCount - g->GetFreeCount();
    if (n > have) g->AppendEmptyPrintTexts(n - have);
    mainWindow(m).SpeedButton_GruppenClick(m);
    FormRapport->CheckBox_Parameter->setChecked(false);
    FormRapport->CheckBox_Datum->setChecked(false);
    FormRapport->CheckBox_Info->setChecked(false);
  }
  // The recorded jobs as their page images; clears the recorder.
  std::vector<std::vector<QImage>> takeJobs() {
    std::vector<std::vector<QImage>> out;
    for (const auto& job : target->jobs) {
      EXPECT_TRUE(job.ended);
      std::vector<QImage> pages;
      for (const auto& page : job.pages) pages.push_back(page.image);
      out.push_back(pages);
    }
    target->jobs.clear();
    return out;
  }
  // How many pixels two page images differ in (all of them when their sizes do).
  static qsizetype differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return qsizetype(a.width()) * a.height() + 1;
    qsizetype n = 0;
    for (int y = 0; y < a.height(); ++y) {
      const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
      const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
      for (int x = 0; x < a.width(); ++x) n += ra[x] != rb[x];
    }
    return n;
  }
  // Each recorded page as the number of the reference page it shows, 0 for
  // none. The glyph cache of the raster engine may place a text a pixel
  // apart from one drawing of a page to the next, so a page is the
  // reference page it differs least from, by a few hundred pixels at most
  // (the reference pages differ from each other by far more).
  static Jobs pageNumbers(const std::vector<std::vector<QImage>>& jobs, const std::vector<QImage>& reference) {
    Jobs out;
    for (const auto& job : jobs) {
      out.emplace_back();
      for (const QImage& image : job) {
        int best = 0;
        qsizetype least = 4000;
        for (size_t r = 0; r < reference.size(); ++r) {
          const qsizetype d = differingPixels(image, reference[r]);
          if (d < least) {
            least = d;
            best = int(r) + 1;
          }
        }
        out.back().push_back(best);
      }
    }
    return out;
  }
  QStringList errorBoxes() const {
    QStringList out;
    for (const auto& b : recorder.boxes())
      if (b.kind == platform::MessageKind::Error) out << b.text;
    return out;
  }

  TForm_Main* m = nullptr;
  std::shared_ptr<reports::RecordingTarget> target;
  int copies = 1;
};

TEST_F(PrintChoices, GroupReportPrintsTheChosenPagesInTheChosenOrder) {
  openGroup(30);  // three pages without parameters and dates
  mainWindow(m).PrintRapportClick(m);
  const auto all = takeJobs();
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(all[0].size(), 3u);
  const std::vector<QImage>& page = all[0];
  ASSERT_GT(differingPixels(page[0], page[1]), 40000);
  ASSERT_GT(differingPixels(page[1], page[2]), 40000);
  ASSERT_GT(differingPixels(page[0], page[2]), 40000);

  struct Case {
    const char* what;
    int copies, from, to;
    bool collate, toFile, reverse;
    Jobs jobs;  // page numbers of the first run
    QString warning;
    reports::JobOptions::PageSet set = reports::JobOptions::PageSet::All;
  };
  using PageSet = reports::JobOptions::PageSet;
  const Case cases[] = {
      {"a range to a printer", 2, 2, 3, true, false, false, {{2, 3}, {2, 3}}, {}},
      {"copies not collated", 2, 0, 0, false, false, false, {{1, 1, 2, 2, 3, 3}}, {}},
      {"copies into one file", 2, 0, 0, true, true, false, {{1, 2, 3, 1, 2, 3}}, {}},
      {"a range into one file, past the end", 2, 2, 9, true, true, false, {{2, 3, 2, 3}}, {}},
      {"one page", 1, 3, 3, true, false, false, {{3}}, {}},
      {"the last page first", 2, 0, 0, true, false, true, {{3, 2, 1}, {3, 2, 1}}, {}},
      {"a range backwards, not collated", 2, 1, 2, false, false, true, {{2, 2, 1, 1}}, {}},
      {"a range beyond the report", 2, 5, 6, true, false, false, {},
       QStringLiteral("Die Seiten 5 bis 6 gibt es nicht. Es wurde nichts gedruckt.")},
      {"odd pages, the last first", 1, 0, 0, true, false, true, {{3, 1}}, {}, PageSet::Odd},
      {"even pages of a range holding none", 1, 3, 3, true, false, false, {},
       QStringLiteral("Es wurde nichts gedruckt."), PageSet::Even},
  };
  for (const Case& c : cases) {
    copies = c.copies;
    target->options = reports::JobOptions{c.from, c.to, c.collate, c.toFile, c.reverse, c.set};
    recorder.clear();
    mainWindow(m).PrintRapportClick(m);
    EXPECT_EQ(pageNumbers(takeJobs(), page), c.jobs) << c.what;
    EXPECT_TRUE(errorBoxes().isEmpty()) << c.what;
    QStringList warnings;
    for (const auto& b : recorder.boxes())
      if (b.kind == platform::MessageKind::Warning) warnings << b.text;
    EXPECT_EQ(warnings, c.warning.isEmpty() ? QStringList() : QStringList{c.warning}) << c.what;
  }
}

// Every combination of the dialog's page set, order, copies and collation,
// to a printer and into a file, against what the dialog promises: the odd
// or even pages of the document's own numbers (of the chosen range), in the
// chosen order, as many times as the copies, each copy whole when collated,
// each page repeated in place when not.
TEST(PlanJobs, EachCombinationPrintsWhatTheDialogPromises) {
  using PageSet = reports::JobOptions::PageSet;
  const int count = 6;
  for (const PageSet set : {PageSet::All, PageSet::Odd, PageSet::Even})
    for (const auto& [from, to] : {std::pair{0, 0}, std::pair{2, 5}})
      for (const bool reverse : {false, true})
        for (const int copies : {1, 2, 3})
          for (const bool collate : {true, false})
            for (const bool toFile : {false, true}) {
              SCOPED_TRACE(testing::Message() << "set " << int(set) << " range " << from << "-" << to << " reverse "
                                              << reverse << " copies " << copies << " collate " << collate
                                              << " file " << toFile);
              std::vector<int> chosen;
              for (int p = std::max(from, 1); p <= (to ? to : count); ++p)
                if (set == PageSet::All || (set == PageSet::Odd ? p % 2 == 1 : p % 2 == 0)) chosen.push_back(p);
              if (reverse) std::reverse(chosen.begin(), chosen.end());
              std::vector<int> promised;
              if (collate)
                for (int c = 0; c < copies; ++c) promised.insert(promised.end(), chosen.begin(), chosen.end());
              else
                for (const int p : chosen) promised.insert(promised.end(), size_t(copies), p);

              reports::JobOptions options{from, to, collate, toFile, reverse};
              options.pageSet = set;
              const Jobs jobs = reports::PlanJobs(count, copies, options);
              std::vector<int> printed;
              for (const auto& job : jobs) printed.insert(printed.end(), job.begin(), job.end());
              EXPECT_EQ(printed, promised);
              // A printer gets each collated copy as a job of its own; a
              // file, and copies not collated, one job.
              const size_t expectedJobs = collate && !toFile && chosen.size() > 0 ? size_t(copies) : 1;
              if (!chosen.empty() && (collate || chosen.size() > 1)) EXPECT_EQ(jobs.size(), expectedJobs);
            }
}

TEST_F(PrintChoices, WindowPictureCopiesIntoAFileAreOneJob) {
  struct Case {
    bool toFile;
    std::vector<size_t> pagesPerJob;
  } const cases[] = {{false, {1, 1, 1}}, {true, {3}}};
  for (const Case& c : cases) {
    copies = 3;
    target->options.toFile = c.toFile;
    mainWindow(m).PrintScreenClick(m);
    std::vector<size_t> pagesPerJob;
    for (const auto& job : takeJobs()) pagesPerJob.push_back(job.size());
    EXPECT_EQ(pagesPerJob, c.pagesPerJob) << "to a file: " << c.toFile;
  }
}

TEST_F(PrintChoices, CopiesAndRangesArriveInOnePdfFile) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "pdfinfo missing";
  openGroup(20);  // two pages
  struct Case {
    const char* what;
    bool report;
    int copies, from, to;
    int pages;
  } const cases[] = {
      {"the window picture, 3 copies", false, 3, 0, 0, 3},
      {"the report, 2 copies", true, 2, 0, 0, 4},
      {"the report's second page, 3 copies", true, 3, 2, 2, 3},
  };
  int run = 0;
  for (const Case& c : cases) {
    const QString pdf = root.path() + QStringLiteral("/copies%1.pdf").arg(++run);
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setResolution(150);
    if (c.from > 0) {
      printer->setPrintRange(QPrinter::PageRange);
      printer->setFromTo(c.from, c.to);
    }
    mainWindow(m).PrintDialog() = [printer, &c](int& n) {
      n = c.copies;
      return std::make_shared<reports::QPrinterTarget>(printer);
    };
    recorder.clear();
    if (c.report)
      mainWindow(m).PrintRapportClick(m);
    else
      mainWindow(m).PrintScreenClick(m);
    EXPECT_TRUE(errorBoxes().isEmpty()) << c.what;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(c.pages))))
        << c.what << "\n" << out.toStdString();
  }
}

}  // namespace

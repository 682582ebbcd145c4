// The queue's own choices of the print dialog reach the job's options: the
// dialog keeps them with the printer's engine under a key of Qt's own, which
// a Qt release could move.
#include "app/reports/PrintTarget.h"
#include "common/LocalCups.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The page set is the jobs' plan's: the queue is told none, which it would
// apply to the pages the plan arranged.
TEST(QueueChoices, APageSetChosenInThePrintDialogReachesTheJobsPlan) {
  testsupport::LocalCups cups;
  const QString why = cups.Start();
  if (!why.isEmpty()) GTEST_SKIP() << "no local CUPS scheduler for this test: " << why.toStdString();
  ASSERT_EQ(cups.SetUpQueues(), QString());

  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(QStringLiteral("holding"));
  ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
  // Nothing chosen yet: the queue hears no page set.
  auto pageSetOf = [&] {
    for (const auto& [name, value] : reports::QueueOptionsOf(printer))
      if (name == "page-set") return value;
    return QByteArray("(none)");
  };
  EXPECT_EQ(pageSetOf().toStdString(), "(none)");
  EXPECT_EQ(reports::OptionsOf(printer).pageSet, reports::JobOptions::PageSet::All);

  // As a user chooses "Odd Pages" or "Even Pages" on the dialog's options
  // page and prints.
  using PageSet = reports::JobOptions::PageSet;
  for (const auto& [index, set] : {std::pair{1, PageSet::Odd}, std::pair{2, PageSet::Even}}) {
    QPrintDialog dialog(&printer);
    QComboBox* pageSet = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
    ASSERT_NE(pageSet, nullptr);
    ASSERT_EQ(pageSet->count(), 3);
    pageSet->setCurrentIndex(index);
    dialog.accept();
    EXPECT_EQ(reports::OptionsOf(printer).pageSet, set) << index;
    EXPECT_EQ(pageSetOf().toStdString(), "(none)") << index;
  }
}

}  // namespace

namespace {

// A report of 7 pages through the real print dialog, its widgets set as a
// user sets them ("Seiten von ... bis ...", "Ungerade Seiten" or "Gerade
// Seiten" in its options, copies, "Sortieren", "Umgekehrt"): the pages the
// jobs carry are the odd or even pages of the document's own numbers within
// the range, whatever the range's first page. The dialog stores the page set
// counted from that first page, the other set for a range that starts on an
// even page.
TEST(QueueChoices, OddOrEvenPagesAreTheDocumentsOwnWhereverTheRangeStarts) {
  testsupport::LocalCups cups;
  const QString why = cups.Start();
  if (!why.isEmpty()) GTEST_SKIP() << "no local CUPS scheduler for this test: " << why.toStdString();
  ASSERT_EQ(cups.SetUpQueues(), QString());
  enum { All, Odd, Even };  // the page set combo's entries, in its order
  const struct {
    const char* what;
    int from, to;  // 0 and 0: "Alles drucken"
    int set;
    bool reverse;
    int copies;
    bool collate;
    std::vector<int> printed;  // every job's pages in turn
  } cases[] = {
      // A range that starts on an even page.
      {"2 to 5, odd", 2, 5, Odd, false, 1, true, {3, 5}},
      {"2 to 5, even", 2, 5, Even, false, 1, true, {2, 4}},
      {"2 to 5, odd, the last first, 3 copies", 2, 5, Odd, true, 3, true, {5, 3, 5, 3, 5, 3}},
      {"2 to 5, odd, 2 copies not collated", 2, 5, Odd, false, 2, false, {3, 3, 5, 5}},
      {"2 to 5, even, the last first, 2 copies not collated", 2, 5, Even, true, 2, false, {4, 4, 2, 2}},
      {"2 to 2, even", 2, 2, Even, false, 1, true, {2}},
      {"6 to 6, odd: none", 6, 6, Odd, false, 1, true, {}},
      // A range that starts on an odd page, every page, every set.
      {"3 to 6, odd", 3, 6, Odd, false, 1, true, {3, 5}},
      {"3 to 6, even, the last first, 3 copies", 3, 6, Even, true, 3, true, {6, 4, 6, 4, 6, 4}},
      {"1 to 7, even, 2 copies not collated", 1, 7, Even, false, 2, false, {2, 2, 4, 4, 6, 6}},
      {"2 to 5, all", 2, 5, All, false, 1, true, {2, 3, 4, 5}},
      {"every page, odd", 0, 0, Odd, false, 1, true, {1, 3, 5, 7}},
      {"every page, even, the last first", 0, 0, Even, true, 1, true, {6, 4, 2}},
      {"every page, all, 2 copies not collated", 0, 0, All, false, 2, false, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QStringLiteral("holding"));
    // As the reports' dialog is set up.
    QPrintDialog dialog(&printer);
    dialog.setMinMax(1, 7);
    auto* range = dialog.findChild<QAbstractButton*>(c.from ? QStringLiteral("printRange") : QStringLiteral("printAll"));
    auto* from = dialog.findChild<QSpinBox*>(QStringLiteral("from"));
    auto* to = dialog.findChild<QSpinBox*>(QStringLiteral("to"));
    auto* pageSet = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
    auto* reverse = dialog.findChild<QAbstractButton*>(QStringLiteral("reverse"));
    auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
    auto* collate = dialog.findChild<QAbstractButton*>(QStringLiteral("collate"));
    ASSERT_TRUE(range && from && to && pageSet && reverse && copies && collate);
    ASSERT_EQ(pageSet->count(), 3);
    range->setChecked(true);
    if (c.from) {
      from->setValue(c.from);
      to->setValue(c.to);
    }
    pageSet->setCurrentIndex(c.set);
    reverse->setChecked(c.reverse);
    copies->setValue(c.copies);
    collate->setChecked(c.collate);
    dialog.accept();

    const auto jobs = reports::PlanJobs(7, printer.copyCount(), reports::OptionsOf(printer));
    std::vector<int> printed;
    for (const auto& job : jobs) printed.insert(printed.end(), job.begin(), job.end());
    EXPECT_EQ(printed, c.printed);
    // Each collated copy is a job of its own.
    if (!c.printed.empty()) EXPECT_EQ(jobs.size(), c.collate ? size_t(c.copies) : 1u);
    // The queue is told no page set to apply to the jobs' pages again.
    for (const auto& [name, value] : reports::QueueOptionsOf(printer)) EXPECT_NE(name, "page-set") << value.toStdString();
  }
}

}  // namespace

namespace {

// Into a PDF file the program itself picks the pages: the dialog offers no
// page set there ("Seiten-Satz" is disabled once "Print to File (PDF)" is
// chosen) and stores none, so a range prints every page of it.
TEST(QueueChoices, IntoAPdfFileTheDialogOffersNoPageSetAndTheRangeIsWhole) {
  testsupport::LocalCups cups;
  const QString why = cups.Start();
  if (!why.isEmpty()) GTEST_SKIP() << "no local CUPS scheduler for this test: " << why.toStdString();
  ASSERT_EQ(cups.SetUpQueues(), QString());
  const QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(QStringLiteral("holding"));
  QPrintDialog dialog(&printer);
  dialog.setMinMax(1, 7);
  // The dialog offers the file among its printers once it is shown.
  dialog.show();
  QCoreApplication::processEvents();
  auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
  auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
  auto* pageSet = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
  ASSERT_TRUE(printers && file && pageSet);
  const int pdf = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
  ASSERT_GE(pdf, 0);
  printers->setCurrentIndex(pdf);
  file->setText(folder.filePath(QStringLiteral("Rapport.pdf")));
  EXPECT_FALSE(pageSet->isEnabled());
  dialog.findChild<QAbstractButton*>(QStringLiteral("printRange"))->setChecked(true);
  dialog.findChild<QSpinBox*>(QStringLiteral("from"))->setValue(2);
  dialog.findChild<QSpinBox*>(QStringLiteral("to"))->setValue(5);
  dialog.accept();
  ASSERT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
  const reports::JobOptions options = reports::OptionsOf(printer);
  EXPECT_TRUE(options.toFile);
  EXPECT_EQ(reports::PlanJobs(7, 1, options), (std::vector<std::vector<int>>{{2, 3, 4, 5}}));
}

}  // namespace

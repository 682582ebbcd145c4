// The queue's own choices of the print dialog reach the job's options: the
// dialog keeps them with the printer's engine under a key of Qt's own, which
// a Qt release could move.
#include "app/reports/PrintTarget.h"
#include "common/LocalCups.h"

#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>

#include <gtest/gtest.h>

#include <utility>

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

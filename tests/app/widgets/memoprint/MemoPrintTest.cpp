// Printing a memo's text: the copies, pages and collation chosen in the dialog
// arrive in one PDF file as chosen, a single copy looks as the text document's
// own printing would make it, and a job the print system refuses or cannot
// take ends with the print-failed box.
#include "app/widgets/MemoPrint.h"
#include "app/reports/PrintTarget.h"
#include "common/FakePrintSystem.h"
#include "common/LocalCups.h"
#include "platform/MessageService.h"

#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

using testsupport::FakePrintSystem;
using testsupport::kPrintFailed;
using testsupport::PrintSystemAnswer;
using testsupport::printSystemAnswers;

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) return QStringLiteral("<%1 did not end>").arg(program);
  return QString::fromUtf8(p.readAllStandardOutput());
}

class MemoPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    oldAsk = memoprint::AskPrinter();
    oldService = memoprint::PrintService();
    system = std::make_shared<FakePrintSystem>();
    memoprint::PrintService() = system;
    // Two pages and a bit: "Zeile 001" opens the first page, the last line
    // ends the last.
    QStringList lines;
    for (int i = 1; i <= kLines; ++i) lines << QStringLiteral("Zeile %1").arg(i, 3, 10, QLatin1Char('0'));
    memo.setPlainText(lines.join(QLatin1Char('\n')));
  }
  void TearDown() override {
    memoprint::AskPrinter() = oldAsk;
    memoprint::PrintService() = oldService;
  }
  // The dialog's answer: a PDF file with these choices.
  void answer(const QString& pdf, int copies, bool collate, int from = 0, int to = 0) {
    memoprint::AskPrinter() = [=](QWidget*, QPrinter& printer, bool) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      printer.setCopyCount(copies);
      printer.setCollateCopies(collate);
      if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
      }
      return true;
    };
  }
  QStringList errorBoxes() const {
    QStringList out;
    for (const auto& b : messages.boxes())
      if (b.kind == platform::MessageKind::Error) out << b.text;
    return out;
  }
  // The memo page each page of the file shows, from its first line.
  QStringList pagesOf(const QString& pdf) {
    QStringList out;
    const QStringList pages = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(QLatin1Char('\f'));
    static const QRegularExpression first(QStringLiteral("Zeile (\\d+)"));
    for (const QString& page : pages) {
      const auto m = first.match(page);
      if (m.hasMatch()) out << m.captured(1);
    }
    return out;
  }
  static int pdfPages(const QString& pdf) {
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }

  static constexpr int kLines = 150;
  platform::ScopedMessageRecorder messages;
  QTemporaryDir tmp;
  QPlainTextEdit memo;
  std::shared_ptr<FakePrintSystem> system;
  memoprint::AskFn oldAsk;
  std::shared_ptr<reports::PrintSystem> oldService;
};

TEST_F(MemoPrint, CopiesPagesAndCollationArriveInOneFile) {
  // The first line of each page of the memo on its own.
  const QString single = tmp.path() + QStringLiteral("/single.pdf");
  answer(single, 1, true);
  ASSERT_TRUE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI")));
  const QStringList memoPages = pagesOf(single);
  ASSERT_GE(memoPages.size(), 2) << "the memo should fill more than one page";
  ASSERT_EQ(memoPages.first(), QStringLiteral("001"));
  const QString p1 = memoPages[0], p2 = memoPages[1];

  struct Case {
    const char* what;
    int copies;
    bool collate;
    int from, to;
    QStringList pages;
  } const cases[] = {
      {"three collated copies", 3, true, 0, 0, memoPages + memoPages + memoPages},
      {"pages 2 to 2, twice", 2, true, 2, 2, {p2, p2}},
      {"pages 1 to 2, not collated", 2, false, 1, 2, {p1, p1, p2, p2}},
      {"from page 2 to past the end", 1, true, 2, 99, memoPages.mid(1)},
  };
  int i = 0;
  for (const Case& c : cases) {
    const QString pdf = tmp.path() + QStringLiteral("/memo%1.pdf").arg(++i);
    answer(pdf, c.copies, c.collate, c.from, c.to);
    system->calls.clear();
    EXPECT_TRUE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"))) << c.what;
    EXPECT_EQ(pagesOf(pdf), c.pages) << c.what;
    EXPECT_EQ(pdfPages(pdf), int(c.pages.size())) << c.what;
    // One job for the file, asked about before and after.
    EXPECT_EQ(system->calls, (QStringList{"ready CLI", "taken CLI"})) << c.what;
  }
  EXPECT_TRUE(errorBoxes().isEmpty()) << errorBoxes().join(QLatin1Char(',')).toStdString();
}

TEST_F(MemoPrint, ASingleCopyLooksAsTheTextDocumentPrintsIt) {
  // The text document's own printing of the same text with the same margins,
  // word by word with positions.
  const QString own = tmp.path() + QStringLiteral("/own.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(own);
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Courier New"), 8));
    doc.setPlainText(memo.toPlainText());
    doc.print(&printer);
  }
  const QString ours = tmp.path() + QStringLiteral("/ours.pdf");
  answer(ours, 1, true);
  memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"));
  auto words = [](const QString& pdf) {
    QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    return text.mid(text.indexOf(QStringLiteral("<body>")));
  };
  const QString expected = words(own);
  ASSERT_TRUE(expected.contains(QStringLiteral("Zeile"))) << expected.left(500).toStdString();
  EXPECT_EQ(words(ours), expected);
}

TEST_F(MemoPrint, AJobThePrintSystemRefusesShowsThePrintFailedBox) {
  int i = 0;
  for (const PrintSystemAnswer& c : printSystemAnswers(QStringLiteral("CLI"))) {
    answer(tmp.path() + QStringLiteral("/job%1.pdf").arg(++i), 2, true);
    system->answer(c);
    system->calls.clear();
    messages.clear();
    EXPECT_TRUE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"))) << c.what;
    EXPECT_EQ(system->calls, c.calls) << c.what;
    EXPECT_EQ(errorBoxes(), c.failed() ? QStringList{kPrintFailed} : QStringList()) << c.what;
  }
  // A file that cannot be written is a failed print too.
  answer(tmp.path() + QStringLiteral("/no/such/folder/memo.pdf"), 1, true);
  system->ready = system->taken = true;
  messages.clear();
  memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"));
  EXPECT_EQ(errorBoxes(), QStringList{kPrintFailed});
}

TEST_F(MemoPrint, ACancelledDialogPrintsNothingAndSaysNothing) {
  memoprint::AskPrinter() = [](QWidget*, QPrinter&, bool) { return false; };
  EXPECT_FALSE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI")));
  EXPECT_TRUE(system->calls.isEmpty());
  EXPECT_TRUE(messages.boxes().empty());
}

// Through a CUPS scheduler of the test's own: a queue that refuses jobs and
// one that holds what it takes (a stopped queue prints nothing anywhere).
class MemoPrintThroughCups : public MemoPrint {
 protected:
  void SetUp() override {
    MemoPrint::SetUp();
    memoprint::PrintService() = nullptr;  // the system's own
    const QString why = cups.Start();
    if (!why.isEmpty()) GTEST_SKIP() << "no local CUPS scheduler for this test: " << why.toStdString();
    const QString failed = cups.SetUpQueues();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  }
  void TearDown() override {
    cups.Stop();
    MemoPrint::TearDown();
  }
  // The dialog's answer: the queue with these copies; `before` runs once the
  // dialog is answered.
  void answerQueue(const char* queue, int copies, std::function<void()> before = {}) {
    memoprint::AskPrinter() = [=](QWidget*, QPrinter& printer, bool) {
      printer.setPrinterName(QString::fromLatin1(queue));
      EXPECT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
      printer.setCopyCount(copies);
      if (before) before();
      return true;
    };
  }

  testsupport::LocalCups cups;
};

TEST_F(MemoPrintThroughCups, APrinterGetsEachCopyAsAJobOfItsOwn) {
  answerQueue("holding", 2);
  EXPECT_TRUE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI")));
  EXPECT_TRUE(errorBoxes().isEmpty()) << errorBoxes().join(QLatin1Char(',')).toStdString() << cups.log().toStdString();
  EXPECT_EQ(cups.JobsOn("holding"), (QStringList{QStringLiteral("CLI"), QStringLiteral("CLI")}));
}

TEST_F(MemoPrintThroughCups, ARefusedOrUnreachableQueueShowsThePrintFailedBox) {
  answerQueue("refusing", 1);
  memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"));
  EXPECT_EQ(errorBoxes(), QStringList{kPrintFailed});
  EXPECT_TRUE(cups.JobsOn("refusing").isEmpty());

  // The server goes away while the dialog is open.
  messages.clear();
  answerQueue("holding", 1, [this] { cups.Stop(); });
  memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"));
  EXPECT_EQ(errorBoxes(), QStringList{kPrintFailed});
}

}  // namespace

// Printing a memo's text: the copies, pages, order and collation chosen in the
// dialog arrive in one PDF file as chosen, a range past the last page says so,
// the text keeps 20 mm from the paper's edges, and a job the print system
// refuses or cannot take ends with the print-failed box.
#include "app/widgets/MemoPrint.h"
#include "app/reports/PrintTarget.h"
#include "common/FakePrintSystem.h"
#include "common/FileSizeLimit.h"
#include "common/TempDir.h"
#include "common/LocalCups.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
  void answer(const QString& pdf, int copies, bool collate, int from = 0, int to = 0, bool reverse = false) {
    memoprint::AskPrinter() = [=](QWidget*, QPrinter& printer, bool) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      printer.setPageSize(QPageSize(QPageSize::A4));
      printer.setCopyCount(copies);
      printer.setCollateCopies(collate);
      printer.setPageOrder(reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
      if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
      }
      return true;
    };
  }
  QStringList boxes(platform::MessageKind kind = platform::MessageKind::Error) const {
    QStringList out;
    for (const auto& b : messages.boxes())
      if (b.kind == kind) out << b.text;
    return out;
  }
  QStringList errorBoxes() const { return boxes(); }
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

TEST_F(MemoPrint, CopiesPagesOrderAndCollationArriveInOneFile) {
  // The first line of each page of the memo on its own.
  const QString single = tmp.path() + QStringLiteral("/single.pdf");
  answer(single, 1, true);
  ASSERT_TRUE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI")));
  const QStringList memoPages = pagesOf(single);
  ASSERT_GE(memoPages.size(), 2) << "the memo should fill more than one page";
  ASSERT_EQ(memoPages.first(), QStringLiteral("001"));
  const QString p1 = memoPages[0], p2 = memoPages[1];
  QStringList backwards = memoPages;
  std::reverse(backwards.begin(), backwards.end());

  struct Case {
    const char* what;
    int copies;
    bool collate;
    int from, to;
    bool reverse;
    QStringList pages;
  } const cases[] = {
      {"three collated copies", 3, true, 0, 0, false, memoPages + memoPages + memoPages},
      {"pages 2 to 2, twice", 2, true, 2, 2, false, {p2, p2}},
      {"pages 1 to 2, not collated", 2, false, 1, 2, false, {p1, p1, p2, p2}},
      {"from page 2 to past the end", 1, true, 2, 99, false, memoPages.mid(1)},
      {"the last page first, twice", 2, true, 0, 0, true, backwards + backwards},
      {"pages 1 to 2 backwards, not collated", 2, false, 1, 2, true, {p2, p2, p1, p1}},
  };
  int i = 0;
  for (const Case& c : cases) {
    const QString pdf = tmp.path() + QStringLiteral("/memo%1.pdf").arg(++i);
    answer(pdf, c.copies, c.collate, c.from, c.to, c.reverse);
    system->calls.clear();
    EXPECT_TRUE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"))) << c.what;
    EXPECT_EQ(pagesOf(pdf), c.pages) << c.what;
    EXPECT_EQ(pdfPages(pdf), int(c.pages.size())) << c.what;
    // One job for the file, asked about before and after.
    EXPECT_EQ(system->calls, (QStringList{"ready CLI", "taken CLI"})) << c.what;
  }
  EXPECT_TRUE(messages.boxes().empty()) << errorBoxes().join(QLatin1Char(',')).toStdString();
}

TEST_F(MemoPrint, ARangePastTheLastPageSaysThatNothingWasPrinted) {
  struct Case {
    const char* what;
    bool selection;
    int from, to;
    QString box;
  } const cases[] = {
      {"pages 5 to 5 of the text", false, 5, 5, QStringLiteral("Die Seite 5 gibt es nicht. Es wurde nichts gedruckt.")},
      {"pages 2 to 3 of a selection of one page", true, 2, 3,
       QStringLiteral("Die Seiten 2 bis 3 gibt es nicht. Es wurde nichts gedruckt.")},
  };
  int i = 0;
  for (const Case& c : cases) {
    QTextCursor cursor(memo.document());
    if (c.selection) cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 3);
    memo.setTextCursor(cursor);
    const QString pdf = tmp.path() + QStringLiteral("/past%1.pdf").arg(++i);
    answer(pdf, 2, true, c.from, c.to);
    messages.clear();
    system->calls.clear();
    EXPECT_TRUE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"))) << c.what;
    EXPECT_EQ(boxes(platform::MessageKind::Warning), QStringList{c.box}) << c.what;
    EXPECT_TRUE(errorBoxes().isEmpty()) << c.what;
    EXPECT_TRUE(system->calls.isEmpty()) << c.what;
    EXPECT_FALSE(QFile::exists(pdf)) << c.what;
  }
}

TEST_F(MemoPrint, TheTextStandsTwentyMillimetresFromTheEdgesOfThePaper) {
  // Lines as wide as the print head's nozzle report (96 characters): on A4
  // each stays one line, and the text keeps 20 mm from every edge.
  QStringList lines;
  for (int i = 1; i <= kLines; ++i)
    lines << QStringLiteral("Zeile %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(81, QLatin1Char('x')) +
                 QStringLiteral(" Ende");
  ASSERT_EQ(lines[0].size(), 96);
  memo.setPlainText(lines.join(QLatin1Char('\n')));
  const QString pdf = tmp.path() + QStringLiteral("/wide.pdf");
  answer(pdf, 1, true);
  ASSERT_TRUE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI")));

  // Every word with its box in points, page by page.
  const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
  static const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
  const auto size = page.match(boxes);
  ASSERT_TRUE(size.hasMatch()) << boxes.left(400).toStdString();
  const double width = size.captured(1).toDouble(), height = size.captured(2).toDouble();
  EXPECT_NEAR(width, 595.3, 1) << "A4";
  const double margin = 20 / 25.4 * 72;
  double left = width, right = 0, top = height, bottom = 0;
  int firsts = 0, lasts = 0;
  QStringList tops;
  for (auto it = word.globalMatch(boxes); it.hasNext();) {
    const auto w = it.next();
    const double x0 = w.captured(1).toDouble(), y0 = w.captured(2).toDouble();
    const double x1 = w.captured(3).toDouble(), y1 = w.captured(4).toDouble();
    const QString text = w.captured(5);
    if (!text.startsWith(QStringLiteral("Zeile")) && text != QStringLiteral("Ende") && !text.startsWith(QLatin1Char('x')) &&
        !QRegularExpression(QStringLiteral("^\\d+$")).match(text).hasMatch())
      ADD_FAILURE() << "unexpected word " << text.toStdString();
    // Page numbers stand below the text.
    if (QRegularExpression(QStringLiteral("^\\d$")).match(text).hasMatch()) {
      EXPECT_GT(y0, height - margin - 1) << "page number " << text.toStdString();
      EXPECT_LT(y1, height) << "page number " << text.toStdString();
      continue;
    }
    if (text == QStringLiteral("Zeile")) {
      ++firsts;
      left = std::min(left, x0);
      top = std::min(top, y0);
    }
    if (text == QStringLiteral("Ende")) ++lasts;
    right = std::max(right, x1);
    bottom = std::max(bottom, y1);
  }
  EXPECT_EQ(firsts, kLines);
  EXPECT_EQ(lasts, kLines);
  EXPECT_NEAR(left, margin, 1.5);
  EXPECT_NEAR(top, margin, 3);
  EXPECT_LE(right, width - margin);
  EXPECT_LE(bottom, height - margin);
  // A page holds what 257 mm of 8-point lines hold: 150 lines on two pages,
  // not on five as half-wide pages broke them.
  EXPECT_EQ(pdfPages(pdf), 2);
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

// A file that cannot be written whole (a full disk; here a file-size limit)
// is a failed print: the older file stays as it was, and nothing is left
// beside it. Once the disk takes it, the print replaces the older file.
TEST_F(MemoPrint, AFileThatCannotBeWrittenWholeIsAFailedPrintAndKeepsTheOlderFile) {
  const QString pdf = tmp.path() + QStringLiteral("/memo.pdf");
  answer(pdf, 1, true);
  ASSERT_TRUE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI")));
  const QByteArray older = testsupport::readFile(pdf);
  const int olderPages = pdfPages(pdf);
  ASSERT_GT(older.size(), 2000);
  for (const rlim_t limit : {rlim_t(0), rlim_t(1000), rlim_t(older.size() - 10)}) {
    SCOPED_TRACE(testing::Message() << "limit " << limit);
    answer(pdf, 2, true);
    messages.clear();
    {
      testsupport::ScopedFileSizeLimit full(limit);
      ASSERT_TRUE(full.active());
      memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"));
    }
    EXPECT_EQ(errorBoxes(), QStringList{kPrintFailed});
    EXPECT_EQ(testsupport::readFile(pdf), older);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("memo.pdf")});
  }
  messages.clear();
  memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"));
  EXPECT_TRUE(errorBoxes().isEmpty());
  EXPECT_EQ(pdfPages(pdf), 2 * olderPages);
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("memo.pdf")});
}

TEST_F(MemoPrint, AJobWithoutATitleIsNamedAfterTheWindowOfItsText) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("Druckkopf [1]"));
  auto* report = new QPlainTextEdit(QStringLiteral("Duese 01 OK"), &window);
  answer(tmp.path() + QStringLiteral("/untitled.pdf"), 1, true);
  EXPECT_TRUE(memoprint::PrintMemo(report, report, QString()));
  EXPECT_EQ(system->calls, (QStringList{"ready Druckkopf [1]", "taken Druckkopf [1]"}));
}

TEST_F(MemoPrint, ACancelledDialogPrintsNothingAndSaysNothing) {
  memoprint::AskPrinter() = [](QWidget*, QPrinter&, bool) { return false; };
  EXPECT_FALSE(memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI")));
  EXPECT_TRUE(system->calls.isEmpty());
  EXPECT_TRUE(messages.boxes().empty());
}

// The session's end, served while the pages are drawn: the end comes from the
// event loop (a signal's pipe, the session manager's link) a few pages into
// the job. The end is for good, so the case runs in a child.
class EndDuringThePrint : public FakePrintSystem {
 public:
  bool Ready(const reports::HandOver& job) override {
    // Pages that nothing between them lets run end only after the last.
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
      if (++ticks < 3) return;
      platform::EndMessageBoxes();
      timer->deleteLater();
    });
    timer->start(0);
    return FakePrintSystem::Ready(job);
  }
  int ticks = 0;
};

using MemoPrintDeathTest = MemoPrint;

TEST_F(MemoPrintDeathTest, ASessionEndDuringThePrintDropsTheJobAndKeepsTheOlderFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const QByteArray older("%PDF-1.4\n% the user's older file\n%%EOF\n");
        const QString pdf = tmp.path() + QStringLiteral("/memo.pdf");
        testsupport::writeFile(pdf, older);
        auto end = std::make_shared<EndDuringThePrint>();
        memoprint::PrintService() = end;
        // Some 60 pages, one job.
        answer(pdf, 20, true);
        QStringList wrong;
        if (!memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"))) wrong << "the dialog's answer was lost";
        if (!platform::MessageBoxesEnded()) wrong << "the end never came";
        if (end->calls != QStringList{"ready CLI"}) wrong << "asked: " + end->calls.join(QLatin1Char(','));
        if (testsupport::readFile(pdf) != older) wrong << "the older file changed";
        const QStringList left = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden);
        if (left != QStringList{QStringLiteral("memo.pdf")}) wrong << "files: " + left.join(QLatin1Char(','));
        // Nothing said; a box after the end would go to stderr.
        for (const auto& b : messages.boxes()) wrong << "a box: " + b.text;
        // Once the end has begun, a print opens no job.
        end->calls.clear();
        memoprint::PrintMemo(nullptr, &memo, QStringLiteral("CLI"));
        if (!end->calls.isEmpty()) wrong << "after the end: " + end->calls.join(QLatin1Char(','));
        for (const QString& w : wrong) std::fprintf(stderr, "%s\n", qPrintable(w));
        std::fflush(nullptr);
        std::_Exit(wrong.isEmpty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr(kPrintFailed.toStdString())));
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

// The group download and the read-back on the ordinary printer
// (common/OrdinaryPrinterJobs.h), with the exact commands and connections of
// each.
#include "ReadBackFixture.h"
#include "common/OrdinaryPrinterJobs.h"

namespace {

std::vector<testsupport::OrdinaryJob> transferRows() {
  std::vector<testsupport::OrdinaryJob> rows;
  for (const char* job : {"download", "read-back"})
    for (const auto& row : testsupport::ordinaryRows(job)) rows.push_back(row);
  return rows;
}

class OrdinaryTransfers : public readbacktest::ReadBackTest,
                          public ::testing::WithParamInterface<testsupport::OrdinaryJob> {
 protected:
  void SetUp() override {
    testsupport::takeConnectionsAs(sim, GetParam().kind);
    startPrinter(false);
  }
  // As a user's next job: the link closed, and the printer done with the
  // connection before.
  void closeLink() {
    t.DisconnectPrinter();
    QElapsedTimer waited;
    waited.start();
    while (sim.servingCount() > 0 && waited.elapsed() < 5000) QThread::msleep(2);
    ASSERT_EQ(sim.servingCount(), 0);
  }
};

TEST_P(OrdinaryTransfers, TheJobSendsItsCommandsOverItsConnections) {
  const testsupport::OrdinaryJob& row = GetParam();
  const QString group = writeGroup(0, {oneText, otherText});
  const bool download = std::string(row.job).rfind("download/", 0) == 0;
  freshPrinter();
  // A read-back reads what a download put in.
  if (!download) {
    ASSERT_EQ(this->download(group), "OK");
    freshPrinter();
  }
  closeLink();
  // The jobs' own time-outs: 1 s for a command, 3 s for a store.
  testsupport::makeSitePrinter(sim, row.printer, word, 1000, 3000);
  testsupport::ownReadLimit(row.printer);
  sim.clearLog();
  const int before = sim.acceptedCount();
  const QString outcome = download ? this->download(group) : readBack();
  t.DisconnectPrinter();
  QElapsedTimer waited;
  waited.start();
  while (sim.acceptedCount() - before < row.connections && waited.elapsed() < 2000) QThread::msleep(2);
  const int connections = sim.acceptedCount() - before;
  const std::string asRow = testsupport::asTableRow(log(), word, connections, outcome);
  EXPECT_EQ(log(), testsupport::withWord(row.commands, word)) << asRow;
  EXPECT_EQ(connections, row.connections) << asRow;
  EXPECT_EQ(outcome, QString::fromUtf8(row.outcome ? row.outcome : "OK")) << asRow;
}

INSTANTIATE_TEST_SUITE_P(Ordinary, OrdinaryTransfers, ::testing::ValuesIn(transferRows()),
                         testsupport::OrdinaryJobTestName());

}  // namespace

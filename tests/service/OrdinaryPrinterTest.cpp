// The service engine's jobs on the ordinary printer (common/OrdinaryPrinterJobs.h):
// each setting's OK, the backup and the restore, with the exact commands and
// connections of each.
#include "common/OrdinaryPrinterJobs.h"
#include "common/ServiceFixture.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <map>
#include <string>

namespace {

struct EngineJob {
  int code;
  std::function<void(service::ServiceUiStore&)> setup;
};

const std::map<std::string, EngineJob>& engineJobs() {
  static const std::map<std::string, EngineJob> jobs = {
      {"setting/trigger", {60, [](auto& u) { u.SetItemIndex("FormServiceEinlauf.ComboBox_Modus", 7); }}},
      {"setting/machine",
       {90,
        [](auto& u) {
          u.SetItemIndex("FormServiceGeraet.ComboBox_Typ", 9);
          u.SetItemIndex("FormServiceGeraet.ComboBox_DruckkopfAnzahl", 2);
        }}},
      {"setting/start-up", {91, [](auto& u) { u.SetItemIndex("FormServiceAufstarten.ComboBox_Modus", 1); }}},
      {"setting/assignment", {92, [](auto& u) { u.SetItemIndex("FormServiceZuordnung.ComboBox_Modus", 1); }}},
      {"setting/control panel", {70, [](auto& u) { u.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 2); }}},
      {"setting/operator menu", {70001, [](auto& u) { u.SetNumber("FormServiceBedienung.ChosenMode", 8); }}},
      {"setting/nozzle selection",
       {70002, [](auto& u) { u.SetItemIndex("FormServiceDuesenwahl.ComboBox_Modus", 1); }}},
      {"setting/time",
       {40,
        [](auto& u) {
          u.SetInputText("FormServiceZeit.Edit_Stunden", "8");
          u.SetInputText("FormServiceZeit.Edit_Minuten", "5");
          u.SetInputText("FormServiceZeit.Edit_Sekunden", "9");
        }}},
      {"setting/date",
       {50,
        [](auto& u) {
          u.SetInputText("FormServiceDatum.Edit_Tag", "07");
          u.SetInputText("FormServiceDatum.Edit_Monat", "03");
          u.SetInputText("FormServiceDatum.Edit_Jahr", "2009");
          u.SetInputText("FormServiceDatum.Edit_WochenTag", "Sa");
        }}},
      {"setting/communication",
       {21,
        [](auto& u) {
          const QString k = "FormServiceKommunikation.";
          u.SetChecked(k + "CheckBox_OnLAN", false);
          u.SetChecked(k + "CheckBox_OnRS232", false);
          u.SetInputText(k + "Edit_DruckerNameLAN", "EIER7");
          u.SetInputText(k + "Edit_PortLAN", " 54322 ");
        }}},
      {"setting/speed",
       {100,
        [](auto& u) {
          u.SetItemIndex("FormServiceGeschwindigkeit.ComboBox_Taktquelle", 0);
          u.SetInputText("FormServiceGeschwindigkeit.Edit_DruckgeschwindigkeitSoll", "420");
        }}},
      {"setting/interface",
       {60001,
        [](auto& u) {
          u.SetItemIndex("FormServiceInterface.ComboBox_Modus", 2);
          for (int i = 0; i < 16; ++i)
            u.SetInputText(QStringLiteral("FormServiceInterface.Edit_Code%1").arg(i), QString::number(i * 50));
        }}},
      {"backup/both files", {93, {}}},
      {"restore/both files", {94, {}}},
  };
  return jobs;
}

std::vector<testsupport::OrdinaryJob> engineRows() {
  std::vector<testsupport::OrdinaryJob> rows;
  for (const char* job : {"setting", "backup", "restore"})
    for (const auto& row : testsupport::ordinaryRows(job)) rows.push_back(row);
  return rows;
}

class OrdinaryEngineJobs : public ServiceFixture, public ::testing::WithParamInterface<testsupport::OrdinaryJob> {
 protected:
  void SetUp() override {
    testsupport::takeConnectionsAs(sim, GetParam().kind);
    startPrinter(Line::Tcp);
    QDir().mkpath(t.TmpFolder());
    const QString target = root.path() + "/SERVICE/KONFIG_1.zsys5";
    QDir().mkpath(root.path() + "/SERVICE");
    ui.SetInputText("Label_Backup.Hint", target);
    ui.SetInputText("Label_Restore.Hint", target);
    sim.setFile("SYSTEM\\KONFIG.SYS", "[KONFIG]\r\nKOPF=2\r\n");
    sim.setFile("SYSTEM\\ZEVU.SYS", "HOST=EIER1\r\n");
  }
  // The job as the engine runs it after its connect step, from a closed
  // link to a closed link. nextRead: then the engine's next read, as its
  // next pass makes it: a link the printer's restart dropped is connected
  // again (the engine's connect loop), then the machine is read; a pass
  // whose read got no answer is followed by another. The machine text it
  // shows.
  QString runJob(int code, bool nextRead = false) {
    connect();
    auto e = stepper();
    e->RunJob(code);
    QString machine;
    if (nextRead) {
      QElapsedTimer bound;
      bound.start();
      while (bound.elapsed() < 15000) {
        if (LinkKind.load() < 0 && t.ConnectPrinter(slot) != 1) {
          QThread::msleep(timings.connectRetryPauseMs);
          continue;
        }
        e->ReadMachine();
        if (e->MachineTypeText != "?") break;
        QThread::msleep(5);
      }
      machine = e->MachineTypeText;
    }
    e.reset();
    t.DisconnectPrinter();
    return machine;
  }
};

TEST_P(OrdinaryEngineJobs, TheJobSendsItsCommandsOverItsConnections) {
  const testsupport::OrdinaryJob& row = GetParam();
  const EngineJob& job = engineJobs().at(row.job);
  if (job.setup) job.setup(ui);
  // A restore restores what a backup of the same printer took.
  if (job.code == 94) runJob(93);
  state.edit([](auto& v) { v.state = 60; });
  // As a user's next job: the printer is done with the connection before.
  ASSERT_TRUE(pumpUntil([&] { return sim.servingCount() == 0; }, 5000));
  testsupport::makeSitePrinter(sim, row.printer, word, timings.exchangeMs, timings.storeMs, &pages);
  testsupport::ownReadLimit(row.printer);
  sim.clearLog();
  messages.clear();
  const int before = sim.acceptedCount();
  const int resets = pages.get().resets;
  const bool nextRead = row.printer.restartSilenceMs > 0 || row.printer.restartAnswered;
  const QString machine = runJob(job.code, nextRead);
  const QList<QByteArray> want = testsupport::withWord(row.commands, word);
  // A connection the link opened is accepted by the printer soon after.
  pumpUntil([&] { return sim.acceptedCount() - before >= row.connections; }, 2000);
  const int connections = sim.acceptedCount() - before;
  // The boxes the technician got, and the machine the next read shows.
  QString outcome = boxTexts().join(" | ");
  if (nextRead) outcome += " ; next read: " + machine;
  const std::string asRow = testsupport::asTableRow(log(), word, connections, outcome);
  EXPECT_EQ(log(), want) << asRow;
  EXPECT_EQ(connections, row.connections) << asRow;
  EXPECT_EQ(outcome, QString::fromUtf8(row.outcome ? row.outcome : "")) << asRow;
  // Each restart the printer took restarted it, and it came back at state
  // 60 (a printer that answers a restart does so after its answer).
  const qsizetype restarts = want.count("RESET 0");
  pumpUntil([&] { return pages.get().resets - resets >= restarts && (!restarts || state.get().state == 60); }, 2000);
  EXPECT_EQ(pages.get().resets - resets, restarts) << asRow;
  if (restarts > 0) EXPECT_EQ(state.get().state, 60) << asRow;
}

INSTANTIATE_TEST_SUITE_P(Ordinary, OrdinaryEngineJobs, ::testing::ValuesIn(engineRows()),
                         testsupport::OrdinaryJobTestName());

}  // namespace

#pragma once
// The ordinary printer: the population a printer site meets, served at once
// (AtOnce) or refusing a second connection (RefusesSecond): one that answers
// every command in time, and beside it one whose every answer comes late
// within its time-out, one that loses one reply in a job, one whose file
// store is slow to start a file, one that is silent for a while when it
// restarts, and one with the field's firmware (PrinterSim.h, Firmware). For
// every job the tests drive through the link, the commands the printer gets
// and the connections it accepts, exactly, and what the job shows at its
// end. A guard meant for a printer that misbehaves must leave these as they
// are; a change to an ordinary road shows here.
//
// One table; each test program drives the jobs its harness reaches and
// runs the rows of those jobs (ordinaryRows).
#include "PrinterSim.h"
#include "SimServiceCommands.h"
#include "common/PrinterConnectionKinds.h"
#include "printers/UnitServiceEthernet.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// What a printer of the population does besides answering in time. The
// times that depend on the job are given as parts of its own time-out T
// (the one its harness gives an ordinary command).
struct SitePrinter {
  // Every answer late but within its time-out: 0.6 T to 0.7 T (the link's
  // own read limit, see ownReadLimit).
  bool lateReplies = false;
  // The reply to this command line is lost ("%W": the service word), the
  // first time the job sends it.
  QByteArray lostReply;
  // A file store that starts a file this late (ms): the size frame of
  // "UPLOADB" and the answer to a "DOWNLOADB" header. The link reads with
  // its own read limit (30 s) then.
  int fileStartMs = 0;
  // After "RESET 0" the printer is silent this long (ms): it takes no
  // connection (calls left unanswered) and answers nothing. The service
  // engine's next read follows the job, as on the service page: the row
  // counts it.
  int restartSilenceMs = 0;
  // The field's firmware (Firmware::OneCommandAtATime).
  bool fieldFirmware = false;
  // "RESET 0" answered, the connection kept (the ordinary printer ends the
  // connection as it restarts, and never answers): an answer to it lost
  // leaves the connection owing it. The service engine's next read follows
  // the job, as after a silent restart.
  bool restartAnswered = false;
  // "KONFIG/M 0" answered this many of its time-outs after it was sent
  // (beyond 1: after the PC gave up on it); 0: in time.
  double storeLate = 0;
};

inline std::string sitePrinterName(const SitePrinter& p) {
  std::string name;
  if (p.lateReplies) name += "LateReplies";
  if (!p.lostReply.isEmpty()) name += "LostReply";
  if (p.restartAnswered) name += "RestartAnswered";
  if (p.fileStartMs > 0) name += "FileStart" + std::to_string(p.fileStartMs) + "ms";
  if (p.restartSilenceMs > 0) name += "SilentRestart";
  if (p.fieldFirmware) name += "FieldFirmware";
  if (p.storeLate > 0) name += "LateStore";
  return name;
}

// Makes a simulated printer the site's printer, for the job that follows
// (a job run before it to make the printer ready meets the ordinary one);
// t is the time-out T of the job's ordinary commands, storeT that of its
// store; pages: the printer's settings pages, for a printer that answers
// its restart.
inline void makeSitePrinter(printersim::PrinterSim& sim, const SitePrinter& p, const QByteArray& word, int t,
                            int storeT, printersim::SimServiceCommands* pages = nullptr) {
  if (p.lateReplies) sim.setReplyDelay(t * 6 / 10, t * 7 / 10);
  if (!p.lostReply.isEmpty()) sim.loseReplyTo(QByteArray(p.lostReply).replace("%W", word));
  sim.setFileStartDelay(p.fileStartMs);
  if (p.restartSilenceMs > 0) sim.setRestartSilence(p.restartSilenceMs, printersim::Away::LeavesUnanswered);
  if (p.fieldFirmware) sim.setFirmware(printersim::Firmware::OneCommandAtATime);
  if (p.restartAnswered && pages) pages->edit([](auto& v) { v.resetCutsLine = false; });
  if (p.storeLate > 0)
    sim.addFault({"KONFIG/M", printersim::FaultAction::Late, 1, -1, {}, 0, static_cast<int>(p.storeLate * storeT)});
}

// The harnesses shorten the network's read limit (30 s), which also bounds
// a command's wait for its reply. A printer late in every answer, or slow
// to start a file, meets the program's own: its T is then the command's
// own time-out, and the file's start is waited for.
inline void ownReadLimit(const SitePrinter& p) {
  if (p.lateReplies || p.fileStartMs > 0) FormServiceEthernet().setDataReadTimeoutMs(30000);
}

struct OrdinaryJob {
  // "<job>/<case>"; the program that drives "<job>" runs the row.
  const char* job;
  printersim::ConnectionKind kind;
  // Every command line the printer gets, in order; "%W" stands for the
  // service word.
  QList<QByteArray> commands;
  // Connections the printer accepts from the job's start (the link closed)
  // until the job has ended and the link is closed.
  int connections;
  SitePrinter printer = {};
  // What the job shows at its end, in its driver's words (the boxes, the
  // outcome word, the row's state); nullptr: what an ordinary run shows.
  const char* outcome = nullptr;
  // Where the program's road depends on a race (say, a new connection made
  // as the printer still closes the one before): what the race is. The row
  // holds what the program gives when the race goes the printer's way.
  const char* race = nullptr;
};

// The boxes of a backup and a restore of the printer's settings that went
// through.
inline constexpr const char* kBackupDone = "Die Sicherung der Druckereinstellungen wurde erfolgreich durchgeführt.";
inline constexpr const char* kRestoreDone = "Die Druckereinstellungen wurde erfolgreich hergestellt.";

// The race behind the rows so marked: once a reply has not come, the link
// closes the connection and at once makes a new one for what follows (the
// way back's state, the poll's next command). A printer that refuses a
// second connection and has not yet seen the first one end refuses it; the
// rest is then left out (the box says the printer waits in its PC state,
// the poll's row shows it switched off). The rows hold the road when the
// printer has seen the end first, as a printer given a moment does; the
// note beside each says how the race went in five runs of d40f7f1, and a
// road it never gave was taken from it with the new connection made 50 ms
// after the close.
inline constexpr const char* kReconnectRace = "a new connection made as the printer still ends the one before";

// One reply lost in the job, at a place that puts the job's failure and its
// way back to work; one place a row, a few different ones over the table.
inline std::vector<OrdinaryJob> lostReplyRows(printersim::ConnectionKind kind,
                                              const std::function<OrdinaryJob(const char*)>& base) {
  using K = printersim::ConnectionKind;
  struct Lost {
    const char* job;
    K kind;
    QByteArray line;
    QList<QByteArray> commands;
    int connections;
    const char* outcome;
    const char* race = nullptr;
  };
  // clang-format off
  const std::vector<Lost> lost = {
      {"setting/trigger", K::AtOnce, "STATUS 0 50 %W", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      // The restart goes on a new connection, and the printer ends it without
      // an answer: it restarts, as a printer that has read the line does, or
      // it closes a new connection unread while it is still busy with the
      // store. The printer is asked for its state once it may have
      // restarted: at 60 it did, and only the setting's box opens (26b3f64
      // told the user that the printer may wait in its PC state).
      {"setting/machine", K::AtOnce, "KONFIG/M 0", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MASCHINE 1 3", "KONFIG/M 0", "RESET 0", "STATUS 0"}, 3,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/start-up", K::AtOnce, "STARTUP 1", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "STARTUP 1", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/assignment", K::AtOnce, "RELOAD", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "ZUORDNUNG 1", "KONFIG/M 0", "RELOAD", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      // The restart's answer lost (the printer restarted): the restart is
      // given, once, and the next read goes on a new connection with nothing
      // before it (9170b54's link asked the printer's state there first).
      {"setting/control panel", K::AtOnce, "RESET 0", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MMI 2", "KONFIG/M 0", "RESET 0", "MASCHINE"}, 2,
       " ; next read: 5"},
      // The closing state's answer lost: the printer, asked on a new
      // connection, shows 60, and the setting went through (26b3f64 told the
      // user that the printer may wait in its PC state).
      {"setting/operator menu", K::AtOnce, "STATUS 0 60 %W", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MMIUNIT.MENU 8", "KONFIG/M 0", "STATUS 0 60 %W", "STATUS 0"}, 2,
       ""},
      {"setting/nozzle selection", K::AtOnce, "ENABLE 0", {"ENABLE 0", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/time", K::AtOnce, "STATUS 0", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/date", K::AtOnce, "DATE 07.03.9 Sa", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "DATE 07.03.9 Sa", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/communication", K::AtOnce, "ZEVU.HOSTNAME EIER7", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "XCOM 1", "ZEVU 0", "ZEVU.HOSTNAME EIER7", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/speed", K::AtOnce, "KONFIG/M 0", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "SPEED 0 420", "KONFIG/M 0", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/interface", K::AtOnce, "AUX.PROG 7 350", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "AUX.CMD 2", "AUX.PROG 0 0", "AUX.PROG 1 50", "AUX.PROG 2 100", "AUX.PROG 3 150", "AUX.PROG 4 200", "AUX.PROG 5 250", "AUX.PROG 6 300", "AUX.PROG 7 350", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/trigger", K::RefusesSecond, "STATUS 0 50 %W", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden.",
       kReconnectRace /* at d40f7f1, 5 runs: 5 refused, 0 reached */},
      // As on AtOnce.
      {"setting/machine", K::RefusesSecond, "KONFIG/M 0", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MASCHINE 1 3", "KONFIG/M 0", "RESET 0", "STATUS 0"}, 3,
       "Einstellung konnte nicht auf den Drucker übertragen werden.",
       kReconnectRace /* at d40f7f1, 5 runs: 3 refused, 2 reached */},
      {"setting/start-up", K::RefusesSecond, "STARTUP 1", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "STARTUP 1", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden.",
       kReconnectRace /* at d40f7f1, 5 runs: 5 refused, 0 reached */},
      {"setting/assignment", K::RefusesSecond, "RELOAD", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "ZUORDNUNG 1", "KONFIG/M 0", "RELOAD", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden.",
       kReconnectRace /* at d40f7f1, 5 runs: 4 refused, 1 reached */},
      {"setting/control panel", K::RefusesSecond, "RESET 0", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MMI 2", "KONFIG/M 0", "RESET 0", "MASCHINE"}, 2,
       " ; next read: 5"},
      {"setting/operator menu", K::RefusesSecond, "STATUS 0 60 %W", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MMIUNIT.MENU 8", "KONFIG/M 0", "STATUS 0 60 %W", "STATUS 0"}, 2,
       ""},
      {"setting/nozzle selection", K::RefusesSecond, "ENABLE 0", {"ENABLE 0", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden.",
       kReconnectRace /* at d40f7f1, 5 runs: 4 refused, 1 reached */},
      {"setting/time", K::RefusesSecond, "STATUS 0", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden.",
       kReconnectRace /* at d40f7f1, 5 runs: 5 refused, 0 reached */},
      {"setting/date", K::RefusesSecond, "DATE 07.03.9 Sa", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "DATE 07.03.9 Sa", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden.",
       kReconnectRace /* at d40f7f1, 5 runs: 4 refused, 1 reached */},
      {"setting/communication", K::RefusesSecond, "ZEVU.HOSTNAME EIER7", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "XCOM 1", "ZEVU 0", "ZEVU.HOSTNAME EIER7", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden.",
       kReconnectRace /* at d40f7f1, 5 runs: 4 refused, 1 reached */},
      {"setting/speed", K::RefusesSecond, "KONFIG/M 0", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "SPEED 0 420", "KONFIG/M 0", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden.",
       kReconnectRace /* at d40f7f1, 5 runs: 5 refused, 0 reached */},
      {"setting/interface", K::RefusesSecond, "AUX.PROG 7 350", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "AUX.CMD 2", "AUX.PROG 0 0", "AUX.PROG 1 50", "AUX.PROG 2 100", "AUX.PROG 3 150", "AUX.PROG 4 200", "AUX.PROG 5 250", "AUX.PROG 6 300", "AUX.PROG 7 350", "STATUS 0 60 %W"}, 2,
       "Einstellung konnte nicht auf den Drucker übertragen werden.",
       kReconnectRace /* at d40f7f1, 5 runs: 5 refused, 0 reached */},
      {"backup/both files", K::AtOnce, "UPLOADB SYSTEM\\ZEVU.SYS 8000", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MAXDF", "UPLOADB SYSTEM\\KONFIG.SYS 8000", "UPLOADB SYSTEM\\ZEVU.SYS 8000", "STATUS 0 60 %W"}, 1,
       "Die Sicherung der Druckereinstellungen konnte nicht durchgeführt werden."},
      {"backup/both files", K::RefusesSecond, "UPLOADB SYSTEM\\ZEVU.SYS 8000", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MAXDF", "UPLOADB SYSTEM\\KONFIG.SYS 8000", "UPLOADB SYSTEM\\ZEVU.SYS 8000", "STATUS 0 60 %W"}, 1,
       "Die Sicherung der Druckereinstellungen konnte nicht durchgeführt werden."},
      {"restore/both files", K::AtOnce, "DOWNLOADB SYSTEM\\KONFIG.SYS 18 5000", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MAXDF", "DOWNLOADB SYSTEM\\KONFIG.SYS 18 5000", "STATUS 0 60 %W"}, 2,
       "Die Druckereinstellungen konnten nicht hergestellt werden."},
      {"restore/both files", K::RefusesSecond, "DOWNLOADB SYSTEM\\KONFIG.SYS 18 5000", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MAXDF", "DOWNLOADB SYSTEM\\KONFIG.SYS 18 5000", "STATUS 0 60 %W"}, 2,
       "Die Druckereinstellungen konnten nicht hergestellt werden.",
       kReconnectRace /* at d40f7f1, 5 runs: 4 refused, 1 reached */},
      {"download/two texts", K::AtOnce, "DOWNLOADB DATA0\\DT001.R56 6240 5000", {"MASCHINE", "DATE", "TIME", "STATUS 0", "ENABLE", "ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "DEL BACKUP0\\GROUP.GW5", "DEL BACKUP0\\GROUP.ZIP", "TYPE DATA0\\DT001.CRC", "DEL DATA0\\DT001.CRC", "DOWNLOADB DATA0\\DT001.PAM 85 5000", "DEL DATA0\\DT001D0.DAM", "DEL DATA0\\DT001D1.DAM", "DEL DATA0\\DT001D2.DAM", "DEL DATA0\\DT001D3.DAM", "DOWNLOADB DATA0\\DT001.R56 6240 5000", "STATUS 0 60 %W", "ENABLE 1"}, 2,
       "FEHLER"},
      {"download/two texts", K::RefusesSecond, "DOWNLOADB DATA0\\DT001.R56 6240 5000", {"MASCHINE", "DATE", "TIME", "STATUS 0", "ENABLE", "ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "DEL BACKUP0\\GROUP.GW5", "DEL BACKUP0\\GROUP.ZIP", "TYPE DATA0\\DT001.CRC", "DEL DATA0\\DT001.CRC", "DOWNLOADB DATA0\\DT001.PAM 85 5000", "DEL DATA0\\DT001D0.DAM", "DEL DATA0\\DT001D1.DAM", "DEL DATA0\\DT001D2.DAM", "DEL DATA0\\DT001D3.DAM", "DOWNLOADB DATA0\\DT001.R56 6240 5000", "STATUS 0 60 %W", "ENABLE 1"}, 2,
       "FEHLER",
       kReconnectRace /* at d40f7f1, 5 runs: 4 refused, 1 reached */},
      {"read-back/two texts", K::AtOnce, "UPLOADB BACKUP0\\DT001.ZIP 8000", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "UPLOADB BACKUP0\\GROUP.ZIP 8000", "UPLOADB BACKUP0\\DT001.ZIP 8000", "STATUS 0 60 %W"}, 1,
       "FEHLER"},
      {"read-back/two texts", K::RefusesSecond, "UPLOADB BACKUP0\\DT001.ZIP 8000", {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "UPLOADB BACKUP0\\GROUP.ZIP 8000", "UPLOADB BACKUP0\\DT001.ZIP 8000", "STATUS 0 60 %W"}, 1,
       "FEHLER"},
      // The size is waited for as long as a transfer's reply, and the visit
      // goes on over a new connection (d40f7f1 waited out the read limit, and
      // went on over the one it had).
      {"poll/visit", K::AtOnce, "UPLOADB BACKUP0\\GROUP.ZIP 8000", {"STATUS 0", "ENABLE", "STANDBY", "CLI", "MAXDF", "UPLOADB BACKUP0\\GROUP.ZIP 8000", "COUNTER.OBJEKT", "COUNTER.OBJEKT", "STATUS 0", "ENABLE", "STANDBY"}, 2,
       "Drucken / ?"},
      {"poll/visit with a Stop", K::AtOnce, "ENABLE 0", {"STATUS 0", "ENABLE", "STANDBY", "CLI", "MAXDF", "UPLOADB BACKUP0\\GROUP.ZIP 8000", "COUNTER.OBJEKT", "COUNTER.OBJEKT", "ENABLE 0", "STATUS 0", "ENABLE", "STANDBY"}, 2,
       "Stop / Sonntag.gw5"},
      // As on AtOnce.
      {"poll/visit", K::RefusesSecond, "UPLOADB BACKUP0\\GROUP.ZIP 8000", {"STATUS 0", "ENABLE", "STANDBY", "CLI", "MAXDF", "UPLOADB BACKUP0\\GROUP.ZIP 8000", "COUNTER.OBJEKT", "COUNTER.OBJEKT", "STATUS 0", "ENABLE", "STANDBY"}, 2,
       "Drucken / ?",
       kReconnectRace /* with the size waited for 5 s, 6 runs: 6 refused, 0 reached */},
      {"poll/visit with a Stop", K::RefusesSecond, "ENABLE 0", {"STATUS 0", "ENABLE", "STANDBY", "CLI", "MAXDF", "UPLOADB BACKUP0\\GROUP.ZIP 8000", "COUNTER.OBJEKT", "COUNTER.OBJEKT", "ENABLE 0", "STATUS 0", "ENABLE", "STANDBY"}, 2,
       "Stop / Sonntag.gw5",
       kReconnectRace /* at d40f7f1, 5 runs: 5 refused, 0 reached */},
      {"console/a command", K::AtOnce, "PING", {"PING"}, 1,
       "Error sending Command to Printer... | Fehler beim Senden des Kommandos... | "},
      {"console/a command", K::RefusesSecond, "PING", {"PING"}, 1,
       "Error sending Command to Printer... | Fehler beim Senden des Kommandos... | "},
  };
  // clang-format on
  std::vector<OrdinaryJob> rows;
  for (const Lost& l : lost) {
    if (l.kind != kind) continue;
    OrdinaryJob row = base(l.job);
    row.printer.lostReply = l.line;
    // A lost answer to a restart is met on a printer that answers one.
    if (l.line == "RESET 0") row.printer.restartAnswered = true;
    row.commands = l.commands;
    row.connections = l.connections;
    row.outcome = l.outcome;
    row.race = l.race;
    rows.push_back(row);
  }
  return rows;
}

// The jobs that end with "RESET 0": on a printer silent for 2.5 s as it
// restarts (the engine's next read falls in that silence; the outcome
// ends with the machine that read shows), and the setting OKs on the
// field's firmware, its store answered in time and half a time-out after
// the PC gave up on it.
inline std::vector<OrdinaryJob> restartRows(printersim::ConnectionKind kind,
                                            const std::function<OrdinaryJob(const char*)>& base) {
  using K = printersim::ConnectionKind;
  SitePrinter silent;
  silent.restartSilenceMs = 2500;
  SitePrinter field;
  field.fieldFirmware = true;
  SitePrinter fieldLateStore = field;
  fieldLateStore.storeLate = 1.5;
  struct Restart {
    const char* job;
    K kind;
    SitePrinter printer;
    QList<QByteArray> commands;
    int connections;
    const char* outcome;
    const char* race = nullptr;
  };
  // clang-format off
  const std::vector<Restart> restarts = {
      {"setting/machine", K::AtOnce, silent, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MASCHINE 1 3", "KONFIG/M 0", "RESET 0", "MASCHINE"}, 2,
       " ; next read: 1"},
      {"setting/control panel", K::AtOnce, silent, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MMI 2", "KONFIG/M 0", "RESET 0", "MASCHINE"}, 2,
       " ; next read: 5"},
      {"setting/communication", K::AtOnce, silent, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "XCOM 1", "ZEVU 0", "ZEVU.HOSTNAME EIER7", "ZEVU.PORT 54322", "ZEVU.DHCP 1", "KONFIG/M 0", "RESET 0", "MASCHINE"}, 2,
       " ; next read: 5"},
      {"setting/machine", K::RefusesSecond, silent, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MASCHINE 1 3", "KONFIG/M 0", "RESET 0", "MASCHINE"}, 2,
       " ; next read: 1"},
      {"setting/control panel", K::RefusesSecond, silent, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MMI 2", "KONFIG/M 0", "RESET 0", "MASCHINE"}, 2,
       " ; next read: 5"},
      {"setting/communication", K::RefusesSecond, silent, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "XCOM 1", "ZEVU 0", "ZEVU.HOSTNAME EIER7", "ZEVU.PORT 54322", "ZEVU.DHCP 1", "KONFIG/M 0", "RESET 0", "MASCHINE"}, 2,
       " ; next read: 5"},
      {"restore/both files", K::AtOnce, silent, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MAXDF", "DOWNLOADB SYSTEM\\KONFIG.SYS 18 5000", "DOWNLOADB SYSTEM\\ZEVU.SYS 12 5000", "RESET 0", "MASCHINE"}, 2,
       "Die Druckereinstellungen wurde erfolgreich hergestellt. ; next read: 5"},
      {"restore/both files", K::RefusesSecond, silent, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MAXDF", "DOWNLOADB SYSTEM\\KONFIG.SYS 18 5000", "DOWNLOADB SYSTEM\\ZEVU.SYS 12 5000", "RESET 0", "MASCHINE"}, 2,
       "Die Druckereinstellungen wurde erfolgreich hergestellt. ; next read: 5"},
      {"setting/machine", K::AtOnce, field, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MASCHINE 1 3", "KONFIG/M 0", "RESET 0"}, 1,
       ""},
      {"setting/control panel", K::AtOnce, field, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MMI 2", "KONFIG/M 0", "RESET 0"}, 1,
       ""},
      {"setting/communication", K::AtOnce, field, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "XCOM 1", "ZEVU 0", "ZEVU.HOSTNAME EIER7", "ZEVU.PORT 54322", "ZEVU.DHCP 1", "KONFIG/M 0", "RESET 0"}, 1,
       ""},
      {"setting/machine", K::RefusesSecond, field, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MASCHINE 1 3", "KONFIG/M 0", "RESET 0"}, 1,
       ""},
      {"setting/control panel", K::RefusesSecond, field, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MMI 2", "KONFIG/M 0", "RESET 0"}, 1,
       ""},
      {"setting/communication", K::RefusesSecond, field, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "XCOM 1", "ZEVU 0", "ZEVU.HOSTNAME EIER7", "ZEVU.PORT 54322", "ZEVU.DHCP 1", "KONFIG/M 0", "RESET 0"}, 1,
       ""},
      // The store's answer, late, is waited for on its connection until the
      // bound of a reply not come in time (once more its own time-out), and
      // the restart follows it there: every kind of printer restarts
      // (d40f7f1 took a new connection at once, which one that refuses a
      // second connection refused, and left the printer out).
      {"setting/machine", K::AtOnce, fieldLateStore, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MASCHINE 1 3", "KONFIG/M 0", "RESET 0"}, 1,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/control panel", K::AtOnce, fieldLateStore, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MMI 2", "KONFIG/M 0", "RESET 0"}, 1,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/communication", K::AtOnce, fieldLateStore, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "XCOM 1", "ZEVU 0", "ZEVU.HOSTNAME EIER7", "ZEVU.PORT 54322", "ZEVU.DHCP 1", "KONFIG/M 0", "RESET 0"}, 1,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/machine", K::RefusesSecond, fieldLateStore, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MASCHINE 1 3", "KONFIG/M 0", "RESET 0"}, 1,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/control panel", K::RefusesSecond, fieldLateStore, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "MMI 2", "KONFIG/M 0", "RESET 0"}, 1,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
      {"setting/communication", K::RefusesSecond, fieldLateStore, {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0", "XCOM 1", "ZEVU 0", "ZEVU.HOSTNAME EIER7", "ZEVU.PORT 54322", "ZEVU.DHCP 1", "KONFIG/M 0", "RESET 0"}, 1,
       "Einstellung konnte nicht auf den Drucker übertragen werden."},
  };
  // clang-format on
  std::vector<OrdinaryJob> rows;
  for (const Restart& r : restarts) {
    if (r.kind != kind) continue;
    OrdinaryJob row = base(r.job);
    row.printer = r.printer;
    row.commands = r.commands;
    row.connections = r.connections;
    row.outcome = r.outcome;
    row.race = r.race;
    rows.push_back(row);
  }
  return rows;
}

inline const std::vector<OrdinaryJob>& ordinaryJobs() {
  using K = printersim::ConnectionKind;
  // The engine's entry into the printer's PC state.
  const QList<QByteArray> entry{"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "STATUS 0"};
  // The poll's visit up to its switch: state, identity, group and counters.
  const QList<QByteArray> visit{"STATUS 0",
                                "ENABLE",
                                "STANDBY",
                                "CLI",
                                "MAXDF",
                                "UPLOADB BACKUP0\\GROUP.ZIP 8000",
                                "COUNTER.OBJEKT",
                                "COUNTER.OBJEKT"};
  // The interface's mode, then its sixteen codes.
  QList<QByteArray> interface{"AUX.CMD 2"};
  for (int i = 0; i < 16; ++i) interface << "AUX.PROG " + QByteArray::number(i) + ' ' + QByteArray::number(i * 50);
  interface << "KONFIG/M 0" << "STATUS 0 60 %W";
  static const std::vector<OrdinaryJob> jobs = [&] {
    std::vector<OrdinaryJob> rows;
    for (K kind : {K::AtOnce, K::RefusesSecond}) {
      const std::vector<OrdinaryJob> one = {
          {"setting/trigger", kind, entry + QList<QByteArray>{"EINLAUF 9", "KONFIG/M 0", "STATUS 0 60 %W"}, 1},
          {"setting/machine", kind, entry + QList<QByteArray>{"MASCHINE 1 3", "KONFIG/M 0", "RESET 0"}, 1},
          {"setting/start-up", kind, entry + QList<QByteArray>{"STARTUP 1", "KONFIG/M 0", "STATUS 0 60 %W"}, 1},
          {"setting/assignment", kind,
           entry + QList<QByteArray>{"ZUORDNUNG 1", "KONFIG/M 0", "RELOAD", "STATUS 0 60 %W"}, 1},
          {"setting/control panel", kind, entry + QList<QByteArray>{"MMI 2", "KONFIG/M 0", "RESET 0"}, 1},
          {"setting/operator menu", kind, entry + QList<QByteArray>{"MMIUNIT.MENU 8", "KONFIG/M 0", "STATUS 0 60 %W"},
           1},
          {"setting/nozzle selection", kind, entry + QList<QByteArray>{"DPI.CMD 1", "KONFIG/M 0", "DPI 17", "STATUS 0 60 %W"},
           1},
          {"setting/time", kind, entry + QList<QByteArray>{"TIME 8:5:9", "STATUS 0 60 %W"}, 1},
          {"setting/date", kind, entry + QList<QByteArray>{"DATE 07.03.9 Sa", "STATUS 0 60 %W"}, 1},
          {"setting/communication", kind,
           entry + QList<QByteArray>{"XCOM 1", "ZEVU 0", "ZEVU.HOSTNAME EIER7", "ZEVU.PORT 54322", "ZEVU.DHCP 1",
                                     "KONFIG/M 0", "RESET 0"},
           1},
          {"setting/speed", kind, entry + QList<QByteArray>{"SPEED 0 420", "KONFIG/M 0", "STATUS 0 60 %W"}, 1},
          {"setting/interface", kind, entry + interface, 1},
          {"backup/both files", kind,
           entry + QList<QByteArray>{"MAXDF", "UPLOADB SYSTEM\\KONFIG.SYS 8000", "UPLOADB SYSTEM\\ZEVU.SYS 8000",
                                     "STATUS 0 60 %W"},
           1, {}, kBackupDone},
          {"restore/both files", kind,
           entry + QList<QByteArray>{"MAXDF", "DOWNLOADB SYSTEM\\KONFIG.SYS 18 5000",
                                     "DOWNLOADB SYSTEM\\ZEVU.SYS 12 5000", "RESET 0"},
           1, {}, kRestoreDone},
          // Two print texts into a printer that has neither; its
          // identity and state read first.
          {"download/two texts", kind,
           {"MASCHINE", "DATE", "TIME", "STATUS 0", "ENABLE", "ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "DEL BACKUP0\\GROUP.GW5", "DEL BACKUP0\\GROUP.ZIP", "TYPE DATA0\\DT001.CRC", "DEL DATA0\\DT001.CRC", "DOWNLOADB DATA0\\DT001.PAM 85 5000", "DEL DATA0\\DT001D0.DAM", "DEL DATA0\\DT001D1.DAM", "DEL DATA0\\DT001D2.DAM", "DEL DATA0\\DT001D3.DAM", "DOWNLOADB DATA0\\DT001.R56 6240 5000", "COPY DATA0\\DT001.R56 DATA0\\DT001.B56", "DOWNLOADB BACKUP0\\DT001.ZIP 218 5000", "DOWNLOADB DATA0\\DT001.CRC 110 5000", "TYPE DATA0\\DT002.CRC", "DEL DATA0\\DT002.CRC", "DOWNLOADB DATA0\\DT002.PAM 85 5000", "DEL DATA0\\DT002D0.DAM", "DEL DATA0\\DT002D1.DAM", "DEL DATA0\\DT002D2.DAM", "DEL DATA0\\DT002D3.DAM", "DOWNLOADB DATA0\\DT002.R56 4680 5000", "COPY DATA0\\DT002.R56 DATA0\\DT002.B56", "DOWNLOADB BACKUP0\\DT002.ZIP 223 5000", "DOWNLOADB DATA0\\DT002.CRC 110 5000", "DOWNLOADB BACKUP0\\GROUP.ZIP 59 5000", "MAXDT", "MAXDT 2", "KONFIG/M 0", "RELOAD", "STATUS 0 60 %W", "ENABLE 1"},
           1},
          {"read-back/two texts", kind,
           {"ENABLE 0", "STATUS 0 50 %W", "STATUS 0", "UPLOADB BACKUP0\\GROUP.ZIP 8000", "UPLOADB BACKUP0\\DT001.ZIP 8000", "UPLOADB BACKUP0\\DT002.ZIP 8000", "UPLOADB BACKUP0\\GROUP.ZIP 8000", "STATUS 0 60 %W"},
           1},
          // The poll's visit to a printing printer, and one that carries
          // the user's Stop.
          {"poll/visit", kind, visit + QList<QByteArray>{"STATUS 0", "ENABLE", "STANDBY"}, 1},
          {"poll/visit with a Stop", kind, visit + QList<QByteArray>{"ENABLE 0", "STATUS 0", "ENABLE", "STANDBY"}, 1},
          {"console/a command", kind, {"PING"}, 1},
      };
      rows.insert(rows.end(), one.begin(), one.end());
      const auto base = [&](const char* job) {
        for (const OrdinaryJob& row : one)
          if (std::string(row.job) == job) return row;
        return OrdinaryJob{job, kind, {}, -1};
      };
      // Every answer late within its time-out: the same road.
      for (OrdinaryJob row : one) {
        row.printer.lateReplies = true;
        rows.push_back(row);
      }
      // A file store slow to start a file, met by the link's own read
      // limit: the same road.
      for (OrdinaryJob row : one) {
        const std::string job = row.job;
        if (job.rfind("setting/", 0) == 0 || job.rfind("console/", 0) == 0) continue;
        row.printer.fileStartMs = job.rfind("download/", 0) == 0 || job.rfind("read-back/", 0) == 0 ? 1500 : 3500;
        rows.push_back(row);
      }
      for (const OrdinaryJob& row : lostReplyRows(kind, base)) rows.push_back(row);
      for (const OrdinaryJob& row : restartRows(kind, base)) rows.push_back(row);
    }
    return rows;
  }();
  return jobs;
}

// The rows of jobs named "<job>/...".
inline std::vector<OrdinaryJob> ordinaryRows(const std::string& job) {
  std::vector<OrdinaryJob> rows;
  for (const OrdinaryJob& row : ordinaryJobs())
    if (std::string(row.job).rfind(job + "/", 0) == 0) rows.push_back(row);
  return rows;
}

inline QList<QByteArray> withWord(const QList<QByteArray>& lines, const QByteArray& word) {
  QList<QByteArray> out;
  for (QByteArray l : lines) out << l.replace("%W", word);
  return out;
}

inline std::string ordinaryJobName(const OrdinaryJob& row) {
  std::string name;
  for (const char* c = row.job; *c; ++c)
    if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) name += *c;
  const std::string printer = sitePrinterName(row.printer);
  return name + "_" + printersim::connectionKindName(row.kind) + (printer.empty() ? "" : "_" + printer);
}

inline void PrintTo(const OrdinaryJob& row, std::ostream* os) {
  *os << row.job << " on " << printersim::connectionKindName(row.kind);
  if (const std::string printer = sitePrinterName(row.printer); !printer.empty()) *os << " (" << printer << ")";
  if (row.race) *os << " [race: " << row.race << "]";
}

struct OrdinaryJobTestName {
  std::string operator()(const ::testing::TestParamInfo<OrdinaryJob>& info) const {
    return ordinaryJobName(info.param);
  }
};

// For a row whose expectation is not met: the row as the table would hold
// what the printer got.
inline std::string asTableRow(const QList<QByteArray>& got, const QByteArray& word, int connections,
                              const QString& outcome = QString()) {
  std::string out = "{";
  for (qsizetype i = 0; i < got.size(); ++i) {
    QByteArray l = got[i];
    if (!word.isEmpty()) l.replace(word, "%W");
    l.replace("\\", "\\\\");
    out += (i ? ", \"" : "\"") + l.toStdString() + "\"";
  }
  out += "}, " + std::to_string(connections);
  if (!outcome.isNull()) {
    QString text = outcome;
    text.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
    out += ", outcome \"" + text.toStdString() + "\"";
  }
  return out;
}

}  // namespace testsupport

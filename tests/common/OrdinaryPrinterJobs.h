#pragma once
// The ordinary printer: one that answers every command in time, served at
// once (AtOnce) or refusing a second connection (RefusesSecond). For every
// job the tests drive through the link, the commands the printer gets and
// the connections it accepts, exactly. A guard meant for a printer that
// misbehaves must leave these as they are; a change to an ordinary road
// shows here.
//
// One table; each test program drives the jobs its harness reaches and
// runs the rows of those jobs (ordinaryRows).
#include "PrinterSim.h"
#include "common/PrinterConnectionKinds.h"

#include <QByteArray>
#include <QList>

#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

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
};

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
           1},
          {"restore/both files", kind,
           entry + QList<QByteArray>{"MAXDF", "DOWNLOADB SYSTEM\\KONFIG.SYS 18 5000",
                                     "DOWNLOADB SYSTEM\\ZEVU.SYS 12 5000", "RESET 0"},
           1},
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
  return name + "_" + printersim::connectionKindName(row.kind);
}

inline void PrintTo(const OrdinaryJob& row, std::ostream* os) {
  *os << row.job << " on " << printersim::connectionKindName(row.kind);
}

struct OrdinaryJobTestName {
  std::string operator()(const ::testing::TestParamInfo<OrdinaryJob>& info) const {
    return ordinaryJobName(info.param);
  }
};

// For a row whose expectation is not met: the row as the table would hold
// what the printer got.
inline std::string asTableRow(const QList<QByteArray>& got, const QByteArray& word, int connections) {
  std::string out = "{";
  for (qsizetype i = 0; i < got.size(); ++i) {
    QByteArray l = got[i];
    if (!word.isEmpty()) l.replace(word, "%W");
    l.replace("\\", "\\\\");
    out += (i ? ", \"" : "\"") + l.toStdString() + "\"";
  }
  return out + "}, " + std::to_string(connections);
}

}  // namespace testsupport

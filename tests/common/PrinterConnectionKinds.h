#pragma once
// Every way a network printer takes connections (PrinterSim.h,
// ConnectionKind), as one table: the tests that run one of the link's ways
// over every kind of printer instantiate their suite over it. The ways back
// run as well over printers that end a connection their own way after a
// closing command (Closing), where the way back sends one.
#include "PrinterSim.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace printersim {

inline const char* connectionKindName(ConnectionKind kind) {
  switch (kind) {
    case ConnectionKind::AtOnce: return "AtOnce";
    case ConnectionKind::RefusesSecond: return "RefusesSecond";
    case ConnectionKind::QueuesSecond: return "QueuesSecond";
    case ConnectionKind::ClosesSecond: return "ClosesSecond";
    case ConnectionKind::LeavesSecondUnanswered: return "LeavesSecondUnanswered";
  }
  return "Unknown";
}

// gtest prints a kind by its name.
inline void PrintTo(ConnectionKind kind, std::ostream* os) { *os << connectionKindName(kind); }

inline const char* closingName(Closing closing) {
  switch (closing) {
    case Closing::Stays: return "";
    case Closing::AnswersThenCloses: return "AnswersThenCloses";
    case Closing::ResetsWithoutAnswer: return "ResetsWithoutAnswer";
    case Closing::ClosesThenDrops: return "ClosesThenDrops";
  }
  return "Unknown";
}

}  // namespace printersim

namespace testsupport {

inline constexpr printersim::ConnectionKind kConnectionKinds[] = {
    printersim::ConnectionKind::AtOnce,       printersim::ConnectionKind::RefusesSecond,
    printersim::ConnectionKind::QueuesSecond, printersim::ConnectionKind::ClosesSecond,
    printersim::ConnectionKind::LeavesSecondUnanswered,
};

// INSTANTIATE_TEST_SUITE_P(Name, Suite, AllConnectionKinds(), ConnectionKindTestName());
inline auto AllConnectionKinds() { return ::testing::ValuesIn(kConnectionKinds); }

struct ConnectionKindTestName {
  std::string operator()(const ::testing::TestParamInfo<printersim::ConnectionKind>& info) const {
    return printersim::connectionKindName(info.param);
  }
};

// A network printer: how it takes connections, and how it ends one after
// it has taken one of the way back's closing commands. It reads as its
// ConnectionKind where only that matters.
struct PrinterKind {
  PrinterKind(printersim::ConnectionKind c = printersim::ConnectionKind::QueuesSecond,
              printersim::Closing e = printersim::Closing::Stays)
      : connections(c), closing(e) {}
  operator printersim::ConnectionKind() const { return connections; }
  printersim::ConnectionKind connections;
  printersim::Closing closing;
};

inline std::string printerKindName(const PrinterKind& kind) {
  return std::string(printersim::connectionKindName(kind.connections)) + printersim::closingName(kind.closing);
}

inline void PrintTo(const PrinterKind& kind, std::ostream* os) { *os << printerKindName(kind); }

// The commands that close a way back: the restart, the state and the
// switch given back. A printer may end its connection after each.
inline QList<QByteArray> wayBackClosingCommands() { return {"RESET 0", "STATUS 0 60", "ENABLE 1"}; }

// Every kind of network printer, and for each way of closing asked for, a
// printer that serves connections at once and one that refuses a second,
// ending their connections that way. A reset without an answer belongs to
// a way back that ends in a restart: "RESET 0" is the one closing command
// whose answer the printer may leave out.
inline std::vector<PrinterKind> printerKinds(std::initializer_list<printersim::Closing> closings) {
  std::vector<PrinterKind> kinds(std::begin(kConnectionKinds), std::end(kConnectionKinds));
  for (printersim::Closing closing : closings)
    for (printersim::ConnectionKind c : {printersim::ConnectionKind::AtOnce, printersim::ConnectionKind::RefusesSecond})
      kinds.push_back({c, closing});
  return kinds;
}

// INSTANTIATE_TEST_SUITE_P(Name, Suite, AllPrinterKinds({...}), PrinterKindTestName());
inline auto AllPrinterKinds(std::initializer_list<printersim::Closing> closings) {
  return ::testing::ValuesIn(printerKinds(closings));
}

struct PrinterKindTestName {
  std::string operator()(const ::testing::TestParamInfo<PrinterKind>& info) const {
    return printerKindName(info.param);
  }
};

// The commands that must reach the printer once for each time the program
// asks: the restart, every switch, and every store (a configuration's or a
// file's). Those in `log` that came more often, each with its count ("RESET
// 0 x5"), or "" when none did.
inline std::string sentMoreThanOnce(const QList<QByteArray>& log) {
  const auto guarded = [](const QByteArray& l) {
    return l == "RESET 0" || l.startsWith("ENABLE ") || l.startsWith("KONFIG/M") || l.startsWith("DOWNLOAD");
  };
  QList<QByteArray> more;
  for (const QByteArray& l : log) {
    const QByteArray entry = l + " x" + QByteArray::number(log.count(l));
    if (guarded(l) && log.count(l) > 1 && !more.contains(entry)) more << entry;
  }
  return more.join(" | ").toStdString();
}

// A printer on a serial line, or on the network taking connections as
// `kind`: the ways a printer is reached, for the tables that run over the
// serial line as well.
struct PrinterLine {
  bool serial = false;
  printersim::ConnectionKind kind = printersim::ConnectionKind::QueuesSecond;
};

inline std::vector<PrinterLine> printerLines() {
  std::vector<PrinterLine> lines{{true, printersim::ConnectionKind::QueuesSecond}};
  for (printersim::ConnectionKind kind : kConnectionKinds) lines.push_back({false, kind});
  return lines;
}

inline std::string printerLineName(const PrinterLine& line) {
  return line.serial ? std::string("Serial") : std::string("Tcp") + printersim::connectionKindName(line.kind);
}

inline void PrintTo(const PrinterLine& line, std::ostream* os) { *os << printerLineName(line); }

inline auto AllPrinterLines() { return ::testing::ValuesIn(printerLines()); }

struct PrinterLineTestName {
  std::string operator()(const ::testing::TestParamInfo<PrinterLine>& info) const {
    return printerLineName(info.param);
  }
};

// Sets up a simulated printer, before it starts serving TCP, as a printer
// of the kind.
inline void takeConnectionsAs(printersim::PrinterSim& sim, printersim::ConnectionKind kind) {
  sim.setConnectionKind(kind);
}

// The same, and it ends a connection its kind's way after the way back's
// closing commands (after "RESET 0" alone for a reset without an answer).
inline void takeConnectionsAs(printersim::PrinterSim& sim, const PrinterKind& kind) {
  sim.setConnectionKind(kind.connections);
  sim.setClosing(kind.closing, kind.closing == printersim::Closing::ResetsWithoutAnswer
                                   ? QList<QByteArray>{"RESET 0"}
                                   : wayBackClosingCommands());
}

// What a printer of the kind may add to a wait for a new connection while
// the one before is still served: a call left unanswered is sent again by
// the system after 1 s, 3 s and 7 s, so it is answered up to about 4 s
// after the printer is free. The others answer at once.
inline int connectionKindSlackMs(printersim::ConnectionKind kind) {
  return kind == printersim::ConnectionKind::LeavesSecondUnanswered ? 4500 : 0;
}

// Whether a printer of the kind takes a new connection's line while it is
// still busy with the one before (served beside it, or read from its queue
// once it is done). The others take nothing until they are done: a program
// that must end before that cannot reach them.
inline bool takesALineWhileBusy(printersim::ConnectionKind kind) {
  return kind == printersim::ConnectionKind::AtOnce || kind == printersim::ConnectionKind::QueuesSecond;
}

}  // namespace testsupport

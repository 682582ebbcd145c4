#pragma once
// Every way a network printer takes connections (PrinterSim.h,
// ConnectionKind), as one table: the tests that run one of the link's ways
// over every kind of printer instantiate their suite over it.
#include "PrinterSim.h"

#include <gtest/gtest.h>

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

#pragma once
// Every way a network printer takes connections (PrinterSim.h,
// ConnectionKind), as one table: the tests that run one of the link's ways
// over every kind of printer instantiate their suite over it.
#include "PrinterSim.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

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

}  // namespace testsupport

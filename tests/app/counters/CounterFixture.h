#pragma once
// Counter data over a printer table without widgets, in a temporary data root.
#include "app/counters/UnitZaehlerDaten.h"
#include "common/MgmtFixture.h"

#include <QString>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace countertest {

constexpr std::uint32_t kMe = 0x1234567u;
constexpr std::uint32_t kOtherPc = 0x7654321u;

// A printer of the table as the counters see it.
inline void putPrinter(TestTable& t, int slot, int level = 3, int state = 70) {
  t.present(slot, QStringLiteral("LAN1"), QStringLiteral("P%1").arg(slot));
  PrinterLockGuard lock(t);
  t.Printers[slot].CliLevel = level;
  t.Printers[slot].StateCode = state;
  t.Printers[slot].Location = QStringLiteral("Halle %1").arg(slot);
  t.Printers[slot].StateText = QStringLiteral("Drucken");
  t.Printers[slot].GroupActual = QStringLiteral("EIER.gw5");
}

class CounterDataTest : public ::testing::Test {
 protected:
  void SetUp() override { t.PcIdentity = kMe; }
  testsupport::ScopedDataRoot root;
  TestTable t;
  TFrame_ZaehlerCore z{t};
  ZaehlerWords& w = t.Counters;
};

}  // namespace countertest

// Numbers and words of printer replies, read the way the printer writes them.
#include "service/ReplyScan.h"
#include "service/Thread_XCOM.h"

#include <gtest/gtest.h>

#include <limits>

using namespace service;

TEST(ReplyScan, IntegersStopAtTheFirstNonNumber) {
  struct Case {
    const char* text;
    int read;
  };
  // In "5x 7" the 5 still counts although a letter touches it, but the x ends the scan, so the 7
  // is never reached. Twenty nines overflow 64 bits and count as no number.
  for (const Case& c : {Case{"", 0}, Case{" 5", 1}, Case{"5x 7", 1}, Case{"-1 +2", 2}, Case{"1 2 3 x 4", 3},
                        Case{"Fehler 3", 0}, Case{"1\r\n2", 2}, Case{"99999999999999999999", 0}}) {
    std::int64_t v[10];
    EXPECT_EQ(ScanIntegers(c.text, 10, v), c.read) << c.text;
  }
  std::int64_t v[2];
  // Both ends of the 64-bit range must still be read, so an overflow check may not reject the
  // limits themselves.
  ASSERT_EQ(ScanIntegers("-9223372036854775808 9223372036854775807", 2, v), 2);
  EXPECT_EQ(v[0], std::numeric_limits<std::int64_t>::min());
  int i = 0;
  // 2^32 fits 64 bits but not an int; cut down to 32 bits it would pass as 0.
  EXPECT_FALSE(ScanInt("4294967296", i));
  EXPECT_TRUE(ScanInt("  -17abc", i));
  EXPECT_EQ(i, -17);
}

TEST(ReplyScan, HexWordsAndVoltages) {
  std::uint32_t w = 0;
  EXPECT_TRUE(ScanHex32("00780000", w));
  EXPECT_EQ(w, 0x00780000u);
  EXPECT_TRUE(ScanHex32("0x1f", w));
  EXPECT_EQ(w, 0x1Fu);
  EXPECT_TRUE(ScanHex32("123456789", w));  // eight digits at most
  EXPECT_EQ(w, 0x12345678u);
  EXPECT_FALSE(ScanHex32("zz", w));

  double d[4];
  EXPECT_EQ(ScanDoubles("20 5.0 1e1 -0.5", 4, d), 4);
  EXPECT_DOUBLE_EQ(d[2], 10.0);
  EXPECT_EQ(ScanDoubles("1 2 drei", 4, d), 2);
  // Two decimals, padded on the left to five characters, so 5 and 20 line up.
  EXPECT_EQ(VoltageText(5), QStringLiteral(" 5.00"));
  EXPECT_EQ(VoltageText(20), QStringLiteral("20.00"));
  EXPECT_EQ(VoltageText(0.05), QStringLiteral(" 0.05"));
}

TEST(ReplyScan, GroupedNumbers) {
  EXPECT_EQ(GroupedNumber(0), QStringLiteral("0"));
  EXPECT_EQ(GroupedNumber(999), QStringLiteral("999"));
  EXPECT_EQ(GroupedNumber(10000), QStringLiteral("10'000"));
  EXPECT_EQ(GroupedNumber(-1234567), QStringLiteral("-1'234'567"));
  // The minimum has no positive counterpart in 64 bits, so negating it before grouping would
  // overflow.
  EXPECT_EQ(GroupedNumber(std::numeric_limits<std::int64_t>::min()), QStringLiteral("-9'223'372'036'854'775'808"));
}

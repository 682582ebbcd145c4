// libFuzzer target for the scanning of printer replies (numbers, hexadecimal
// words, decimals and words of whatever a printer or the line sends).
#include "FuzzSupport.h"
#include "service/ReplyScan.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray reply = fuzz::Bytes(data, size);
  std::int64_t many[8];
  const int n = service::ScanIntegers(reply, 8, many);
  if (n < 0 || n > 8) std::abort();
  for (int i = 0; i < n; ++i) (void)service::GroupedNumber(many[i]);
  int one = 0;
  (void)service::ScanInt(reply, one);
  int five[5];
  (void)service::ScanInts(reply, 5, five);
  std::uint32_t hex = 0;
  (void)service::ScanHex32(reply, hex);
  double d[4];
  const int m = service::ScanDoubles(reply, 4, d);
  if (m < 0 || m > 4) std::abort();
  (void)service::Words(reply);
  return 0;
}

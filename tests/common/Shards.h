#pragma once
// A sweep over many steps (a kill at every file step of an operation, say)
// takes minutes under the sanitizers; split into shards, each a test of its
// own that the full runs start as a process of their own, it runs side by
// side and no single run holds the suite's end. Shard i of n takes the steps
// k with k % n == i. Steps are counted as the sweep goes, never fixed
// beforehand: a change in the operation's steps moves none out of the sweep,
// and each shard goes on until the operation runs through, so each sees the
// sweep's end. Each shard counts on its own, so two that counted differently
// would leave steps to none of them: a shard checks the count it splits by
// against another run of the operation, and fails when they differ.
//
// The number of shards of a suite comes from tests/CMakeLists.txt (one ctest
// entry per shard): there it is written once, as RIVEZU50_SHARDS_<Suite>.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

struct Shard {
  int index = 0;
  int count = 1;
  bool owns(long long step) const { return step % count == index; }
};

inline std::ostream& operator<<(std::ostream& out, const Shard& s) {
  return out << "shard " << s.index << " of " << s.count;
}

inline std::vector<Shard> shardsOf(int count) {
  std::vector<Shard> out;
  for (int i = 0; i < count; ++i) out.push_back({i, count});
  return out;
}

}  // namespace testsupport

// The suite's tests as Shard/<Suite>.<Test>/<i>, i = 0 .. n - 1.
#define RIVEZU50_SHARDED_SUITE(Suite)                                                               \
  INSTANTIATE_TEST_SUITE_P(Shard, Suite, testing::ValuesIn(testsupport::shardsOf(RIVEZU50_SHARDS_##Suite)), \
                           [](const testing::TestParamInfo<testsupport::Shard>& i) {                   \
                             return std::to_string(i.param.index);                                     \
                           })

/*
 * Runs a table of setting strings and CPU counts through the thread count function and compares
 * each result.
 */
#include "util/threadcount.h"

#include <gtest/gtest.h>

namespace tidro {
namespace {

TEST(WalkThreadCount, TheSettingWinsWhenItIsAWholeNumberInRange) {
  struct TCase {
    const char* Setting;
    unsigned Cpus;
    unsigned Threads;
  };
  // A refused setting falls back to the CPU count, held within 1 to 256: 0 CPUs give 1, 999 give
  // 256.
  const TCase cases[] = {
      {nullptr, 2, 2},
      {"", 2, 2},
      {"3", 2, 3},
      {"1", 16, 1},
      {"256", 2, 256},
      {"257", 2, 2},
      {"0", 2, 2},
      {"-1", 2, 2},
      {"2x", 2, 2},
      {" 4", 2, 2},
      {nullptr, 0, 1},
      {nullptr, 999, 256},
      {"99999999999999999999", 3, 3},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(WalkThreadCount(c.Setting, c.Cpus), c.Threads)
        << (c.Setting ? c.Setting : "(unset)") << " with " << c.Cpus << " CPUs";
  }
}

}  // namespace
}  // namespace tidro

/*
 * Reduces a setting's text and the usable CPU count to a thread count from 1 to kMaxWalkThreads.
 */
#include "util/threadcount.h"

#include <algorithm>

namespace tidro {

std::optional<unsigned> ThreadsSetting(const char* Value) {
  if (!Value || !*Value) return std::nullopt;
  unsigned n = 0;
  for (const char* p = Value; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    n = n * 10 + unsigned(*p - '0');
    // Tested after each digit, so n cannot overflow however long the text is.
    if (n > kMaxWalkThreads) return std::nullopt;
  }
  if (n == 0) return std::nullopt;
  return n;
}

unsigned WalkThreadCount(const char* Setting, unsigned UsableCpus) {
  if (const auto n = ThreadsSetting(Setting)) return *n;
  return std::clamp(UsableCpus, 1u, kMaxWalkThreads);
}

}  // namespace tidro

/*
 * Holds the core's two foldings in atomic function pointers that start as the A to Z folding.
 * Installing a system's foldings swaps the pointers one after the other, and each lookup loads one
 * and calls it.
 */
#include "util/casefold.h"

#include <atomic>

namespace tidro {

namespace {

char32_t LowerAZ(char32_t C) {
  return (C >= 'A' && C <= 'Z') ? C + 32 : C;
}

using TFold = char32_t (*)(char32_t);
std::atomic<TFold> Lower{LowerAZ};
std::atomic<TFold> UserLower{LowerAZ};

}  // namespace

void UseCaseFolding(const TCaseFolding& Folding) {
  if (Folding.LowerCaseOf) Lower.store(Folding.LowerCaseOf, std::memory_order_release);
  if (Folding.UserLowerCaseOf) UserLower.store(Folding.UserLowerCaseOf, std::memory_order_release);
}

char32_t LowerCaseOf(char32_t C) {
  return Lower.load(std::memory_order_acquire)(C);
}

char32_t UserLowerCaseOf(char32_t C) {
  return UserLower.load(std::memory_order_acquire)(C);
}

}  // namespace tidro

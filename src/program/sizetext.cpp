#include "program/sizetext.h"

#include <atomic>

namespace tidro {

namespace {

// Decimal digits of `Value` grouped by threes from the right with `Separator`.
std::string GroupDigits(uint64_t Value, const std::string& Separator) {
  std::string digits = std::to_string(Value);
  if (Separator.empty()) return digits;
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += Separator;
    out += digits[i];
  }
  return out;
}

// |value| without overflow for the most negative value.
uint64_t Magnitude(int64_t Value) {
  return Value < 0 ? uint64_t(0) - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
}

// value / divisor rounded to two decimals, half away from zero, computed exactly in integers
// (picture "0,.00").
std::string FormatQuotient(int64_t Value, uint64_t Divisor, const TLocaleInfo& Locale) {
  const uint64_t magnitude = Magnitude(Value);
  uint64_t whole = magnitude / Divisor;
  const uint64_t rest = magnitude % Divisor;  // < divisor <= 2^30, so rest * 100 cannot overflow
  uint64_t cents = rest * 100 / Divisor;
  if ((rest * 100 % Divisor) * 2 >= Divisor) ++cents;
  if (cents == 100) {
    cents = 0;
    ++whole;
  }
  std::string out = Value < 0 ? "-" : "";
  out += GroupDigits(whole, Locale.ThousandSeparator);
  out += Locale.DecimalSeparator;
  out += char('0' + cents / 10);
  out += char('0' + cents % 10);
  return out;
}

std::atomic<bool> NTPlatform{false};

}  // namespace

std::string FormatSize(int64_t Size, const TLocaleInfo& Locale) {
  constexpr int64_t kThreshold = 9999;
  if (Size < kThreshold) {
    std::string out = Size < 0 ? "-" : "";
    return out + GroupDigits(Magnitude(Size), Locale.ThousandSeparator) + " bytes";
  }
  if (Size / 1024 < kThreshold) return FormatQuotient(Size, 1024, Locale) + " KB";
  if (Size / 1048576 < kThreshold) return FormatQuotient(Size, 1048576, Locale) + " MB";
  return FormatQuotient(Size, 1073741824, Locale) + " GB";
}

bool IsNTPlatform() {
  return NTPlatform.load();
}

void InitIsNTPlatform(IPlatform& Platform) {
  NTPlatform.store(Platform.IsNTPlatform());
}

}  // namespace tidro

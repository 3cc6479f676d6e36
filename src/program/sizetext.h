// Program-wide helpers shared by the windows and the runs: the size text and the
// operating-system family flag.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tidro {

// A byte count as the summaries and logs print it: whole bytes below 9999, else KB, MB or GB
// (powers of two) with two decimals, chosen by the whole-number quotient staying below 9999.
// Digits are grouped by threes with the locale's thousands separator (none when it is empty).
std::string FormatSize(int64_t Size, const TLocaleInfo& Locale);

// Program-wide flag: true when the operating system is of the NT family. Set once at program
// start, before any window exists; false until then.
bool IsNTPlatform();
void InitIsNTPlatform(IPlatform& Platform);

}  // namespace tidro

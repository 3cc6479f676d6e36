// Clock, time zone and locale of the Windows backend, from the system's own settings.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace tidro {

// File time (100-ns ticks since 1601 UTC) to local calendar fields under the system's time
// zone rules; nullopt when the system cannot convert it.
std::optional<TCivilTime> WinFileTimeToLocal(uint64_t FileTime);
TCivilTime WinLocalNow();
// The user's separators, long date form and day and month names.
TLocaleInfo WinUserLocale();

}  // namespace tidro

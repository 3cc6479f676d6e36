// How many threads a run's walk takes: the CPUs the process may use, unless the setting
// TIDRO_THREADS asks for another number.
#pragma once

#include <optional>
#include <string_view>

namespace tidro {

// The most threads a walk ever takes, whatever the setting or the machine says.
inline constexpr unsigned kMaxWalkThreads = 256;

// The value of TIDRO_THREADS as a thread count: a whole number from 1 to kMaxWalkThreads;
// nullopt for anything else (unset, empty, 0, not a number, too large).
std::optional<unsigned> ThreadsSetting(const char* Value);

// The threads of a walk: the setting when it is valid, else the usable CPUs (at least one,
// at most kMaxWalkThreads).
unsigned WalkThreadCount(const char* Setting, unsigned UsableCpus);

}  // namespace tidro

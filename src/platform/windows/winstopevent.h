// The stop event of the Windows backend: a named manual-reset event of the system.
#pragma once

#include <memory>

#include "util/stopevent.h"

namespace tidro {

// How many of the worker's polls share one wait on the system's event; the owner's own Set
// is seen at every poll. (A wait is a call into the system, under Wine a round trip to its
// server: 65 us.)
constexpr unsigned kStopPollsPerWait = 64;

// A new event, unsignalled, named "Local\Tidro Stop Event <process id>.<n>": a name of its
// owner's alone, in the session's own namespace, so that a program that signals it by name
// stops this owner's search and no other. When the system makes no event, the event is a
// flag of this process.
std::unique_ptr<IStopEvent> CreateWinStopEvent();

}  // namespace tidro

// Kills an operation between two of its system calls, at each such point in turn: for the
// file operations that must leave every file whole (and under its own name) after a kill
// wherever it comes, as SIGKILL, a crash or a power cut would leave them. Linux only.
#pragma once

#include <functional>
#include <string>

namespace tidro::test {

struct TTracedRun {
  bool Traced = false;  // false: this process may not trace a child (`Why` says why)
  std::string Why;
  bool Killed = false;  // killed at the point asked for; false: it ended before reaching it
  int ExitCode = -1;    // what `act` returned when it ran to its end
  long Calls = 0;       // the system calls of `act` entered (the one it was killed at not counted)
};

// Runs `prepare` and then `act` in a forked child that this process traces. With `killAt`
// >= 0 the child is killed with SIGKILL as it enters its system call number `killAt` of
// `act` (from 0), before the call does anything; with -1 it runs to its end. Only the calls
// of `act` count: `prepare` sets up what it needs (objects it shares with `act` live in the
// child). Both run in the child: no gtest assertion may be used in them.
TTracedRun RunKilledAt(const std::function<void()>& prepare, const std::function<int()>& act,
                       long killAt);

}  // namespace tidro::test

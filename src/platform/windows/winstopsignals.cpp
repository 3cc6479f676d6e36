// The stop signals of the Windows build: Ctrl-C alone (Windows sends no SIGTERM or SIGHUP).
#include <atomic>
#include <csignal>

#include "platform/stopsignals.h"

namespace tidro {

namespace {

// Windows runs the Ctrl-C handler on a thread of its own: the flag is a lock-free atomic.
std::atomic<int> gAsked{0};
void (*gOld)(int) = SIG_DFL;

// The C library puts the default back before it calls the handler: a second Ctrl-C ends
// the program.
extern "C" void OnStopSignal(int) {
  gAsked.store(1);
}

}  // namespace

TStopSignals::TStopSignals() {
  gAsked.store(0);
  gOld = std::signal(SIGINT, OnStopSignal);
}

TStopSignals::~TStopSignals() {
  std::signal(SIGINT, gOld == SIG_ERR ? SIG_DFL : gOld);
}

bool TStopSignals::Asked() const {
  return gAsked.load() != 0;
}

void TStopSignals::Clear() {
  gAsked.store(0);
}

void TStopSignals::LetInterruptKill() {
  std::signal(SIGINT, SIG_DFL);
}

int TStopSignals::WakeFd() const {
  return -1;
}

void TStopSignals::Drain() {}

}  // namespace tidro

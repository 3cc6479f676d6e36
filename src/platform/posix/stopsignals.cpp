#include "platform/stopsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tidro {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kStopSignals / sizeof kStopSignals[0];

// The signal may land on any thread, a worker's as well, while the main thread reads the
// flag: a lock-free atomic is safe in a handler and between threads (a volatile is not).
std::atomic<int> gAsked{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The self-pipe: the handler writes, an event loop reads. Made once and kept for the
// process's life, so that a handler still running on another thread never writes to a
// descriptor that was closed and given to another file.
int gWake[2] = {-1, -1};
struct sigaction gOld[kCount];
struct sigaction gOldPipe;

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  gAsked.store(1);
  if (gWake[1] >= 0) {
    const char byte = 1;
    // A full pipe already wakes its reader.
    [[maybe_unused]] const ssize_t n = write(gWake[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

TStopSignals::TStopSignals() {
  gAsked.store(0);
  if (gWake[0] < 0 && pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
  Drain();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the workers' file operations go on undisturbed
  for (int i = 0; i < kCount; ++i)
    sigaction(kStopSignals[i], &action, &gOld[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &gOldPipe);
}

TStopSignals::~TStopSignals() {
  for (int i = 0; i < kCount; ++i)
    sigaction(kStopSignals[i], &gOld[i], nullptr);
  sigaction(SIGPIPE, &gOldPipe, nullptr);
}

bool TStopSignals::Asked() const {
  return gAsked.load() != 0;
}

void TStopSignals::Clear() {
  gAsked.store(0);
}

void TStopSignals::LetInterruptKill() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGINT, &fallback, nullptr);
}

int TStopSignals::WakeFd() const {
  return gWake[0];
}

void TStopSignals::Drain() {
  char buf[64];
  while (gWake[0] >= 0 && read(gWake[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace tidro

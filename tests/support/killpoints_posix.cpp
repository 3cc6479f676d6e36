#include "support/killpoints.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tidro::test {

namespace {

constexpr int kCannotTrace = 111;  // the child's exit code when it may not be traced

int WaitFor(pid_t pid, int& status) {
  for (;;) {
    const pid_t r = waitpid(pid, &status, __WALL);
    if (r == pid) return 0;
    if (r < 0 && errno != EINTR) return errno;
  }
}

}  // namespace

TTracedRun RunKilledAt(const std::function<void()>& prepare, const std::function<int()>& act,
                       long killAt) {
  TTracedRun run;
  const pid_t pid = fork();
  if (pid < 0) {
    run.Why = std::string("fork: ") + std::strerror(errno);
    return run;
  }
  if (pid == 0) {
    prepare();
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kCannotTrace);
    raise(SIGSTOP);  // the tracer takes over from here
    _exit(act());
  }
  int status = 0;
  if (WaitFor(pid, status) != 0 || !WIFSTOPPED(status)) {
    run.Why = WIFEXITED(status) && WEXITSTATUS(status) == kCannotTrace
                  ? "this process may not trace its child (ptrace)"
                  : "the traced child did not stop";
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
      kill(pid, SIGKILL);
      WaitFor(pid, status);
    }
    return run;
  }
  if (ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(long(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL))) != 0) {
    run.Why = std::string("ptrace options: ") + std::strerror(errno);
    kill(pid, SIGKILL);
    WaitFor(pid, status);
    return run;
  }
  run.Traced = true;
  // The child stopped after its raise() returned from the kernel: the next system call stop
  // is an entry, and entries and exits alternate from there.
  bool entering = true;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(long(deliver))) != 0 &&
        errno != ESRCH)
      break;
    deliver = 0;
    if (WaitFor(pid, status) != 0) break;
    if (WIFEXITED(status)) {
      run.ExitCode = WEXITSTATUS(status);
      break;
    }
    if (WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);  // a signal of the child's own: passed on
      continue;
    }
    // The kernel says which stop this is where it can; else entries and exits alternate.
    struct __ptrace_syscall_info info {};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) > 0)
      entering = info.op == PTRACE_SYSCALL_INFO_ENTRY;
    if (entering) {
      if (run.Calls == killAt) {
        kill(pid, SIGKILL);
        WaitFor(pid, status);
        run.Killed = true;
        break;
      }
      ++run.Calls;
    }
    entering = !entering;
  }
  return run;
}

}  // namespace tidro::test

/*
 * Makes real accounts with useradd, runs functions as them in forked children, and mounts
 * throwaway drives. The accounts are looked up or made once per process and cached; LocalUser
 * hands out pointers into that cache, and RunAsUser and ChownTo take their ids from there. The
 * drive classes mount in the constructor and keep the reason of a failed mount as text, so a
 * caller asks Ok() before using the folder.
 */
#include "support/localusers.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "support/runcli.h"

namespace tidro::test {

namespace {

// The strings of the entry lie in `buf`, so they are copied into the result before it goes. An
// unknown name gives return code 0 with `found` null; an error counts as not found too.
std::optional<TLocalUser> Lookup(const std::string& name) {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  if (getpwnam_r(name.c_str(), &pw, buf, sizeof buf, &found) != 0 || !found) return std::nullopt;
  return TLocalUser{name, found->pw_uid, found->pw_gid, found->pw_dir};
}

// A filled slot and a reason can stand together: when the second account cannot be made, the first
// stays usable.
struct TAccounts {
  std::optional<TLocalUser> Users[2];
  std::string Why;
};

const TAccounts& Accounts() {
  static TAccounts accounts;
  static std::once_flag once;
  std::call_once(once, [] {
    if (geteuid() != 0) {
      accounts.Why = "only root can make and become other users (CI runs as root)";
      return;
    }
    const char* names[2] = {"tidroalice", "tidrobob"};
    for (int i = 0; i < 2; ++i) {
      if (!Lookup(names[i])) {
        // Keeps exit code -1 and an empty Err when neither path holds a useradd.
        TRunResult r;
        for (const char* useradd : {"/usr/sbin/useradd", "/sbin/useradd"}) {
          if (access(useradd, X_OK) != 0) continue;
          r = RunProgram(useradd,
                         {"--create-home", "--user-group", "--shell", "/bin/sh", names[i]});
          break;
        }
        // Two test binaries may race to make the same account: whoever lost finds it made.
        if (!Lookup(names[i])) {
          accounts.Why = std::string("useradd ") + names[i] + " failed (exit " +
                         std::to_string(r.ExitCode) + "): " + r.Err;
          return;
        }
      }
      accounts.Users[i] = Lookup(names[i]);
    }
  });
  return accounts;
}

}  // namespace

// The pointer stays good until the process ends. `why` is written only when null is returned.
const TLocalUser* LocalUser(int which, std::string* why) {
  const TAccounts& accounts = Accounts();
  if (which < 0 || which > 1 || !accounts.Users[which]) {
    if (why) *why = accounts.Why.empty() ? "no such test user" : accounts.Why;
    return nullptr;
  }
  return &*accounts.Users[which];
}

int RunAsUser(const TLocalUser& user, const std::function<int()>& fn) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // The groups and the gid go first: after setuid has given up root, the process may no longer
    // change them.
    if (setgroups(0, nullptr) != 0 || setgid(user.Gid) != 0 || setuid(user.Uid) != 0) _exit(125);
    int rc = 124;
    try {
      rc = fn();
    } catch (...) {
      rc = 123;
    }
    // _exit keeps the child from running the exit handlers and flushing the stdio buffers it
    // copied from the test. Only the low 8 bits of rc arrive: 256 would read as 0.
    _exit(rc);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

void ChownTo(const std::string& hostPath, const TLocalUser& user) {
  if (lchown(hostPath.c_str(), user.Uid, user.Gid) != 0)
    throw std::runtime_error("lchown " + hostPath + ": " + std::strerror(errno));
}

TTmpfsDrive::TTmpfsDrive(const std::string& folder, mode_t mode) : Path_(folder) {
  if (geteuid() != 0) {
    Why_ = "only root can mount a tmpfs (CI runs as root)";
    return;
  }
  std::error_code ec;
  // An error here is not looked at: a missing folder makes the mount below fail, and that gives
  // the reason.
  std::filesystem::create_directories(folder, ec);
  char opts[64];
  // %o writes the mode in octal, as the option wants it: 01777 becomes "mode=1777".
  snprintf(opts, sizeof opts, "mode=%o,size=64m", unsigned(mode));
  if (mount("tidro-test", folder.c_str(), "tmpfs", 0, opts) != 0) {
    Why_ = "cannot mount a tmpfs on " + folder + ": " + std::strerror(errno);
    return;
  }
  Mounted_ = true;
}

TTmpfsDrive::~TTmpfsDrive() {
  // A detaching unmount works even while files in the drive are still open, and uncovers the
  // folder for rmdir.
  if (Mounted_) umount2(Path_.c_str(), MNT_DETACH);
  rmdir(Path_.c_str());
}

TExt4Drive::TExt4Drive(const std::string& folder, mode_t mode)
    : Path_(folder), Image_(folder + ".img") {
  if (geteuid() != 0) {
    Why_ = "only root can mount a disk image (CI runs as root)";
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const int fd = open(Image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // 64 << 20 is 67108864 bytes (64 MiB). ftruncate only sets the length, so the blocks are not
  // written here.
  if (fd < 0 || ftruncate(fd, 64 << 20) != 0) {
    Why_ = "cannot make the image " + Image_ + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return;
  }
  close(fd);
  for (const char* mkfs : {"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"}) {
    if (access(mkfs, X_OK) != 0) continue;
    const TRunResult made = RunProgram(mkfs, {"-q", "-F", Image_});
    if (made.ExitCode != 0) {
      Why_ = "mkfs.ext4 failed: " + made.Err;
      return;
    }
    const TRunResult mounted = RunProgram("/bin/mount", {"-o", "loop", Image_, folder});
    if (mounted.ExitCode != 0) {
      Why_ = "cannot mount a loop device: " + mounted.Err;
      return;
    }
    // Set before the chmod, so that the destructor unmounts the drive even when the chmod fails.
    Mounted_ = true;
    if (chmod(folder.c_str(), mode) != 0) Why_ = "chmod: " + std::string(std::strerror(errno));
    // mkfs leaves lost+found, which no test expects.
    rmdir((folder + "/lost+found").c_str());
    return;
  }
  Why_ = "mkfs.ext4 is not installed";
}

TExt4Drive::~TExt4Drive() {
  // The unmount comes first: rmdir cannot remove a mount point, and the image is in use until
  // then.
  if (Mounted_) RunProgram("/bin/umount", {Path_});
  rmdir(Path_.c_str());
  unlink(Image_.c_str());
}

}  // namespace tidro::test

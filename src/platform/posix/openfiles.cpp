#include "platform/posix/openfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tidro {

namespace {

bool IsNumber(const char* Name) {
  if (!*Name) return false;
  for (; *Name; ++Name)
    if (*Name < '0' || *Name > '9') return false;
  return true;
}

bool Same(const struct stat& St, uint64_t Device, uint64_t Inode) {
  return uint64_t(St.st_dev) == Device && uint64_t(St.st_ino) == Inode;
}

// The descriptors of one process, and the program it runs.
bool HoldsOpen(int PidFd, uint64_t Device, uint64_t Inode) {
  struct stat st;
  // The links of /proc lead to the open files themselves, wherever they lie.
  if (fstatat(PidFd, "exe", &st, 0) == 0 && Same(st, Device, Inode)) return true;
  const int fdFd = openat(PidFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdFd < 0) return false;
  DIR* fds = fdopendir(fdFd);
  if (!fds) {
    close(fdFd);
    return false;
  }
  bool found = false;
  while (struct dirent* f = readdir(fds)) {
    if (!IsNumber(f->d_name)) continue;
    if (fstatat(fdFd, f->d_name, &st, 0) == 0 && S_ISREG(st.st_mode) && Same(st, Device, Inode)) {
      found = true;
      break;
    }
  }
  closedir(fds);
  return found;
}

// The memory maps of one process: "start-end perms offset major:minor inode path" a line,
// the device numbers in hexadecimal.
bool HoldsMapped(int PidFd, uint64_t Device, uint64_t Inode) {
  const int fd = openat(PidFd, "maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  close(fd);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Skip the address range, the permissions and the offset.
    size_t at = 0;
    for (int field = 0; field < 3 && at != std::string::npos; ++field) {
      at = line.find(' ', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) continue;
    char* next = nullptr;
    const unsigned long major = std::strtoul(line.c_str() + at, &next, 16);
    if (*next != ':') continue;
    const unsigned long minor = std::strtoul(next + 1, &next, 16);
    const unsigned long long ino = std::strtoull(next, nullptr, 10);
    if (ino == Inode && uint64_t(makedev(major, minor)) == Device) return true;
  }
  return false;
}

}  // namespace

bool ProcessHoldsFile(uint64_t Device, uint64_t Inode, TProcessHold What, const char* ProcRoot) {
  DIR* proc = opendir(ProcRoot);
  if (!proc) return false;
  const int procFd = dirfd(proc);
  bool found = false;
  while (!found) {
    struct dirent* p = readdir(proc);
    if (!p) break;
    if (!IsNumber(p->d_name)) continue;
    const int pidFd = openat(procFd, p->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pidFd < 0) continue;  // gone, or not ours to see
    found = (What == TProcessHold::All && HoldsOpen(pidFd, Device, Inode)) ||
            HoldsMapped(pidFd, Device, Inode);
    close(pidFd);
  }
  closedir(proc);
  return found;
}

}  // namespace tidro

/*
 * Takes a snapshot of the regular files that running processes have open or run from, as device
 * and inode pairs. Read walks the numbered process folders and their descriptor links, then sorts
 * the pairs; Holds searches them. Answers are only as fresh as the last Read.
 */
#include "platform/openfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tidro {

namespace {

bool IsNumber(const char* name) {
  if (!*name) return false;
  for (; *name; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

}  // namespace

void TOpenFiles::Read(const char* procRoot) {
  // Cleared first: if the process folder cannot be opened, the list stays empty and Holds answers
  // false.
  Ids_.clear();
  DIR* proc = opendir(procRoot);
  if (!proc) return;
  const int procFd = dirfd(proc);
  struct stat st;
  while (struct dirent* p = readdir(proc)) {
    if (!IsNumber(p->d_name)) continue;
    const int pidFd = openat(procFd, p->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pidFd < 0) continue;  // gone, or not ours to see
    // The links of /proc lead to the open files themselves, wherever they lie.
    if (fstatat(pidFd, "exe", &st, 0) == 0 && S_ISREG(st.st_mode))
      Ids_.emplace_back(uint64_t(st.st_dev), uint64_t(st.st_ino));
    const int fdFd = openat(pidFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(pidFd);
    if (fdFd < 0) continue;
    DIR* fds = fdopendir(fdFd);
    // On success the stream owns fdFd and closedir closes it; only a failure leaves it to be
    // closed here.
    if (!fds) {
      close(fdFd);
      continue;
    }
    while (struct dirent* f = readdir(fds)) {
      if (!IsNumber(f->d_name)) continue;
      if (fstatat(fdFd, f->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
        Ids_.emplace_back(uint64_t(st.st_dev), uint64_t(st.st_ino));
    }
    closedir(fds);
  }
  closedir(proc);
  std::sort(Ids_.begin(), Ids_.end());
  Ids_.erase(std::unique(Ids_.begin(), Ids_.end()), Ids_.end());
}

bool TOpenFiles::Holds(dev_t device, ino_t inode) const {
  return std::binary_search(Ids_.begin(), Ids_.end(),
                            std::make_pair(uint64_t(device), uint64_t(inode)));
}

}  // namespace tidro

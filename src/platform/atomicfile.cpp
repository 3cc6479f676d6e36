/*
 * Replaces a file by filling a temporary sibling and renaming it over the target, so readers see
 * the old bytes or the new ones. The first failing step sets `err`, which skips the later ones,
 * and the temporary file is then removed.
 */
#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace tidro {

namespace {

// The process's umask without changing it (umask() would, for a moment, for every thread).
mode_t CurrentUmask() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Umask:", 0) == 0) return mode_t(std::stoul(line.substr(6), nullptr, 8));
  return 022;
}

}  // namespace

int WriteAllBytes(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing sets no errno; without this the loop could spin forever.
    if (n == 0) return EIO;
    data += n;
    size -= size_t(n);
  }
  return 0;
}

int WriteFileAtomic(const std::string& path, const std::string& bytes) {
  std::string tmpl = path + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  mode_t mode;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // mkostemp makes the file private to its owner, and fchmod ignores the umask, so it is
    // subtracted here: 0666 with umask 022 gives 0644.
    mode = 0666 & ~CurrentUmask();
  }
  int err = WriteAllBytes(fd, bytes.data(), bytes.size());
  if (!err && fchmod(fd, mode) != 0) err = errno;
  if (!err && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(name.data(), path.c_str()) != 0) err = errno;
  if (err) {
    unlink(name.data());
    return err;
  }
  // Make the rename itself durable.
  std::string dir = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
  int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename has already happened, so a folder that cannot be opened does not fail the call.
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return 0;
}

}  // namespace tidro

// Helpers of the posix backend's tests: mounts inside a sandbox (only when the test runs as
// root), trash batches; and the environment guard of every system.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/envguard.h"

namespace tidro::test {

// A mount made by a test, undone when the object goes (before the sandbox is removed).
class TTestMount {
 public:
  // Mounts `source` on `target` (a bind mount when fsType is empty). Error() tells why
  // it did not happen; not root: EPERM.
  TTestMount(const std::string& source, const std::string& target, const std::string& fsType)
      : Target_(target) {
    if (geteuid() != 0) {
      Error_ = EPERM;
      return;
    }
    int rc = fsType.empty() ? mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr)
                            : mount(source.c_str(), target.c_str(), fsType.c_str(), 0, nullptr);
    Error_ = rc == 0 ? 0 : errno;
  }
  ~TTestMount() {
    if (Error_ == 0) umount2(Target_.c_str(), MNT_DETACH);
  }
  TTestMount(const TTestMount&) = delete;
  TTestMount& operator=(const TTestMount&) = delete;
  int Error() const { return Error_; }
  std::string Why() const {
    return "cannot mount in the sandbox (needs root): " + std::string(std::strerror(Error_));
  }

 private:
  std::string Target_;
  int Error_ = 0;
};

// A trash batch of paths without identities; the first failure of the batch, 0 when all went.
inline int TrashAll(IPlatform& P, const std::vector<std::string>& Paths) {
  std::vector<TTrashItem> items;
  for (const auto& p : Paths)
    items.push_back({p, {}});
  for (int result : P.TrashFiles(items))
    if (result) return result;
  return 0;
}

}  // namespace tidro::test

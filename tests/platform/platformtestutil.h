// Helpers of the posix backend's tests: environment variables set for one test, and mounts
// inside a sandbox (only when the test runs as root).
#pragma once

#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tidro::test {

// Sets variables for the lifetime of the object and puts the old values back.
class TEnvGuard {
 public:
  TEnvGuard() = default;
  TEnvGuard(const TEnvGuard&) = delete;
  TEnvGuard& operator=(const TEnvGuard&) = delete;
  ~TEnvGuard() {
    for (auto it = Saved_.rbegin(); it != Saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }
  void Set(const std::string& name, const std::string& value) {
    const char* old = getenv(name.c_str());
    Saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    const char* old = getenv(name.c_str());
    Saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> Saved_;
};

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

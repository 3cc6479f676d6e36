// Environment variables set for one test and put back afterwards, on every system.
#pragma once

#include <stdlib.h>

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
        Put(it->first, *it->second);
      else
        Remove(it->first);
    }
  }
  void Set(const std::string& name, const std::string& value) {
    const char* old = getenv(name.c_str());
    Saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    Put(name, value);
  }
  void Unset(const std::string& name) {
    const char* old = getenv(name.c_str());
    Saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    Remove(name);
  }

 private:
  static void Put(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
  }
  static void Remove(const std::string& name) {
#ifdef _WIN32
    _putenv_s(name.c_str(), "");  // an empty value removes the variable there
#else
    unsetenv(name.c_str());
#endif
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> Saved_;
};

}  // namespace tidro::test

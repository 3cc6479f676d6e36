// A platform whose program files live in memory, so settings-file logic can be tested
// without touching disk; a test can make every write from the n-th on fail.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "platform/fake/fakeplatform.h"

namespace tidro::test {

class TMemHostFiles : public TFakePlatform {
 public:
  std::map<std::string, std::string> Files;
  int WritesLeft = -1;  // -1: every write succeeds
  int Writes = 0;

  bool HostFileExists(const std::string& hostPath) override { return Files.count(hostPath) > 0; }
  std::string ReadHostFile(const std::string& hostPath) override {
    const auto it = Files.find(hostPath);
    if (it == Files.end()) throw std::runtime_error("No such file or directory");
    return it->second;
  }
  void WriteHostFileAtomic(const std::string& hostPath, const std::string& bytes) override {
    if (WritesLeft == 0) throw std::runtime_error("Stream write error");
    if (WritesLeft > 0) --WritesLeft;
    ++Writes;
    Files[hostPath] = bytes;
  }
};

}  // namespace tidro::test

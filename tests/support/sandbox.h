// A temporary folder of a test's own, removed with everything in it when the test ends.
#pragma once

#include <string>

namespace tidro::test {

class TSandbox {
 public:
  TSandbox();
  ~TSandbox();
  TSandbox(const TSandbox&) = delete;
  TSandbox& operator=(const TSandbox&) = delete;

  const std::string& Root() const { return Root_; }
  // Root + "/" + relative
  std::string Path(const std::string& relative) const;
  // Creates the file (and its folders) with the given content; returns its host path.
  std::string WriteFile(const std::string& relative, const std::string& content = "") const;
  std::string MakeDir(const std::string& relative) const;
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string Root_;
};

}  // namespace tidro::test

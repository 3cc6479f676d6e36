// A temporary folder of a test's own, removed with everything in it when the test ends.
#pragma once

#include <cstdint>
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

// Making entries of a test tree the same way on every system (host paths).
// Sets the last access and write times (seconds since 1970 UTC).
void SetFileTimes(const std::string& hostPath, int64_t unixSeconds);
// Mode 0444 (on Windows: the read-only attribute).
void MakeReadOnly(const std::string& hostPath);
// A symbolic link to `target` (a file or folder, which may be missing); false where the
// test build cannot make links (MinGW's std::filesystem), so a tree has none there.
bool MakeLink(const std::string& target, const std::string& linkPath);

}  // namespace tidro::test

// The log of a clean-up or test run: one text file, lines ending with CR LF, every write
// under one lock so that the main thread's lines never split the worker's.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tidro {

class IOutFile;

// Told of each failure entry the log takes (the line "ERR\t" and the path, then "\t* " and
// the reason), on the writing thread, once the entry is in the file.
using TFailureObserver = std::function<void(const std::string& Path, const std::string& Reason)>;

class TRunLog {
 public:
  explicit TRunLog(std::unique_ptr<IOutFile> File, TFailureObserver OnFailure = nullptr);
  TRunLog(const TRunLog&) = delete;
  TRunLog& operator=(const TRunLog&) = delete;

  // Each line gets CR LF. Throws std::runtime_error when the file does not take the bytes.
  void WriteLine(const std::string& Line);
  // Several lines in one write, never split by another thread's lines.
  void WriteLines(const std::vector<std::string>& Lines);
  // Lines that already end with CR LF, none of them a failure entry, in one write.
  void WriteText(const std::string& Text);
  void Flush();
  // Closes the file; later writes are ignored.
  void Close();

 private:
  std::mutex Mutex_;
  std::unique_ptr<IOutFile> File_;
  TFailureObserver OnFailure_;
};

}  // namespace tidro

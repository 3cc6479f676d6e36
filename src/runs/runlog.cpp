#include "runs/runlog.h"

#include "platform/platform.h"

namespace tidro {

TRunLog::TRunLog(std::unique_ptr<IOutFile> File) : File_(std::move(File)) {}

void TRunLog::WriteLine(const std::string& Line) {
  WriteLines({Line});
}

void TRunLog::WriteLines(const std::vector<std::string>& Lines) {
  std::string bytes;
  for (const auto& line : Lines)
    bytes += line + "\r\n";
  std::lock_guard<std::mutex> lock(Mutex_);
  if (File_) File_->Write(bytes);
}

void TRunLog::Flush() {
  std::lock_guard<std::mutex> lock(Mutex_);
  if (File_) File_->Flush();
}

void TRunLog::Close() {
  std::unique_ptr<IOutFile> file;
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    file = std::move(File_);
  }
  if (file) file->Close();
}

}  // namespace tidro

/*
 * Turns lines into CR LF text and hands it to the log file under Mutex_, so calls from different
 * threads cannot interleave. Close takes File_ away under that lock, after which writes and
 * flushes do nothing.
 */
#include "runs/runlog.h"

#include "platform/platform.h"

namespace tidro {

TRunLog::TRunLog(std::unique_ptr<IOutFile> File, TFailureObserver OnFailure)
    : File_(std::move(File)), OnFailure_(std::move(OnFailure)) {}

void TRunLog::WriteLine(const std::string& Line) {
  WriteLines({Line});
}

void TRunLog::WriteLines(const std::vector<std::string>& Lines) {
  std::string bytes;
  for (const auto& line : Lines)
    bytes += line + "\r\n";
  std::lock_guard<std::mutex> lock(Mutex_);
  if (!File_) return;
  File_->Write(bytes);
  if (!OnFailure_) return;
  // A failure entry is recognized only when both of its lines arrive in one call. OnFailure_ runs
  // with Mutex_ held, so it must not call back into this log.
  for (size_t i = 0; i + 1 < Lines.size(); ++i)
    if (Lines[i].rfind("ERR\t", 0) == 0 && Lines[i + 1].rfind("\t* ", 0) == 0)
      OnFailure_(Lines[i].substr(4), Lines[i + 1].substr(3));
}

void TRunLog::WriteText(const std::string& Text) {
  std::lock_guard<std::mutex> lock(Mutex_);
  if (File_) File_->Write(Text);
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

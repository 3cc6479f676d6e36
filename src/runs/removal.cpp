#include "runs/removal.h"

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "runs/runlog.h"

namespace tidro {

std::string HoldingFolderTarget(const std::string& Path) {
  if (Path.size() < 2) return Path;
  return Path.substr(0, 2) + "\\" + kHoldingFolderName + Path.substr(2);
}

TRemoval::TRemoval(IPlatform& Platform, std::array<TDriveBinInfo, 26>& DriveBinInfo,
                   std::function<void(int32_t)> ShowTypeFileCount)
    : DriveBinInfo(DriveBinInfo),
      Platform_(Platform),
      ShowTypeFileCount_(std::move(ShowTypeFileCount)) {}

void TRemoval::BeginRun() {
  TypeFileCount = FilesRemoved = FilesRecoverable = FilesFailed = 0;
  BytesRemoved = 0;
  RecycleBuffer.assign(kRecycleBufferSize, 0);
  RecycleBufferPos = 0;
}

void TRemoval::ReleaseRecycleBuffer() {
  RecycleBuffer.clear();
  RecycleBuffer.shrink_to_fit();
  RecycleBufferPos = 0;
}

void TRemoval::WriteLines(const std::vector<std::string>& Lines) {
  if (LogFile) LogFile->WriteLines(Lines);
}

void TRemoval::Removed(const std::string& Path, int64_t Size, bool Recoverable) {
  WriteLines({"\t" + EscapeName(Path)});
  ++FilesRemoved;
  if (Recoverable) ++FilesRecoverable;
  ++TypeFileCount;
  if (ShowTypeFileCount_) ShowTypeFileCount_(TypeFileCount);
  BytesRemoved += Size;
}

void TRemoval::Failed(const std::string& Path, int ErrorCode) {
  WriteLines({"ERR\t" + EscapeName(Path), "\t* " + Platform_.SysErrorMessage(ErrorCode)});
  ++FilesFailed;
}

void TRemoval::CleanFileProc(const std::string& Path, int64_t Size) {
  switch (CurrentMethod) {
    case 0:
      RecycleFile(Path, Size);
      break;
    case 1:
      if (!Path.empty()) MoveToHoldingFolder(Path, Size);
      break;
    case 2:
      if (!Path.empty()) DeletePermanently(Path, Size);
      break;
    default:
      break;
  }
}

void TRemoval::TestFileProc(const std::string& Path, int64_t Size) {
  if (Path.empty()) return;
  if (SeenFiles.count(Path)) {
    WriteLines({"\t(" + EscapeName(Path) + ") dupe"});
    return;
  }
  SeenFiles.insert(Path);
  WriteLines({"\t" + EscapeName(Path)});
  ++FilesRemoved;
  ++TypeFileCount;
  if (ShowTypeFileCount_) ShowTypeFileCount_(TypeFileCount);
  BytesRemoved += Size;
  if (CurrentMethod == 0) {
    const char c = Path[0];
    if (c >= 'A' && c <= 'Z')
      DriveBinInfo[c - 'A'].TestBytes += Size;
    else if (c >= 'a' && c <= 'z')
      DriveBinInfo[c - 'a'].TestBytes += Size;
  }
}

void TRemoval::RecycleFile(const std::string& Path, int64_t Size) {
  if (RecycleBuffer.size() < kRecycleBufferSize) RecycleBuffer.assign(kRecycleBufferSize, 0);
  if (Path.empty() || RecycleBufferPos + Path.size() > kRecycleBufferLimit) FlushRecycleBuffer();
  if (Path.empty() || !Platform_.FileExists(Path)) return;
  if (Path.size() > kRecycleBufferLimit) {
    // Too long for even an empty batch.
    Failed(Path, ENAMETOOLONG);
    return;
  }
  std::memcpy(RecycleBuffer.data() + RecycleBufferPos, Path.data(), Path.size());
  RecycleBuffer[RecycleBufferPos + Path.size()] = 0;
  RecycleBufferPos += Path.size() + 1;
  ++FilesRemoved;
  ++FilesRecoverable;
  ++TypeFileCount;
  if (ShowTypeFileCount_) ShowTypeFileCount_(TypeFileCount);
  BytesRemoved += Size;
}

std::vector<std::string> TRemoval::BufferedPaths() const {
  std::vector<std::string> paths;
  size_t pos = 0;
  while (pos < RecycleBufferPos && pos < RecycleBuffer.size() && RecycleBuffer[pos] != 0) {
    const char* start = RecycleBuffer.data() + pos;
    const size_t len = std::strlen(start);
    paths.emplace_back(start, len);
    pos += len + 1;
  }
  return paths;
}

void TRemoval::FlushRecycleBuffer() {
  const std::vector<std::string> paths = BufferedPaths();
  // Emptied first, so that a log that fails half-way never hands a path over twice.
  std::fill(RecycleBuffer.begin(), RecycleBuffer.end(), 0);
  RecycleBufferPos = 0;
  size_t start = 0;
  while (start < paths.size()) {
    const std::vector<std::string> batch(paths.begin() + start, paths.end());
    const int result = Platform_.TrashFiles(batch);
    size_t i = start;
    while (i < paths.size() && !Platform_.FileExists(paths[i]))
      WriteLines({"\t" + EscapeName(paths[i++])});
    if (i >= paths.size()) break;
    // This file is still there: take it back out of the counts; hand the rest over again.
    WriteLines({"ERR\t" + EscapeName(paths[i]), "\t* " + Platform_.SysErrorMessage(result)});
    --FilesRemoved;
    --FilesRecoverable;
    --TypeFileCount;
    ++FilesFailed;
    BytesRemoved -= FileSizeOf(paths[i]);
    start = i + 1;
  }
}

int TRemoval::CheckHoldingPath(const std::string& Target) {
  // Every folder from the holding folder down to the target's own folder must be a real
  // folder: a link there would move or delete files somewhere else.
  const size_t last = Target.rfind('\\');
  for (size_t pos = Target.find('\\', 3); pos != std::string::npos && pos <= last;
       pos = Target.find('\\', pos + 1)) {
    const auto data = Platform_.FindFile(Target.substr(0, pos));
    if (data && (data->Attributes & faReparsePoint)) return ELOOP;
    if (pos == last) break;
  }
  return 0;
}

bool InHoldingFolder(const std::string& Path) {
  const std::string folder = Path.substr(0, 2) + "\\" + kHoldingFolderName + "\\";
  return Path.size() > folder.size() && SameText(Path.substr(0, folder.size()), folder);
}

void TRemoval::MoveToHoldingFolder(const std::string& Path, int64_t Size) {
  // A file that is held already stays where it is.
  if (InHoldingFolder(Path)) {
    Failed(Path, EEXIST);
    return;
  }
  const std::string target = HoldingFolderTarget(Path);
  const size_t slash = target.rfind('\\');
  Platform_.ForceDirectories(target.substr(0, slash));  // a failure shows as a failed move
  int error = CheckHoldingPath(target);
  if (error == 0) {
    // An older copy from an earlier run gives way to the newer file. A link there is removed
    // itself; its target is never touched.
    const auto existing = Platform_.FindFile(target);
    if (existing && Platform_.SameEntry(Path, target)) {
      // The target is the file itself, reached by another road: deleting the "older copy"
      // would delete the file.
      error = EEXIST;
    } else if (existing && !existing->IsDirectory()) {
      if (!(existing->Attributes & faReparsePoint)) Platform_.SetFileAttributes(target, faNormal);
      Platform_.DeleteFile(target);
    }
    if (error == 0) error = Platform_.MoveFile(Path, target);
  }
  if (error == 0)
    Removed(Path, Size, true);
  else
    Failed(Path, error);
}

void TRemoval::DeletePermanently(const std::string& Path, int64_t Size) {
  const int error = Platform_.DeleteFile(Path);
  if (error == 0)
    Removed(Path, Size, false);
  else
    Failed(Path, error);
}

int64_t TRemoval::FileSizeOf(const std::string& Path) {
  const auto data = Platform_.FindFile(Path);
  return data ? int64_t(data->Size()) : 0;
}

}  // namespace tidro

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
  Buffered_.clear();
  HeldFrom_.clear();
  HeldTo_.clear();
  std::lock_guard<std::mutex> lock(TestMutex_);
  TestLines_.clear();
  TestBytes_.clear();
}

void TRemoval::ReleaseRecycleBuffer() {
  RecycleBuffer.clear();
  RecycleBuffer.shrink_to_fit();
  RecycleBufferPos = 0;
  Buffered_.clear();
}

void TRemoval::WriteLines(const std::vector<std::string>& Lines) {
  if (LogFile) LogFile->WriteLines(Lines);
}

void TRemoval::Record(const std::string& Path, int64_t Size, TFileOutcome Outcome,
                      const std::string& Reason) {
  if (FileRecorded) FileRecorded(TFileRecord{Path, Size, Outcome, Reason});
}

void TRemoval::Removed(const std::string& Path, int64_t Size, bool Recoverable) {
  WriteLines({"\t" + EscapeName(Path)});
  Record(Path, Size, TFileOutcome::Removed);
  ++FilesRemoved;
  if (Recoverable) ++FilesRecoverable;
  ++TypeFileCount;
  if (ShowTypeFileCount_) ShowTypeFileCount_(TypeFileCount);
  BytesRemoved += Size;
}

void TRemoval::Failed(const std::string& Path, int ErrorCode, int64_t Size) {
  const std::string reason = Platform_.SysErrorMessage(ErrorCode);
  WriteLines({"ERR\t" + EscapeName(Path), "\t* " + reason});
  Record(Path, Size, TFileOutcome::Failed, reason);
  ++FilesFailed;
}

void TRemoval::CleanFileProc(const std::string& Path, int64_t Size, const TFileIdentity& Id) {
  switch (CurrentMethod) {
    case 0:
      RecycleFile(Path, Size, Id);
      break;
    case 1:
      if (!Path.empty()) MoveToHoldingFolder(Path, Size, Id);
      break;
    case 2:
      if (!Path.empty()) DeletePermanently(Path, Size, Id);
      break;
    default:
      break;
  }
}

namespace {
// The test lines that wait for the log at most.
constexpr size_t kTestLinesBound = 64 << 10;
}  // namespace

std::string TRemoval::TestLineText(const TTestLine& Line) {
  return Line.Dupe ? "\t(" + EscapeName(Line.Path) + ") dupe" : "\t" + EscapeName(Line.Path);
}

void TRemoval::TestFileProc(const std::string& Path, int64_t Size, const TFileIdentity&) {
  std::lock_guard<std::mutex> lock(TestMutex_);
  if (Path.empty()) {
    FlushTestLines();
    return;
  }
  const bool dupe = !SeenFiles.Insert(Path);
  TestLines_.push_back({Path, Size, dupe, CurrentMethod == 0});
  TestBytes_ += TestLineText(TestLines_.back());
  TestBytes_ += "\r\n";
  if (TestBytes_.size() >= kTestLinesBound) FlushTestLines();
}

void TRemoval::WriteAfterTestLines(const std::vector<std::string>& Lines) {
  std::lock_guard<std::mutex> lock(TestMutex_);
  FlushTestLines();
  WriteLines(Lines);
}

void TRemoval::FlushTestLines() {
  if (TestLines_.empty()) return;
  std::vector<TTestLine> lines = std::move(TestLines_);
  std::string bytes = std::move(TestBytes_);
  TestLines_.clear();
  TestBytes_.clear();
  bool whole = true;
  try {
    if (LogFile) LogFile->WriteText(bytes);
  } catch (const std::exception&) {
    whole = false;
  }
  if (whole) {
    for (const auto& line : lines)
      Account(line);
    return;
  }
  // The log did not take them all: line by line, as far as it takes them, so that the log
  // and the counts end where a run that writes each line at once would end.
  size_t i = 0;
  try {
    for (; i < lines.size(); ++i) {
      WriteLines({TestLineText(lines[i])});
      Account(lines[i]);
    }
  } catch (const std::exception&) {
    // The file whose line failed counts as seen, those after it were never looked at.
    for (size_t k = i + 1; k < lines.size(); ++k)
      if (!lines[k].Dupe) SeenFiles.Erase(lines[k].Path);
    throw;
  }
}

void TRemoval::Account(const TTestLine& Line) {
  if (Line.Dupe) {
    Record(Line.Path, Line.Size, TFileOutcome::Dupe);
    return;
  }
  Record(Line.Path, Line.Size, TFileOutcome::Listed);
  ++FilesRemoved;
  ++TypeFileCount;
  if (ShowTypeFileCount_) ShowTypeFileCount_(TypeFileCount);
  BytesRemoved += Line.Size;
  if (Line.ToBin) {
    const char c = Line.Path[0];
    if (c >= 'A' && c <= 'Z')
      DriveBinInfo[c - 'A'].TestBytes += Line.Size;
    else if (c >= 'a' && c <= 'z')
      DriveBinInfo[c - 'a'].TestBytes += Line.Size;
  }
}

void TRemoval::RecycleFile(const std::string& Path, int64_t Size, const TFileIdentity& Id) {
  if (RecycleBuffer.size() < kRecycleBufferSize) RecycleBuffer.assign(kRecycleBufferSize, 0);
  if (Path.empty() || RecycleBufferPos + Path.size() > kRecycleBufferLimit) FlushRecycleBuffer();
  if (Path.empty() || !Platform_.FileExists(Path)) return;
  if (Path.size() > kRecycleBufferLimit) {
    // Too long for even an empty batch.
    Failed(Path, ENAMETOOLONG, Size);
    return;
  }
  std::memcpy(RecycleBuffer.data() + RecycleBufferPos, Path.data(), Path.size());
  RecycleBuffer[RecycleBufferPos + Path.size()] = 0;
  RecycleBufferPos += Path.size() + 1;
  Buffered_.push_back({Id, Size});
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
  std::vector<TBufferedFile> found = std::move(Buffered_);
  found.resize(paths.size());
  // Emptied first, so that a log that fails half-way never hands a path over twice.
  std::fill(RecycleBuffer.begin(), RecycleBuffer.end(), 0);
  RecycleBufferPos = 0;
  Buffered_.clear();
  if (paths.empty()) return;
  std::vector<TTrashItem> items;
  items.reserve(paths.size());
  for (size_t i = 0; i < paths.size(); ++i)
    items.push_back({paths[i], found[i].Identity});
  std::vector<int> results = Platform_.TrashFiles(items);
  results.resize(paths.size(), EIO);
  std::vector<std::string> lines;
  std::vector<TFileRecord> records;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (results[i] == 0) {
      lines.push_back("\t" + EscapeName(paths[i]));
      records.push_back({paths[i], found[i].Size, TFileOutcome::Removed, ""});
      continue;
    }
    // Counted when it was buffered: taken back out.
    --FilesRemoved;
    --FilesRecoverable;
    --TypeFileCount;
    BytesRemoved -= found[i].Size;
    // Gone before its turn, or written to since its type judged it: nothing was done to it,
    // as to a file its type did not take. A trash that failed never reports ENOENT (its own
    // codes carry the reason), so every file it leaves is logged below.
    if (results[i] == ENOENT || results[i] == kErrFileRewritten) continue;
    const std::string reason = IsTrashFault(results[i])
                                   ? "The trash could not take the file: " +
                                         Platform_.SysErrorMessage(results[i] - kErrTrashFault)
                                   : Platform_.SysErrorMessage(results[i]);
    lines.push_back("ERR\t" + EscapeName(paths[i]));
    lines.push_back("\t* " + reason);
    records.push_back({paths[i], found[i].Size, TFileOutcome::Failed, reason});
    ++FilesFailed;
  }
  if (ShowTypeFileCount_) ShowTypeFileCount_(TypeFileCount);
  WriteLines(lines);
  for (const auto& record : records)
    if (FileRecorded) FileRecorded(record);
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

void RemoveEmptyHeldFolders(IPlatform& Platform, std::string Folder) {
  while (InHoldingFolder(Folder) && Platform.RemoveEmptyFolder(Folder) == 0)
    Folder.erase(Folder.rfind('\\'));
}

namespace {
// How often a hold is tried again when the folder made for it vanished before the file came
// (another run, or a restore, took it away as empty in between).
constexpr int kHoldAttempts = 8;
}  // namespace

void TRemoval::MoveToHoldingFolder(const std::string& Path, int64_t Size, const TFileIdentity& Id) {
  // A file that is held already stays where it is.
  if (InHoldingFolder(Path)) {
    Failed(Path, EEXIST, Size);
    return;
  }
  const std::string target = HoldingFolderTarget(Path);
  const size_t slash = target.rfind('\\');
  const std::string folder = Path.substr(0, Path.rfind('\\'));
  // The folders of the last hold were found to be two folders, and the holding path to hold
  // no link or mount point: the files of one folder that follow need not be looked at so.
  const bool checked =
      folder == HeldFrom_ && target.compare(0, slash, HeldTo_) == 0 && HeldTo_.size() == slash;
  HeldFrom_.clear();
  HeldTo_.clear();
  // The target may be the file itself, reached by another road: it is never replaced.
  int error = !checked && Platform_.SameEntry(Path, target) ? EEXIST : 0;
  // An older copy from an earlier run gives way to the newer file in one atomic rename, and
  // only once the file is known to be there: a file that is gone leaves the older copy alone.
  // A link there is replaced itself; its target is never touched. The folders are made on
  // the way and every one is checked: a link there would move the file somewhere else.
  bool vanished = false;
  for (int attempt = 0; error == 0 && attempt < kHoldAttempts; ++attempt) {
    error = checked && attempt == 0 ? 0 : CheckHoldingPath(target);
    if (error == 0) error = Platform_.HoldFile(Path, target, Id);
    if (error != ENOENT) break;
    // Gone: the file itself (nothing more to do) or the folder made for it (made again).
    const auto found = Platform_.FindFile(Path);
    vanished = !found || (Id.Known() && !found->Identity.SameEntry(Id));
    if (vanished) break;
  }
  if (error == 0) {
    // Two roads to one folder would make the next file of this folder its own target.
    const std::string heldFolder = target.substr(0, slash);
    const auto from = checked ? std::nullopt : Platform_.FindFile(folder);
    const auto to = checked ? std::nullopt : Platform_.FindFile(heldFolder);
    if (checked ||
        (from && to && from->Identity.Known() && !from->Identity.SameEntry(to->Identity))) {
      HeldFrom_ = folder;
      HeldTo_ = heldFolder;
    }
    Removed(Path, Size, true);
    return;
  }
  // Written to since its type judged it: left as a file its type did not take.
  if (error == kErrFileRewritten) {
    RemoveEmptyHeldFolders(Platform_, target.substr(0, slash));
    return;
  }
  // The folders made for a file that did not come are not left behind, unless the file went
  // away: then another run most likely took it and is filling those very folders (should its
  // move fail, it takes them away itself). A run that fills a folder taken away meanwhile
  // makes it again.
  if (!vanished) RemoveEmptyHeldFolders(Platform_, target.substr(0, slash));
  Failed(Path, error, Size);
}

void TRemoval::DeletePermanently(const std::string& Path, int64_t Size, const TFileIdentity& Id) {
  const int error = Platform_.DeleteFile(Path, Id);
  if (error == 0)
    Removed(Path, Size, false);
  else if (error != kErrFileRewritten)  // written to since judged: left, as not taken
    Failed(Path, error, Size);
}

int64_t TRemoval::FileSizeOf(const std::string& Path) {
  const auto data = Platform_.FindFile(Path);
  return data ? int64_t(data->Size()) : 0;
}

}  // namespace tidro

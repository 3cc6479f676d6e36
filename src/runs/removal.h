// The per-file callbacks of a clean-up or test run and the three clean-up methods: the
// Recycle Bin (in batches), the holding folder and permanent deletion. The object holds the
// run's counters and buffers; the run controller owns it and resets it for each run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runs/recyclebin.h"
#include "runs/seenfiles.h"
#include "util/textutil.h"

namespace tidro {

class TRunLog;

// The Recycle Bin batch: paths each followed by a zero byte, the list ending with one more
// zero byte. A path is taken only while the bytes used plus its length stay within the limit.
constexpr size_t kRecycleBufferSize = 16384;
constexpr size_t kRecycleBufferLimit = 16382;

// Name of the holding folder at the root of a file's drive.
inline constexpr const char* kHoldingFolderName = "Tidro$$$.$$$";

// The holding folder's place for Path: its name inserted after the drive letter and colon.
std::string HoldingFolderTarget(const std::string& Path);
// True when Path lies inside the holding folder of its drive.
bool InHoldingFolder(const std::string& Path);
// Removes Folder and the folders above it while they are empty, up to but not including
// the holding folder itself: its folders only mirror the places of files held there.
void RemoveEmptyHeldFolders(IPlatform& Platform, std::string Folder);

// What became of one file of a run, as its log line says: handed to its method, listed by a
// test run, listed before in this test run (a duplicate), or not removed (Reason says why).
enum class TFileOutcome { Removed, Listed, Dupe, Failed };
struct TFileRecord {
  std::string Path;  // drive form, the exact bytes of the name
  int64_t Size = 0;
  TFileOutcome Outcome = TFileOutcome::Removed;
  std::string Reason;  // Failed: the log's reason text
};
// Told of every file line once it is in the log, on the thread that wrote it.
using TFileRecordObserver = std::function<void(const TFileRecord& Record)>;

class TRemoval {
 public:
  // ShowTypeFileCount is called (on the calling thread) whenever TypeFileCount changed and
  // must be shown; it passes the text on to the main thread.
  TRemoval(IPlatform& Platform, std::array<TDriveBinInfo, 26>& DriveBinInfo,
           std::function<void(int32_t)> ShowTypeFileCount);

  TRunLog* LogFile = nullptr;  // the run's log, set while a run is active
  int32_t CurrentMethod = 0;
  int32_t TypeFileCount = 0;
  int32_t FilesRemoved = 0;
  int32_t FilesRecoverable = 0;
  int32_t FilesFailed = 0;
  int64_t BytesRemoved = 0;
  std::vector<char> RecycleBuffer;  // empty outside a run
  size_t RecycleBufferPos = 0;
  TSeenFiles SeenFiles;
  std::array<TDriveBinInfo, 26>& DriveBinInfo;
  TFileRecordObserver FileRecorded;  // may be empty

  // Starting a run: counters to zero, a zeroed buffer.
  void BeginRun();
  void ReleaseRecycleBuffer();

  // The FileProc of a clean-up run; an empty path flushes the Recycle Bin buffer. Each
  // method acts only on the entry that still has the identity the search found (when known).
  void CleanFileProc(const std::string& Path, int64_t Size, const TFileIdentity& Id = {});
  // The FileProc of a test run; an empty path writes the lines that wait. A test run removes
  // nothing, so its lines wait and go to the log together (a killed test run loses only log
  // lines); a file counts once its line is in the log, as in a clean-up run.
  void TestFileProc(const std::string& Path, int64_t Size, const TFileIdentity& Id = {});
  // Writes the test lines that wait, then Lines, with no line of the search between.
  void WriteAfterTestLines(const std::vector<std::string>& Lines);

  void RecycleFile(const std::string& Path, int64_t Size, const TFileIdentity& Id = {});
  // Hands the buffered files to the Recycle Bin. A log line and a count stand only for a file
  // this run moved: a file that is gone by now is dropped without a word, one that stayed is
  // logged as failed, and the rest of the batch goes all the same.
  void FlushRecycleBuffer();
  void MoveToHoldingFolder(const std::string& Path, int64_t Size, const TFileIdentity& Id = {});
  void DeletePermanently(const std::string& Path, int64_t Size, const TFileIdentity& Id = {});
  // The size a file search reports for Path; 0 when nothing is found.
  int64_t FileSizeOf(const std::string& Path);

  // The paths waiting in the buffer, in order.
  std::vector<std::string> BufferedPaths() const;

 private:
  void Removed(const std::string& Path, int64_t Size, bool Recoverable);
  void Failed(const std::string& Path, int ErrorCode, int64_t Size = 0);
  void WriteLines(const std::vector<std::string>& Lines);
  void Record(const std::string& Path, int64_t Size, TFileOutcome Outcome,
              const std::string& Reason = "");
  // 0 when no folder of Target's path below the drive root is a link or mount point.
  int CheckHoldingPath(const std::string& Target);

  // Besides each buffered path, in the same order: what the search found it as.
  struct TBufferedFile {
    TFileIdentity Identity;
    int64_t Size = 0;
  };
  std::vector<TBufferedFile> Buffered_;
  // The folder of the last file held and its held folder, checked for it (see
  // MoveToHoldingFolder); empty after anything else.
  std::string HeldFrom_, HeldTo_;

  // A test run's file line that waits for the log.
  struct TTestLine {
    std::string Path;
    int64_t Size = 0;
    bool Dupe = false;
    bool ToBin = false;  // its size counts for its drive's Recycle Bin
  };
  static std::string TestLineText(const TTestLine& Line);
  void FlushTestLines();  // TestMutex_ held
  void Account(const TTestLine& Line);
  std::mutex TestMutex_;
  std::vector<TTestLine> TestLines_;
  std::string TestBytes_;  // their text, CR LF after each

  IPlatform& Platform_;
  std::function<void(int32_t)> ShowTypeFileCount_;
};

}  // namespace tidro

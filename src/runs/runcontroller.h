// The clean-up, test and count runs of the main list, for every front end: the main window
// of the GUI and tidro-cli drive the same controller through IRunHost, so their logs are the
// same byte for byte.
//
// Everything here runs on the main thread, except the per-file callbacks, which run on the
// search worker (TRemoval); the texts they show are posted to the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runs/junkdelthread.h"
#include "runs/recyclebin.h"
#include "runs/removal.h"
#include "runs/runhost.h"
#include "runs/runlog.h"
#include "util/programfiles.h"
#include "util/stopevent.h"

namespace tidro {

inline constexpr const char* kCleanupCaption = "&Clean up";
inline constexpr const char* kCleanupHint = "Process all checked junk file types now";
// The count command first reads "C&ount"; once a count has ended it reads "Coun&t".
inline constexpr const char* kCountStartCaption = "C&ount";
inline constexpr const char* kCountCaption = "Coun&t";
inline constexpr const char* kCountHint =
    "Count the number of files matching the selected junk file type";
inline constexpr const char* kStopCaption = "Stop";
inline constexpr const char* kStopCountHint = "Stop counting files";

// The per-user folders of the program's files (OwnFileFolders) as a search names them, for
// TSearchEnv::DataFolders; a folder no drive holds is left out.
std::vector<std::string> WalkOwnFileFolders(IPlatform& Platform, const TProgramFiles& Files);

enum TRunStateValue : int { rsIdle = 0, rsCounting = 1, rsCleaning = 2 };

// How the last clean-up, test or count request ended, for front ends without windows.
struct TRunOutcome {
  bool Started = false;       // a run (or count) was started
  bool Stopped = false;       // the user stopped it
  bool BinRefused = false;    // Recycle Bin types were disabled and the run did not start
  bool BinChanged = false;    // the Recycle Bin check unchecked rows
  bool BinTooSmall = false;   // test run: some drive's Recycle Bin is too small
  bool Locked = false;        // another run held the run lock
  bool UnsafeFile = false;    // a file of the program that another user could replace was refused
  std::string Error;          // an error that ended or prevented the run
  std::string Summary;        // the summary without its closing question
  std::string LogFileName;    // host path of the run's log
  std::vector<int> TypeRows;  // the rows whose types were begun, in order
  // The counters a count run ends with (all zero when it was stopped).
  struct {
    int32_t FoldersSearched = 0, FilesMatched = 0, FilesRestricted = 0, FilesProtected = 0;
    int64_t BytesMatched = 0;
  } Count;
};

class TRunController {
 public:
  // Env, Host, BinCheck and Files must outlive the controller. The host calls Shutdown()
  // before it releases anything a run uses.
  TRunController(TSearchEnv& Env, IRunHost& Host, TRecycleBinCheck& BinCheck,
                 const TProgramFiles& Files);
  ~TRunController();
  TRunController(const TRunController&) = delete;
  TRunController& operator=(const TRunController&) = delete;

  // ---- Run state ----------------------------------------------------------------------
  int RunState = rsIdle;
  bool TestMode = false;
  std::unique_ptr<IStopEvent> StopEvent;  // exists while a run is active
  std::unique_ptr<TRunLog> LogFile;       // open while a clean-up or test run is active
  int CurrentTypeIndex = -1;
  int32_t TypesProcessed = 0;
  // Counters, CurrentMethod, RecycleBuffer, SeenFiles; DriveBinInfo is BinCheck's.
  TRemoval Removal;
  TRunOutcome LastOutcome;
  // Asked while another clean-up or test run holds the run lock: true to keep waiting (after
  // a pause of its own), false to give up. Without it a run refuses at once.
  std::function<bool()> RunLockWait;
  // Told of each file line of a clean-up or test run once it is in the log, with the row of
  // its type; on the thread that wrote it (mostly the search worker's).
  std::function<void(int Row, const TFileRecord& Record)> FileRecorded;

  // ---- Commands -----------------------------------------------------------------------
  // Clean up: starts a clean-up or test run of the checked rows, or stops the active one.
  void aCleanupExecute();
  // Count: counts the selected row's files, or stops the active count.
  void aCountExecute();
  // The host closes: stops an active run and waits for its worker (handling the host's
  // event queue meanwhile). The run's log is completed; no summary is shown.
  void Shutdown();

  // True when some row with a type is checked.
  bool AnyRowChecked();
  // The program's folder in drive form as the search's own folder ("" when no drive holds it).
  std::string OwnFolder();

 private:
  void StartRun();
  void StartLockedRun();
  // Ends the start of a run at a file of the program that another user could replace.
  void RefuseUnsafeFile(const TUnsafeFileError& E);
  bool TakeRunLock();
  void StopRun();
  void BeginTypeLog(int Row, bool TestMode);
  void StartRunWorker(int Row);
  void CleanupDone(TJunkDelThread& Sender);
  void TestDone(TJunkDelThread& Sender);
  void TypeDone(TJunkDelThread& Sender);
  void EndRun(bool Stopped, std::string Error);
  int NextCheckedRow(int From);
  void CountSummary(int32_t FoldersSearched, int32_t FilesMatched, int64_t BytesMatched,
                    int32_t FilesRestricted, int32_t FilesProtected);
  void CountFinished(TJunkDelThread& Sender);
  // Worker thread: shows the type's file count in status panel 0 through the main thread.
  void ShowTypeFileCount(int32_t Count);
  void RetireStopEvent();
  // The walk that serves the checked types of a run, from row First on.
  std::shared_ptr<TRunWalk> MakeRunWalk(int First, bool Removes);

  TSearchEnv& Env_;
  IRunHost& Host_;
  TRecycleBinCheck& BinCheck_;
  const TProgramFiles& Files_;
  // Held from the start of a clean-up or test run to its end: one at a time for this user,
  // in every copy of the program.
  std::unique_ptr<IHeldLock> RunLock_;
  std::shared_ptr<TRunWalk> RunWalk_;
  bool StopRequested_ = false;
  bool ShuttingDown_ = false;
  std::atomic<int32_t> ShownCount_{0};
  std::atomic<bool> CountPosted_{false};
  std::atomic<int64_t> LastCountPost_{0};  // steady clock, ns
  std::shared_ptr<int> Alive_ = std::make_shared<int>(0);
};

}  // namespace tidro

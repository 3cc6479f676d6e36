#include "runs/runcontroller.h"

#include <cerrno>
#include <chrono>
#include <exception>

#include "junktypes/drives.h"
#include "platform/platform.h"
#include "runs/folderwalk.h"
#include "runs/runtexts.h"
#include "util/dispatcher.h"
#include "util/textutil.h"

namespace tidro {

std::vector<std::string> WalkOwnFileFolders(IPlatform& Platform, const TProgramFiles& Files) {
  std::vector<std::string> folders;
  for (const std::string& folder : OwnFileFolders(Files))
    if (std::string walk = WalkFolderName(Platform, folder); !walk.empty())
      folders.push_back(std::move(walk));
  return folders;
}

TRunController::TRunController(TSearchEnv& Env, IRunHost& Host, TRecycleBinCheck& BinCheck,
                               const TProgramFiles& Files)
    : Removal(Env.Platform, BinCheck.DriveBinInfo,
              [this](int32_t Count) { ShowTypeFileCount(Count); }),
      Env_(Env),
      Host_(Host),
      BinCheck_(BinCheck),
      Files_(Files) {
  // What a walk found beyond its bound waits in the per-user folder, beside the run lock.
  if (Env_.ScratchFolder.empty()) Env_.ScratchFolder = RunFilesFolder(Files);
  // So do the paths a test run has listed.
  Removal.SeenFiles.SetMakeScratch([this]() -> std::unique_ptr<IScratchFile> {
    int error = 0;
    return Env_.ScratchFolder.empty() ? nullptr
                                      : Env_.Platform.CreateScratchFile(Env_.ScratchFolder, error);
  });
  // CurrentTypeIndex changes only between the searches of two types, on the main thread.
  Removal.FileRecorded = [this](const TFileRecord& Record) {
    if (FileRecorded) FileRecorded(CurrentTypeIndex, Record);
  };
}

TRunController::~TRunController() {
  // A host that forgot Shutdown() still gets its worker finished before the state goes.
  if (RunState != rsIdle) Shutdown();
  Alive_.reset();
}

bool TRunController::AnyRowChecked() {
  return NextCheckedRow(0) < Host_.RowCount();
}

int TRunController::NextCheckedRow(int From) {
  const int count = Host_.RowCount();
  int row = From < 0 ? 0 : From;
  while (row < count && !(Host_.RowChecked(row) && Host_.RowType(row) != nullptr))
    ++row;
  return row;
}

std::string TRunController::OwnFolder() {
  return WalkFolderName(Env_.Platform, Files_.ProgramFolder);
}

namespace {
// How often the count of a type's files is passed to the main thread at most: a removal
// goes on without waking the main thread for every file.
constexpr int64_t kCountInterval = 50'000'000;  // ns
}  // namespace

void TRunController::ShowTypeFileCount(int32_t Count) {
  ShownCount_.store(Count);
  // One posted update at a time, and none sooner than kCountInterval after the last; it
  // shows the latest count when it runs, and the end of a type shows its last count.
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (now - LastCountPost_.load() < kCountInterval) return;
  if (CountPosted_.exchange(true)) return;
  LastCountPost_.store(now);
  std::weak_ptr<int> alive = Alive_;
  Env_.Dispatcher.Post([this, alive] {
    if (!alive.lock()) return;
    CountPosted_.store(false);
    if (RunState == rsCleaning) Host_.SetStatusText(0, std::to_string(ShownCount_.load()));
  });
}

void TRunController::RetireStopEvent() {
  // Called from the last worker's termination handler: the worker does not look at the
  // event again once the handler has returned.
  if (!StopEvent) return;
  StopEvent->Reset();
  StopEvent.reset();
}

// ---- Clean-up and test runs -------------------------------------------------------------

void TRunController::aCleanupExecute() {
  if (RunState == rsCleaning)
    StopRun();
  else if (RunState == rsIdle)
    StartRun();
}

void TRunController::StopRun() {
  StopRequested_ = true;
  LastOutcome.Stopped = true;
  if (StopEvent) StopEvent->Set();
  try {
    if (LogFile) Removal.WriteAfterTestLines({kHaltedLine, ""});
  } catch (const std::exception& e) {
    Host_.Dialogs().ShowException(e.what());
  }
}

void TRunController::StartRun() {
  LastOutcome = TRunOutcome{};
  // The lock comes first: a run that may not start asks nothing and changes nothing.
  if (!TakeRunLock()) return;
  // Files a killed run of this user left under a private name get their names back before
  // anything is searched.
  try {
    // What the replay left alone is named, for the user to look at.
    for (const TLeftJournal& left :
         Env_.Platform.RecoverClaims(ClaimJournalFolder(Files_)).LeftAlone)
      Host_.Dialogs().ShowException(LeftJournalText(left));
  } catch (const TUnsafeFileError& e) {
    RefuseUnsafeFile(e);
    RunLock_.reset();
    return;
  }
  StartLockedRun();
  if (RunState == rsIdle) RunLock_.reset();
}

bool TRunController::TakeRunLock() {
  const std::string lockName = RunLockFileName(Files_);
  int error = 0;
  try {
    RunLock_ = Env_.Platform.TryLockHostFile(lockName, error);
    while (!RunLock_ && error == EWOULDBLOCK && RunLockWait && RunLockWait())
      RunLock_ = Env_.Platform.TryLockHostFile(lockName, error);
  } catch (const TUnsafeFileError& e) {
    RefuseUnsafeFile(e);
    return false;
  }
  if (RunLock_) return true;
  // Only a lock another run holds is "locked"; a lock file that cannot be opened says why.
  LastOutcome.Locked = error == EWOULDBLOCK;
  if (error == EWOULDBLOCK)
    LastOutcome.Error = kRunLockedText;
  else
    LastOutcome.Error = "Cannot open file \"" + EscapeName(lockName) + "\". " +
                        Env_.Platform.SysErrorMessage(error);
  Host_.Dialogs().ShowException(LastOutcome.Error);
  return false;
}

void TRunController::RefuseUnsafeFile(const TUnsafeFileError& E) {
  LastOutcome.UnsafeFile = true;
  LastOutcome.Error = E.what();
  Host_.Dialogs().ShowException(LastOutcome.Error);
}

void TRunController::StartLockedRun() {
  IDialogs& dialogs = Host_.Dialogs();

  // Types that rely on the Recycle Bin may not run while it cannot take files.
  int disabled = 0;
  try {
    if (BinCheck_.CheckRecycleBin()) {
      std::vector<TJunkFileObj*> types;
      for (int row = 0; row < Host_.RowCount(); ++row)
        types.push_back(Host_.RowType(row));
      disabled = DisableRecycleBinTypes(
          types, [this](size_t Row) { Host_.SetRowChecked(int(Row), false); });
      LastOutcome.BinChanged = !types.empty();
    }
  } catch (const std::exception& e) {
    LastOutcome.Error = e.what();
    dialogs.ShowException(e.what());
    return;
  }
  if (disabled > 0) {
    const std::string sentence = BinTypesDisabledText(disabled);
    if (AnyRowChecked()) {
      if (!dialogs.AskYesNo("Confirm",
                            FormatBinMessage(BinCheck_.BinCheckMessage, sentence) +
                                "\r\n\r\nDo you want to proceed?",
                            TMsgIcon::Question, kHelpRecycleBin)) {
        LastOutcome.BinRefused = true;
        return;
      }
    } else {
      dialogs.ShowMessage(
          "Error",
          FormatBinMessage(BinCheck_.BinCheckMessage,
                           sentence + "\r\n\r\nThere are no enabled junk file types "
                                      "to process."),
          TMsgIcon::Error, kHelpRecycleBin);
      LastOutcome.BinRefused = true;
      return;
    }
  }
  const int first = NextCheckedRow(0);
  if (first >= Host_.RowCount()) return;

  TestMode = Host_.TestModeChecked();
  if (TestMode) {
    for (auto& drive : BinCheck_.DriveBinInfo)
      drive.TestBytes = 0;
    Removal.SeenFiles.Clear();
  }

  // The log first: when it cannot be opened nothing else has changed yet.
  const std::string logName = TestMode ? Files_.TestLogFileName : Files_.LogFileName;
  LastOutcome.LogFileName = logName;
  IPlatform& platform = Env_.Platform;
  try {
    auto log = std::make_unique<TRunLog>(platform.OpenOutFile(logName, !TestMode));
    try {
      log->WriteLines(RunHeaderLines(TestMode, platform.Now(), platform.Locale()));
    } catch (...) {
      log->Close();
      throw;
    }
    LogFile = std::move(log);
  } catch (const TUnsafeFileError& e) {
    RefuseUnsafeFile(e);
    return;
  } catch (const std::exception& e) {
    LastOutcome.Error = "Cannot open file \"" + EscapeName(logName) + "\". " + e.what();
    dialogs.ShowException(LastOutcome.Error);
    return;
  }

  Removal.BeginRun();
  Removal.LogFile = LogFile.get();
  Host_.SetListReadOnly(true);
  Host_.SetBusyCursor(true);
  RunState = rsCleaning;
  Host_.SetCommand(TRunCommand::Cleanup, kStopCaption, kCleanupHint);
  StopEvent = Env_.Platform.CreateStopEvent();
  StopRequested_ = false;
  LastOutcome.Started = true;

  CurrentTypeIndex = first;
  TypesProcessed = 1;
  try {
    RunWalk_ = MakeRunWalk(first, !TestMode);
    Host_.SelectRow(first);
    BeginTypeLog(first, TestMode);
    StartRunWorker(first);
  } catch (const std::exception& e) {
    TypesProcessed = 0;  // its search never started (the log is full, say)
    EndRun(false, e.what());
  }
}

std::shared_ptr<TRunWalk> TRunController::MakeRunWalk(int First, bool Removes) {
  if (Env_.TypeByTypeWalk) return nullptr;
  const auto homeTrash = Env_.Platform.HomeTrashFolder();
  std::vector<const TJunkFileObj*> types;
  for (int row = NextCheckedRow(First); row < Host_.RowCount(); row = NextCheckedRow(row + 1)) {
    const TJunkFileObj* type = Host_.RowType(row);
    bool ownTurn = false;
    if (Removes)
      for (const auto& entry : Env_.Drives.ExpandFolderSet(type->Folders))
        ownTurn = ownTurn || MayHoldRemovedFiles(entry.Path, homeTrash);
    if (!ownTurn) types.push_back(type);
  }
  auto walk = std::make_shared<TRunWalk>();
  walk->Removes = Removes;
  walk->Walk =
      std::make_unique<TFolderWalk>(Env_.Platform, Env_.Drives, std::move(types), OwnFolder(),
                                    Env_.DataFolders, Env_.ScratchFolder, Env_.WalkMemoryBound);
  walk->Walk->LeaveMatchesUnread();  // each type looks at its files as it hands them on
  return walk;
}

void TRunController::BeginTypeLog(int Row, bool Test) {
  const std::string caption = Host_.RowCaption(Row);
  Host_.SetStatusText(1, (Test ? "Now testing " : "Now processing ") + EscapeName(caption) + "...");
  Removal.TypeFileCount = 0;
  ShownCount_.store(0);
  Host_.SetStatusText(0, "0");
  Removal.CurrentMethod = Host_.RowType(Row)->Method;
  LastOutcome.TypeRows.push_back(Row);
  LogFile->WriteLines({TypeHeaderLine(caption, Test, Removal.CurrentMethod), LogRule('-')});
  LogFile->Flush();
}

void TRunController::StartRunWorker(int Row) {
  TFileProc fileProc;
  if (TestMode) {
    fileProc = [this](const std::string& Path, int64_t Size, const TFileIdentity& Id) {
      Removal.TestFileProc(Path, Size, Id);
    };
  } else {
    // The drive roots are held from the first type on; each removal refuses a file that a
    // program holds at that moment.
    Env_.Platform.BeginRemovals();
    fileProc = [this](const std::string& Path, int64_t Size, const TFileIdentity& Id) {
      Removal.CleanFileProc(Path, Size, Id);
    };
  }
  TTerminateProc done;
  if (TestMode)
    done = [this](TJunkDelThread& Sender) { TestDone(Sender); };
  else
    done = [this](TJunkDelThread& Sender) { CleanupDone(Sender); };
  // A test run's lines that wait go to the log as its search ends, on its thread: a line the
  // log does not take ends the type there, as when the search writes it.
  std::function<void()> ended;
  if (TestMode) ended = [this] { Removal.TestFileProc("", 0); };
  StartSearch(Env_, *Host_.RowType(Row), *StopEvent, OwnFolder(), std::move(fileProc), nullptr,
              std::move(done), RunWalk_, std::move(ended));
}

void TRunController::CleanupDone(TJunkDelThread& Sender) {
  // Files already buffered go to the Recycle Bin, after a stop too.
  std::string error;
  if (Removal.CurrentMethod == 0) {
    try {
      Removal.CleanFileProc("", 0);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (error.empty())
    TypeDone(Sender);
  else
    EndRun(Sender.Stopped || StopRequested_, error);
}

void TRunController::TestDone(TJunkDelThread& Sender) {
  TypeDone(Sender);
}

void TRunController::TypeDone(TJunkDelThread& Sender) {
  // The count the last update may not have shown yet.
  if (RunState == rsCleaning) Host_.SetStatusText(0, std::to_string(Removal.TypeFileCount));
  // A stop ends the run after this type, also when the worker had already looked at the
  // event for the last time.
  const bool stopped = Sender.Stopped || StopRequested_;
  const int next = NextCheckedRow(CurrentTypeIndex + 1);
  CurrentTypeIndex = next;
  if (!Sender.Error.empty()) {
    // The run cannot go on without all that its walk found; the log says why it ends.
    try {
      LogFile->WriteLines({Sender.Error, ""});
    } catch (const std::exception&) {
      // The error is shown all the same.
    }
    EndRun(StopRequested_, Sender.Error);
    return;
  }
  if (stopped || next >= Host_.RowCount()) {
    EndRun(stopped, "");
    return;
  }
  try {
    ++TypesProcessed;
    StopEvent->Reset();
    Host_.SelectRow(next);
    LogFile->WriteLine("");
    BeginTypeLog(next, TestMode);
    StartRunWorker(next);
  } catch (const std::exception& e) {
    --TypesProcessed;  // its search never started (the log is full, say)
    EndRun(false, e.what());
  }
}

void TRunController::EndRun(bool Stopped, std::string Error) {
  IPlatform& platform = Env_.Platform;
  const TLocaleInfo locale = platform.Locale();
  RetireStopEvent();
  RunWalk_.reset();
  Removal.ReleaseRecycleBuffer();
  platform.EndRemovals();

  const TRunTotals totals{TypesProcessed, Removal.FilesRemoved, Removal.FilesRecoverable,
                          Removal.FilesFailed, Removal.BytesRemoved};
  bool binTooSmall = false;
  std::vector<std::string> lines = RunTrailerLines(TestMode, platform.Now(), totals, locale);
  if (TestMode) {
    lines.push_back("Recycle Bin statistics:");
    for (auto& line : BinStatisticsLines(BinCheck_.DriveBinInfo, locale, binTooSmall))
      lines.push_back(std::move(line));
    lines.push_back(LogRule('*'));
  } else {
    lines.push_back("");
    lines.push_back("");
  }
  try {
    LogFile->WriteLines(lines);
  } catch (const std::exception& e) {
    if (Error.empty()) Error = e.what();
  }
  try {
    LogFile->Close();
  } catch (const std::exception& e) {
    if (Error.empty()) Error = e.what();
  }
  Removal.LogFile = nullptr;
  LogFile.reset();
  RunLock_.reset();

  Host_.SetStatusText(0, "");
  Host_.SetStatusText(1, "");
  RunState = rsIdle;
  Host_.SetListReadOnly(false);
  Host_.SetBusyCursor(false);
  Host_.SetCommand(TRunCommand::Cleanup, kCleanupCaption, kCleanupHint);

  LastOutcome.Stopped = Stopped;
  LastOutcome.BinTooSmall = binTooSmall;
  LastOutcome.Error = Error;
  LastOutcome.Summary = TestMode ? TestSummary(totals, Stopped, binTooSmall, locale)
                                 : CleanupSummary(totals, Stopped, locale);
  if (ShuttingDown_) return;
  if (!Error.empty()) Host_.Dialogs().ShowException(Error);
  bool open;
  if (!TestMode)
    open = Host_.AskViewLog("Confirm", LastOutcome.Summary, kCleanupLogQuestion, TMsgIcon::Question,
                            kHelpCleanupLog);
  else if (binTooSmall)
    open = Host_.AskViewLog("Error", LastOutcome.Summary, kTestLogQuestion, TMsgIcon::Error,
                            kHelpRecycleBin);
  else
    open = Host_.AskViewLog("Confirm", LastOutcome.Summary, kTestLogQuestion, TMsgIcon::Question,
                            kHelpTestLog);
  if (open) Host_.OpenLog(LastOutcome.LogFileName);
}

// ---- Count run --------------------------------------------------------------------------

void TRunController::aCountExecute() {
  if (RunState == rsCounting) {
    if (StopEvent) StopEvent->Set();
    return;
  }
  if (RunState != rsIdle) return;
  const int row = Host_.SelectedRow();
  if (row < 0 || row >= Host_.RowCount() || Host_.RowType(row) == nullptr) return;
  LastOutcome = TRunOutcome{};
  CurrentTypeIndex = row;
  Host_.SetListReadOnly(true);
  Host_.SetBusyCursor(true);
  RunState = rsCounting;
  Host_.SetCommand(TRunCommand::Count, kStopCaption, kStopCountHint);
  StopEvent = Env_.Platform.CreateStopEvent();
  LastOutcome.Started = true;
  try {
    StartSearch(
        Env_, *Host_.RowType(row), *StopEvent, OwnFolder(), nullptr,
        [this](int32_t FoldersSearched, int32_t FilesMatched, int64_t BytesMatched,
               int32_t FilesRestricted, int32_t FilesProtected) {
          CountSummary(FoldersSearched, FilesMatched, BytesMatched, FilesRestricted,
                       FilesProtected);
        },
        [this](TJunkDelThread& Sender) { CountFinished(Sender); });
  } catch (const std::exception& e) {
    RetireStopEvent();
    Host_.SetCommand(TRunCommand::Count, kCountCaption, kCountHint);
    Host_.SetBusyCursor(false);
    Host_.SetListReadOnly(false);
    RunState = rsIdle;
    CurrentTypeIndex = -1;
    LastOutcome.Error = e.what();
    Host_.Dialogs().ShowException(e.what());
  }
}

void TRunController::CountSummary(int32_t FoldersSearched, int32_t FilesMatched,
                                  int64_t BytesMatched, int32_t FilesRestricted,
                                  int32_t FilesProtected) {
  LastOutcome.Count.FoldersSearched = FoldersSearched;
  LastOutcome.Count.FilesMatched = FilesMatched;
  LastOutcome.Count.BytesMatched = BytesMatched;
  LastOutcome.Count.FilesRestricted = FilesRestricted;
  LastOutcome.Count.FilesProtected = FilesProtected;
  LastOutcome.Summary = CountSummaryText(FoldersSearched, FilesMatched, BytesMatched,
                                         FilesRestricted, FilesProtected, Env_.Platform.Locale());
  if (!ShuttingDown_)
    Host_.Dialogs().ShowMessage("Tidro", LastOutcome.Summary, TMsgIcon::Information, 0);
}

void TRunController::CountFinished(TJunkDelThread& Sender) {
  LastOutcome.Stopped = Sender.Stopped && Sender.Error.empty();
  if (!Sender.Error.empty()) {
    LastOutcome.Error = Sender.Error;
    if (!ShuttingDown_) Host_.Dialogs().ShowException(Sender.Error);
  } else if (Sender.Stopped && !ShuttingDown_) {
    Host_.Dialogs().ShowMessage("Tidro", kCountStoppedText, TMsgIcon::None, 0);
  }
  RetireStopEvent();
  Host_.SetCommand(TRunCommand::Count, kCountCaption, kCountHint);
  Host_.SetBusyCursor(false);
  Host_.SetListReadOnly(false);
  RunState = rsIdle;
  Host_.SelectRow(CurrentTypeIndex);
  CurrentTypeIndex = -1;
}

// ---- Closing the host during a run ------------------------------------------------------

void TRunController::Shutdown() {
  // A run that has ended may still have its worker thread on its way out, inside the
  // dispatcher that goes with the window: it is waited for too.
  if (RunState == rsIdle && TJunkDelThread::RunningWorkers() == 0) return;
  ShuttingDown_ = true;
  if (RunState == rsCleaning)
    StopRun();
  else if (StopEvent)
    StopEvent->Set();
  // The termination handler ends the run on the main thread; the worker object goes away
  // right after it, so both are waited for.
  Host_.ProcessEventsWhile(
      [this] { return RunState != rsIdle || TJunkDelThread::RunningWorkers() > 0; });
  ShuttingDown_ = false;
}

}  // namespace tidro

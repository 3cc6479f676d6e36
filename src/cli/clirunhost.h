// tidro-cli's host of the run controller: the rows are the loaded list (a row is checked
// when its type is enabled), dialogs are printed, questions are answered No unless --yes,
// and the main loop is a queue dispatcher.
#pragma once

#include <chrono>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "junktypes/listfile.h"
#include "runs/runhost.h"
#include "util/dispatcher.h"

namespace tidro {

class TCliRunHost : public IRunHost, public IDialogs {
 public:
  TCliRunHost(TJunkList& Rows, TQueueDispatcher& Dispatcher, std::ostream& Out, std::ostream& Err,
              bool Yes, bool TestMode, bool Progress);

  int Selected = -1;

  int RowCount() override;
  std::string RowCaption(int Row) override;
  bool RowChecked(int Row) override;
  void SetRowChecked(int Row, bool Checked) override;
  TJunkFileObj* RowType(int Row) override;
  int SelectedRow() override { return Selected; }
  void SelectRow(int Row) override { Selected = Row; }
  void SetListReadOnly(bool) override {}
  bool TestModeChecked() override { return TestMode_; }
  void SetStatusText(int Panel, const std::string& Text) override;
  void SetBusyCursor(bool) override {}
  void SetCommand(TRunCommand, const std::string&, const std::string&) override {}
  IDialogs& Dialogs() override { return *this; }
  void OpenLog(const std::string&) override {}
  bool AskViewLog(const std::string& Caption, const std::string& Summary,
                  const std::string& Question, TMsgIcon Icon, int HelpContext) override;
  void ProcessEventsWhile(const std::function<bool()>& Busy) override;

  bool AskYesNo(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                int HelpContext) override;
  void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                   int HelpContext) override;
  void ShowException(const std::string& Message) override;

  // The folders searched so far in this run, shown on the progress line.
  void SetFoldersSearched(int64_t Folders);
  // A count run shows its type and the folders searched: it counts no files as it goes.
  void StartCountProgress(const std::string& TypeName);
  // Removes the progress line from the terminal.
  void ClearProgress();
  // A file the run could not remove (any thread).
  void FileFailed(const std::string& Path, const std::string& Reason);
  // The first files that could not be removed, with their reasons, and how many more the
  // log lists (nothing when none failed).
  void PrintFailures(const std::string& LogFileName);

 private:
  void DrawProgress(bool Force);

  TJunkList& Rows_;
  TQueueDispatcher& Dispatcher_;
  std::ostream& Out_;
  std::ostream& Err_;
  const bool Yes_, TestMode_, Progress_;
  std::string TypeText_, CountText_;
  bool Counting_ = false;
  size_t ProgressWidth_ = 0;
  int64_t Folders_ = 0;
  std::chrono::steady_clock::time_point LastDraw_{};
  std::mutex FailuresMutex_;
  std::vector<std::string> Failures_;  // "path: reason", the first ones only
  size_t FailureCount_ = 0;
};

// The text of a dialog with its CR LF line breaks as "\n".
std::string CliText(const std::string& Text);

}  // namespace tidro

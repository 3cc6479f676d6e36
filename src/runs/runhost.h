// What a front end offers the run controller: the main window of the GUI and tidro-cli
// implement it. Every member is called on the main thread only.
#pragma once

#include <functional>
#include <string>

#include "util/dialogs.h"

namespace tidro {

class TJunkFileObj;

// The two commands whose caption and hint change while a run is active.
enum class TRunCommand { Cleanup, Count };

class IRunHost {
 public:
  virtual ~IRunHost() = default;

  // ---- Rows of the list ---------------------------------------------------------------
  virtual int RowCount() = 0;
  virtual std::string RowCaption(int Row) = 0;
  virtual bool RowChecked(int Row) = 0;
  virtual void SetRowChecked(int Row, bool Checked) = 0;
  // The row's type; nullptr for a row without one.
  virtual TJunkFileObj* RowType(int Row) = 0;
  // The selected row, -1 when none.
  virtual int SelectedRow() = 0;
  virtual void SelectRow(int Row) = 0;
  // Read-only: no in-place renaming (and no editing) while a run is active.
  virtual void SetListReadOnly(bool ReadOnly) = 0;

  // ---- Window state -------------------------------------------------------------------
  // State of the Test mode check box.
  virtual bool TestModeChecked() = 0;
  // Panel 0: the file count of the current type; panel 1: the run's text.
  virtual void SetStatusText(int Panel, const std::string& Text) = 0;
  // The busy-in-background cursor (arrow with hourglass) on or off.
  virtual void SetBusyCursor(bool Busy) = 0;
  virtual void SetCommand(TRunCommand Command, const std::string& Caption,
                          const std::string& Hint) = 0;

  // ---- Dialogs and shell --------------------------------------------------------------
  virtual IDialogs& Dialogs() = 0;
  // Opens a log (host path) with the desktop's default application.
  virtual void OpenLog(const std::string& HostPath) = 0;
  // The summary at the end of a clean-up or test run: Summary, then Question, in one
  // Yes/No box. True on Yes (the log is then opened). A front end that prints the summary
  // without asking overrides it.
  virtual bool AskViewLog(const std::string& Caption, const std::string& Summary,
                          const std::string& Question, TMsgIcon Icon, int HelpContext) {
    return Dialogs().AskYesNo(Caption, Summary + Question, Icon, HelpContext);
  }

  // ---- Event loop ---------------------------------------------------------------------
  // Keeps handling the main thread's queue (worker calls, posted texts) while Busy() is
  // true. Used when the host closes during a run and must wait for the worker.
  virtual void ProcessEventsWhile(const std::function<bool()>& Busy) = 0;
};

}  // namespace tidro

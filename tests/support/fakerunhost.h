// A main window without widgets, for the tests of the runs: it holds the rows, records the
// status texts, commands, opened logs and dialogs, and answers every question as the test
// sets Answer. The main loop is a queue dispatcher's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "junktypes/junkfileobj.h"
#include "runs/runhost.h"
#include "util/dialogs.h"
#include "util/dispatcher.h"

namespace tidro::test {

// One dialog the run showed: "ask", "message" or "exception".
struct TDialogCall {
  std::string Kind, Caption, Text;
  TMsgIcon Icon;
  int Help;
};

class TFakeRunHost : public IRunHost, public IDialogs {
 public:
  explicit TFakeRunHost(TQueueDispatcher& Dispatcher, bool Answer = false)
      : Answer(Answer), Dispatcher_(Dispatcher) {}

  struct TRow {
    std::unique_ptr<TJunkFileObj> Type;
    bool Checked = true;
  };
  std::vector<TRow> Rows;
  int Selected = -1;
  bool ReadOnly = false, Busy = false, TestMode = false, Answer = false;
  int ReadOnlyCalls = 0;
  std::string Status[2];
  std::vector<std::string> Panel1History, Selections, Commands, Opened;
  std::vector<TDialogCall> Calls;

  void AddRow(std::unique_ptr<TJunkFileObj> Type, bool Checked = true) {
    Rows.push_back({std::move(Type), Checked});
  }
  // The texts of the dialogs of one kind, in the order shown.
  std::vector<std::string> Texts(const std::string& Kind) const {
    std::vector<std::string> texts;
    for (const auto& call : Calls)
      if (call.Kind == Kind) texts.push_back(call.Text);
    return texts;
  }
  // Errors and messages in the order shown, a message marked "message: ".
  std::vector<std::string> Problems() const {
    std::vector<std::string> texts;
    for (const auto& call : Calls) {
      if (call.Kind == "exception") texts.push_back(call.Text);
      if (call.Kind == "message") texts.push_back("message: " + call.Text);
    }
    return texts;
  }

  int RowCount() override { return int(Rows.size()); }
  std::string RowCaption(int Row) override { return Rows[Row].Type->Name; }
  bool RowChecked(int Row) override { return Rows[Row].Checked; }
  void SetRowChecked(int Row, bool Checked) override { Rows[Row].Checked = Checked; }
  TJunkFileObj* RowType(int Row) override { return Rows[Row].Type.get(); }
  int SelectedRow() override { return Selected; }
  void SelectRow(int Row) override {
    Selected = Row;
    Selections.push_back(std::to_string(Row));
  }
  void SetListReadOnly(bool Value) override {
    ReadOnly = Value;
    ++ReadOnlyCalls;
  }
  bool TestModeChecked() override { return TestMode; }
  void SetStatusText(int Panel, const std::string& Text) override {
    Status[Panel] = Text;
    if (Panel == 1) Panel1History.push_back(Text);
  }
  void SetBusyCursor(bool Value) override { Busy = Value; }
  void SetCommand(TRunCommand Command, const std::string& Caption,
                  const std::string& Hint) override {
    Commands.push_back(std::string(Command == TRunCommand::Count ? "count:" : "cleanup:") +
                       Caption + "|" + Hint);
  }
  IDialogs& Dialogs() override { return *this; }
  void OpenLog(const std::string& HostPath) override { Opened.push_back(HostPath); }
  void ProcessEventsWhile(const std::function<bool()>& BusyFn) override {
    Dispatcher_.ProcessUntil([&] { return !BusyFn(); });
  }

  bool AskYesNo(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                int HelpContext) override {
    Calls.push_back({"ask", Caption, Text, Icon, HelpContext});
    return Answer;
  }
  void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                   int HelpContext) override {
    Calls.push_back({"message", Caption, Text, Icon, HelpContext});
  }
  void ShowException(const std::string& Message) override {
    Calls.push_back({"exception", "Tidro", Message, TMsgIcon::Stop, 0});
  }

 private:
  TQueueDispatcher& Dispatcher_;
};

}  // namespace tidro::test

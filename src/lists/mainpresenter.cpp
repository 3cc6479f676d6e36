/*
 * Carries out the list commands and row changes of a main window on the rows that the view holds,
 * so the view is the only place where the live list is kept. A command that changes the list first
 * checks that no run is active, then changes the rows and, for adding, editing, removing, undoing
 * and renaming, writes the recovery copy. Setting a mark through the view comes back as
 * CheckMarkChanged, which is where a type's Enabled follows its mark or the mark is refused.
 * LoadList fills the rows at start-up, and Close stops the run before it writes them back.
 */
#include "lists/mainpresenter.h"

#include <exception>
#include <vector>

#include "lists/listrows.h"
#include "lists/mainview.h"
#include "platform/platform.h"
#include "runs/recyclebin.h"
#include "runs/runcontroller.h"

namespace tidro {

namespace {

// The key under HKEY_CURRENT_USER whose existence is the Test mode box.
constexpr const char* kTestKey = "Test";

}  // namespace

// Runs is kept as a pointer, unlike the other references, so that DetachRuns can clear it;
// RunState then answers rsIdle and CurrentTypeIndex -1.
TMainPresenter::TMainPresenter(IMainView& View, IPlatform& Platform, const TProgramFiles& Files,
                               TRecycleBinCheck& BinCheck, TRunController& Runs)
    : View_(View), Platform_(Platform), Files_(Files), BinCheck_(BinCheck), Runs_(&Runs) {}

int TMainPresenter::RunState() const {
  return Runs_ ? Runs_->RunState : rsIdle;
}

int TMainPresenter::CurrentTypeIndex() const {
  return Runs_ ? Runs_->CurrentTypeIndex : -1;
}

TJunkList TMainPresenter::ListRows() {
  TJunkList rows;
  // A row without a type is left out, so a position in the result can be lower than the row
  // number. The copies belong to the caller and the view keeps its own types.
  for (int row = 0; row < View_.RowCount(); ++row)
    if (const TJunkFileObj* type = View_.RowType(row))
      rows.push_back(TJunkFileObj::CreateCopy(*type));
  return rows;
}

TCommandStates TMainPresenter::CommandStates() {
  TListState state;
  state.RunState = RunState();
  state.RowCount = View_.RowCount();
  state.SelectedRow = View_.SelectedRow();
  state.UndoHeld = UndoType_ != nullptr;
  // The rows are asked for a mark only when idle and while the controller is attached; during a
  // run the answer is false without asking.
  state.AnyRowChecked = state.RunState == rsIdle && Runs_ && Runs_->AnyRowChecked();
  // The qualifier is needed because this method hides the free function of the same name.
  return tidro::CommandStates(state);
}

// ---- Life cycle --------------------------------------------------------------------------

bool TMainPresenter::TestModeStored() {
  try {
    return Platform_.RegKeyExists(TRegRoot::CurrentUser, kTestKey);
  } catch (const std::exception& e) {
    View_.Dialogs().ShowException(e.what());
    return false;
  }
}

void TMainPresenter::LoadList() {
  TLoadedList loaded = LoadListRows(
      Platform_, Files_,
      [this] {
        return View_.Dialogs().AskYesNo("Tidro", kRecoveryQuestion, TMsgIcon::Question, 0);
      },
      [this] { return RecycleBinUnusable(); });
  // The stored marks are taken over without the check-mark handling; Activated unchecks Recycle
  // Bin types later if the bin cannot be used.
  for (auto& type : loaded.Rows)
    AppendRow(std::move(type), false);
  if (!loaded.Error.empty()) View_.Dialogs().ShowException(loaded.Error);
}

void TMainPresenter::Activated() {
  // While a run is active the list belongs to the run.
  if (RunState() != rsIdle) return;
  std::vector<TJunkFileObj*> types;
  // Rows without a type stay in as nullptr, so that an index in this vector is also the row number
  // the callback below unchecks.
  for (int row = 0; row < View_.RowCount(); ++row)
    types.push_back(View_.RowType(row));
  try {
    ActivationBinCheck(
        BinCheck_, types, [this](size_t Row) { View_.SetRowChecked(int(Row), false); },
        View_.Dialogs());
  } catch (const std::exception& e) {
    View_.Dialogs().ShowException(e.what());
  }
  if (View_.RowCount() > 0) View_.SelectRow(0);
}

bool TMainPresenter::Close() {
  // A run in progress is stopped and its worker finished before the list is written.
  if (Runs_) Runs_->Shutdown();
  // The user decides when the list cannot be written: close without it or stay open and
  // try again.
  return SaveListAtClose(Platform_, Files_, ListRows(), [this](const std::string& Question) {
    return View_.Dialogs().AskYesNo("Error", Question, TMsgIcon::Error, 0);
  });
}

bool TMainPresenter::StoreTestMode(bool Checked) {
  try {
    if (Checked)
      Platform_.RegCreateKey(TRegRoot::CurrentUser, kTestKey);
    else
      Platform_.RegDeleteKey(TRegRoot::CurrentUser, kTestKey);
    return true;
  } catch (const std::exception& e) {
    View_.Dialogs().ShowException(e.what());
    return false;
  }
}

// ---- Rows --------------------------------------------------------------------------------

void TMainPresenter::AppendRow(std::unique_ptr<TJunkFileObj> Type, bool Handling) {
  // Read before Type is moved into the view, after which the pointer is empty.
  const bool mark = Type->Enabled;
  const int row = View_.AddRow(Type->Name, Handling ? false : mark);
  View_.SetRowType(row, std::move(Type));
  // The type must already be attached here, because CheckMarkChanged ignores a row without one. If
  // the mark is refused, it is cleared again and the type ends up disabled.
  if (Handling && mark) View_.SetRowChecked(row, true);
}

void TMainPresenter::AddType(std::unique_ptr<TJunkFileObj> Type) {
  const bool accepted = ConfirmNewType(
      *Type, View_.RowCount(), [this](int Row) { return View_.RowType(Row); },
      [this](int Row) { return View_.RowCaption(Row); },
      [this](const std::string& Question) {
        return View_.Dialogs().AskYesNo("Tidro", Question, TMsgIcon::Question, 0);
      });
  if (!accepted) return;  // the new type is released
  AppendRow(std::move(Type), true);
}

void TMainPresenter::CheckMarkChanged(int Row) {
  TJunkFileObj* type = View_.RowType(Row);
  const bool checked = View_.RowChecked(Row);
  const TCheckMarkAction action =
      CheckMarkAction(type, View_.ListReadOnly(), checked, [this] { return RecycleBinUnusable(); });
  if (action == TCheckMarkAction::Ignore) return;
  if (action == TCheckMarkAction::Refuse) {
    // Clearing the mark runs this handling again, which disables the type.
    View_.SetRowChecked(Row, false);
    View_.Dialogs().ShowMessage("Error",
                                FormatBinMessage(BinCheck_.BinCheckMessage, kBinRefusalSentence),
                                TMsgIcon::Error, kHelpRecycleBin);
    // Returning here keeps the outdated value of checked, still true, from enabling the type
    // again. The nested call cannot be refused in turn, since an unchecked mark never leads to
    // Refuse.
    return;
  }
  type->Enabled = checked;
}

bool TMainPresenter::SelectionChanged() {
  if (Reselecting_) return false;
  const int current = CurrentTypeIndex();
  // During a run the selection stays on the type being processed.
  if (RunState() != rsIdle && current >= 0 && current < View_.RowCount() &&
      View_.SelectedRow() != current) {
    // SelectRow can report a selection change in turn; the flag makes that nested call return at
    // once. With type 2 being processed and row 5 clicked, row 2 is selected again and the window
    // gets false.
    Reselecting_ = true;
    View_.SelectRow(current);
    Reselecting_ = false;
    return false;
  }
  return true;
}

bool TMainPresenter::RenameRow(int Row, const std::string& Text) {
  TJunkFileObj* type = View_.RowType(Row);
  if (!type) return false;
  switch (RenameAction(Text, type->Name)) {
    case TRenameAction::Discard:
      // The caption still shows the rejected text, so the type's own name is written back.
      View_.SetRowCaption(Row, type->Name);
      return false;
    case TRenameAction::Unchanged:
      return false;
    case TRenameAction::Rename:
      type->Name = Text;
      View_.SetRowCaption(Row, Text);
      SaveRecovery();
      return true;
  }
  return false;
}

bool TMainPresenter::RecycleBinUnusable() {
  try {
    return BinCheck_.CheckRecycleBin();
  } catch (const std::exception& e) {
    View_.Dialogs().ShowException(e.what());
    return false;
  }
}

void TMainPresenter::SaveRecovery() {
  try {
    SaveList(Platform_, Files_.RecoveryFileName, ListRows());
  } catch (const std::exception& e) {
    View_.Dialogs().ShowException(e.what());
  }
}

// ---- Commands ----------------------------------------------------------------------------

void TMainPresenter::aAddExecute(const TTypeEdit& Edit) {
  if (!Edit || RunState() != rsIdle) return;
  const auto empty = TJunkFileObj::Create();
  const auto result = Edit(*empty, RecycleBinUnusable());
  if (!result) return;
  AddType(TJunkFileObj::CreateCopy(*result));
  // Runs even when a duplicate question kept the type out; the copy then holds the list as it was.
  SaveRecovery();
}

void TMainPresenter::aEditExecute(const TTypeEdit& Edit) {
  const int row = View_.SelectedRow();
  const TJunkFileObj* type = View_.RowType(row);
  if (!Edit || !type || RunState() != rsIdle) return;
  const auto result = Edit(*type, RecycleBinUnusable());
  if (!result) return;
  View_.SetRowType(row, TJunkFileObj::CreateCopy(*result));
  // Read again from the view, because SetRowType replaced the type that the earlier pointer
  // referred to.
  const TJunkFileObj& now = *View_.RowType(row);
  View_.SetRowCaption(row, now.Name);
  // With the check-mark handling for the new type.
  if (View_.RowChecked(row) != now.Enabled) View_.SetRowChecked(row, now.Enabled);
  SaveRecovery();
}

void TMainPresenter::aRemExecute() {
  const int row = View_.SelectedRow();
  if (row < 0 || row >= View_.RowCount() || RunState() != rsIdle) return;
  // One level of undo: the type removed before is released.
  UndoType_ = View_.TakeRow(row);
  // RowCount is already one lower here, since TakeRow has removed the row.
  const int next = RowAfterRemove(row, View_.RowCount());
  if (next >= 0) View_.SelectRow(next);
  SaveRecovery();
}

void TMainPresenter::aUndoExecute() {
  if (!UndoType_ || RunState() != rsIdle) return;
  // The type returns as the last row, not at its former place, and its mark passes the Recycle Bin
  // check again.
  AppendRow(std::move(UndoType_), true);
  UndoType_.reset();
  SaveRecovery();
}

void TMainPresenter::aPropsExecute(const std::function<void(const TJunkFileObj& Type)>& Show) {
  if (const TJunkFileObj* type = View_.RowType(View_.SelectedRow())) Show(*type);
}

void TMainPresenter::aDefaultsExecute(const TDefaultChoice& Choose) {
  if (RunState() != rsIdle) return;
  auto chosen = Choose(RecycleBinUnusable());
  if (!chosen) return;
  AddType(std::move(chosen));
  SaveRecovery();
}

void TMainPresenter::MoveSelected(bool Up) {
  const int row = View_.SelectedRow();
  // With 4 rows, moving row 3 down gives target 4, which is outside the list, so the result is -1
  // and nothing moves.
  const int to = MoveTargetRow(Up, row, View_.RowCount());
  if (to < 0 || RunState() != rsIdle) return;
  View_.SwapRows(row, to);
  View_.SelectRow(to);
}

void TMainPresenter::aCheckAllExecute(int Tag) {
  if (RunState() != rsIdle) return;
  // Each mark goes through CheckMarkChanged, so checking all can refuse Recycle Bin types one by
  // one, with a message for each.
  for (int row = 0; row < View_.RowCount(); ++row)
    View_.SetRowChecked(row, Tag == 1);
}

void TMainPresenter::mnuMethodExecute(int Tag) {
  if (RunState() != rsIdle) return;
  try {
    // An exception from SetMethod ends the loop; the rows before it keep the new method.
    for (int row = 0; row < View_.RowCount(); ++row)
      if (TJunkFileObj* type = View_.RowType(row)) type->SetMethod(Tag);
  } catch (const std::exception& e) {
    View_.Dialogs().ShowException(e.what());
  }
}

}  // namespace tidro

#include "lists/listcommands.h"

#include "runs/runcontroller.h"
#include "util/textutil.h"

namespace tidro {

bool HasIgnoreSubstSwitch(const std::vector<std::string>& Args) {
  for (const auto& arg : Args) {
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) continue;
    if (UpperAZ(arg.substr(1)) == "IGNORESUBST") return true;
  }
  return false;
}

TListSource ChooseListSource(bool RecoveryExists, const std::function<bool()>& AskRestore,
                             int64_t ListFileSize) {
  if (RecoveryExists && AskRestore()) return TListSource::RecoveryCopy;
  if (ListFileSize > 0) return TListSource::ListFile;
  return TListSource::None;
}

TRenameAction RenameAction(const std::string& NewText, const std::string& OldName) {
  if (NewText.empty()) return TRenameAction::Discard;
  return NewText == OldName ? TRenameAction::Unchanged : TRenameAction::Rename;
}

int RowAfterRemove(int RemovedRow, int RowsLeft) {
  if (RowsLeft <= 0) return -1;
  return RemovedRow < RowsLeft ? RemovedRow : RowsLeft - 1;
}

TCommandStates CommandStates(const TListState& S) {
  TCommandStates c;
  c.Exit = true;
  if (S.RunState != 0) {
    // Only the command that stops the active run stays.
    c.Cleanup = S.RunState == 2;
    c.Count = S.RunState == 1;
    return c;
  }
  const bool selected = S.SelectedRow >= 0 && S.SelectedRow < S.RowCount;
  const bool rows = S.RowCount > 0;
  c.Cleanup = S.AnyRowChecked;
  c.TestMode = true;
  c.Add = true;
  c.Defaults = true;
  c.Rem = selected;
  c.Edit = selected;
  c.Props = selected;
  c.Count = selected;
  c.Undo = S.UndoHeld;
  c.Up = selected && S.SelectedRow > 0;
  c.Dn = selected && S.SelectedRow < S.RowCount - 1;
  c.CheckAll = rows;
  c.ClearAll = rows;
  c.MethodAll = rows;
  c.About = true;
  return c;
}

std::string DuplicateTypeQuestion(const std::string& Caption) {
  return "You are trying to add a junk file type that is identical in function to the existing "
         "junk file type \"" +
         Caption + "\". Continue?";
}

std::string CloseWithoutListQuestion(const std::string& Error, TCloseRecovery Recovery) {
  const char* kept = "";
  switch (Recovery) {
    case TCloseRecovery::Current:
      kept =
          "Yes closes Tidro; your changes stay in the recovery copy, which is offered at the "
          "next start.";
      break;
    case TCloseRecovery::None:
      kept = "Yes closes Tidro; changes made since the list was last saved are lost.";
      break;
    case TCloseRecovery::Older:
      kept =
          "Yes closes Tidro; changes made since the list was last saved are lost, and the "
          "recovery copy offered at the next start holds an older list.";
      break;
  }
  return Error +
         "\r\n\r\nThe list of junk file types could not be saved. Close Tidro without saving "
         "it?\r\n\r\n" +
         kept + "\r\nNo keeps Tidro open.";
}

std::string AboutVersionLine(const std::string& Title, const std::string& VersionText,
                             bool IsBeta) {
  if (VersionText.empty()) return IsBeta ? Title + " beta" : Title;
  return Title + (IsBeta ? " - beta version " : " - version ") + VersionText;
}

std::string AboutCopyrightLine(const std::string& CopyrightText) {
  return CopyrightText.empty() ? kFixedCopyright : CopyrightText;
}

std::string FoundFilesCaption(const std::string& TypeName) {
  return "Files for \"" + TypeName + "\"";
}

const std::vector<TCommandText>& ListCommandTexts() {
  static const std::vector<TCommandText> texts = {
      {TListCommand::Cleanup, "aCleanup", kCleanupCaption, kCleanupHint},
      {TListCommand::About, "aAbout", "A&bout", "Display version and copyright information"},
      {TListCommand::Exit, "aExit", "E&xit", "Exit the program"},
      {TListCommand::Add, "aAdd", "&New item", "Add a new junk file type"},
      {TListCommand::Rem, "aRem", "&Remove", "Remove the highlighted junk file type"},
      {TListCommand::Props, "aProps", "&Properties",
       "Display properties for the selected junk file type"},
      {TListCommand::Edit, "aEdit", "&Edit", "Edit the selected junk file type"},
      {TListCommand::Defaults, "aDefaults", "&Defaults", "Add one of the default junk file types"},
      {TListCommand::Undo, "aUndo", "&Undo", "Undo the most recent Remove operation"},
      {TListCommand::Count, "aCount", kCountStartCaption, kCountHint},
      {TListCommand::Up, "aUp", "&Higher", "Move the selected item higher in the list"},
      {TListCommand::Dn, "aDn", "&Lower", "Move the selected item lower in the list"},
      {TListCommand::CheckAll, "aCheckAll", "Check &All", ""},
      {TListCommand::ClearAll, "aClearAll", "Unchec&k All", ""},
  };
  return texts;
}

const TCommandText& ListCommandText(TListCommand Command) {
  for (const TCommandText& text : ListCommandTexts())
    if (text.Command == Command) return text;
  return ListCommandTexts().front();  // every command is in the table
}

const std::vector<TPopupEntryText>& PopupEntryTexts() {
  using C = TListCommand;
  static const std::vector<TPopupEntryText> entries = {
      {"AddnewItem1", "&New item", false, C::Add},
      // The Defaults command has no button or shortcut: this entry is its road.
      {"mnuDefaults", "&Defaults", false, C::Defaults},
      {"mnuEdit", "&Edit item", false, C::Edit},
      {"mnuRem", "&Remove item", false, C::Rem},
      {"mnuUndo", "&Undo removal", false, C::Undo},
      {"", "", true, {}},
      {"mnuUp", "Move item &higher", false, C::Up},
      {"mnuDown", "Move item &lower", false, C::Dn},
      {"", "", true, {}},
      {"mnuProps", "Display &properties", false, C::Props},
      {"mnuCount", "Coun&t matching files", false, C::Count},
      {"", "", true, {}},
      {"mnuCheckAll", "Check &All", false, C::CheckAll},
      {"mnuClearAll", "Unchec&k All", false, C::ClearAll},
  };
  return entries;
}

const std::vector<TMethodEntryText>& MethodEntryTexts() {
  static const std::vector<TMethodEntryText> entries = {
      {"mnuRecycleAll", 0, "Send to Recycle Bin",
       "For all types, send removed files to Recycle Bin. "},
      {"mnuBackupAll", 1, "Move to holding folder",
       "For all types, move removed files to a holding folder at the root of their drive."},
      {"mnuDeleteAll", 2, "Delete permanently", "For all types, delete files permanently."},
  };
  return entries;
}

}  // namespace tidro

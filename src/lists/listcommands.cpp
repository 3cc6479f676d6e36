#include "lists/listcommands.h"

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

}  // namespace tidro

#include "lists/listrows.h"

#include <exception>

#include "junktypes/defaults.h"
#include "platform/platform.h"
#include "util/programfiles.h"

namespace tidro {

bool ConfirmNewType(const TJunkFileObj& Type, int RowCount,
                    const std::function<const TJunkFileObj*(int)>& RowType,
                    const std::function<std::string(int)>& RowCaption,
                    const std::function<bool(const std::string& Question)>& Ask) {
  for (int row = 0; row < RowCount; ++row) {
    const TJunkFileObj* existing = RowType(row);
    if (existing && existing->SameFunction(Type) && !Ask(DuplicateTypeQuestion(RowCaption(row))))
      return false;
  }
  return true;
}

int MoveTargetRow(bool Up, int SelectedRow, int RowCount) {
  if (SelectedRow < 0 || SelectedRow >= RowCount) return -1;
  const int target = Up ? SelectedRow - 1 : SelectedRow + 1;
  return target >= 0 && target < RowCount ? target : -1;
}

TCheckMarkAction CheckMarkAction(const TJunkFileObj* Type, bool ReadOnly, bool Checked,
                                 const std::function<bool()>& RecycleBinUnusable) {
  if (!Type || ReadOnly) return TCheckMarkAction::Ignore;
  if (Type->Method == cmRecycleBin && Checked && RecycleBinUnusable())
    return TCheckMarkAction::Refuse;
  return TCheckMarkAction::Apply;
}

TLoadedList LoadListRows(IPlatform& Platform, const TProgramFiles& Files,
                         const std::function<bool()>& AskRestore,
                         const std::function<bool()>& RecycleBinUnusable) {
  TLoadedList loaded;
  int64_t listSize = -1;
  // A link to nowhere or a folder by the list's name is reported, never taken for no list.
  if (Platform.HostEntryExists(Files.ListFileName)) {
    try {
      listSize = int64_t(Platform.ReadHostFile(Files.ListFileName).size());
    } catch (const std::exception&) {
      listSize = 1;  // it exists; reading it below reports why it cannot be read
    }
  }
  const TListSource source =
      ChooseListSource(Platform.HostFileExists(Files.RecoveryFileName), AskRestore, listSize);
  if (source == TListSource::None) {
    // A start without a list shows the built-in types.
    AddDefaultTypes(Platform, loaded.Rows, RecycleBinUnusable());
    return loaded;
  }
  const std::string& fileName =
      source == TListSource::RecoveryCopy ? Files.RecoveryFileName : Files.ListFileName;
  try {
    loaded.Rows = ReadJunkList(Platform.ReadHostFile(fileName), loaded.Error);
  } catch (const std::exception& e) {
    loaded.Error = e.what();
  }
  return loaded;
}

TCloseRecovery KeepListForRecovery(IPlatform& Platform, const std::string& RecoveryFile,
                                   const TJunkList& Rows) {
  try {
    SaveList(Platform, RecoveryFile, Rows);
    return TCloseRecovery::Current;
  } catch (const std::exception&) {
  }
  // An older copy would bring back a list the user has since changed: it goes.
  try {
    if (Platform.HostEntryExists(RecoveryFile)) Platform.DeleteHostFile(RecoveryFile);
  } catch (const std::exception&) {
  }
  return Platform.HostFileExists(RecoveryFile) ? TCloseRecovery::Older : TCloseRecovery::None;
}

bool SaveListAtClose(IPlatform& Platform, const TProgramFiles& Files, const TJunkList& Rows,
                     const std::function<bool(const std::string& Question)>& AskCloseWithout) {
  try {
    SaveList(Platform, Files.ListFileName, Rows);
  } catch (const std::exception& e) {
    // The recovery copy is written first, so what the question promises is what the next
    // start offers; moves and check marks do not write it as they happen.
    const TCloseRecovery recovery = KeepListForRecovery(Platform, Files.RecoveryFileName, Rows);
    return AskCloseWithout(CloseWithoutListQuestion(e.what(), recovery));
  }
  Platform.DeleteHostFile(Files.RecoveryFileName);
  return true;
}

}  // namespace tidro

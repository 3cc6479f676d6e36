// The rules of the main window's rows that need no window: whether a new type joins the
// list, which row Higher and Lower swap with, what a changed check mark does, and the
// sequences that load the list at start-up and keep it when the window closes.
#pragma once

#include <functional>
#include <string>

#include "junktypes/listfile.h"
#include "lists/listcommands.h"

namespace tidro {

class IPlatform;
struct TProgramFiles;

// Whether a new type joins the list: each row identical in function to it is named in a
// question, in list order, and the first No keeps the type out.
bool ConfirmNewType(const TJunkFileObj& Type, int RowCount,
                    const std::function<const TJunkFileObj*(int)>& RowType,
                    const std::function<std::string(int)>& RowCaption,
                    const std::function<bool(const std::string& Question)>& Ask);

// The row that Higher (Up) or Lower swaps the selected row with; -1 when there is none.
int MoveTargetRow(bool Up, int SelectedRow, int RowCount);

enum class TCheckMarkAction {
  Ignore,  // no type, or the list is read-only while a run reads it
  Refuse,  // a Recycle Bin type cannot be enabled now: the mark is cleared again
  Apply,   // the type's Enabled follows the mark
};
// What a changed check mark does. RecycleBinUnusable is asked only for a Recycle Bin type
// being checked.
TCheckMarkAction CheckMarkAction(const TJunkFileObj* Type, bool ReadOnly, bool Checked,
                                 const std::function<bool()>& RecycleBinUnusable);

// The rows shown at start-up and the error to report after they are shown ("" for none).
struct TLoadedList {
  TJunkList Rows;
  std::string Error;
};
// Reads the recovery copy (when the user accepts it), the list file, or, with neither, the
// built-in types. The types read before a fault are kept.
TLoadedList LoadListRows(IPlatform& Platform, const TProgramFiles& Files,
                         const std::function<bool()>& AskRestore,
                         const std::function<bool()>& RecycleBinUnusable);

// Writes the recovery copy when the list itself cannot be written; an older copy that
// cannot be replaced is removed, so that no stale list comes back.
TCloseRecovery KeepListForRecovery(IPlatform& Platform, const std::string& RecoveryFile,
                                   const TJunkList& Rows);

// Writes the list when the window closes; true when the window may close. When the list
// cannot be written, the recovery copy is kept first and AskCloseWithout decides with the
// question that says what is kept. After a written list the recovery copy goes.
bool SaveListAtClose(IPlatform& Platform, const TProgramFiles& Files, const TJunkList& Rows,
                     const std::function<bool(const std::string& Question)>& AskCloseWithout);

}  // namespace tidro

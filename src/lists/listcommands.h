// The rules of the main window's list commands that need no window: the command-line
// switch, where the list is loaded from, renaming, the row selected after a removal, the
// enabling of the commands and the texts of the questions and the about box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tidro {

// True when some argument is "-ignoresubst" or "/ignoresubst" in any letter case and
// nothing else.
bool HasIgnoreSubstSwitch(const std::vector<std::string>& Args);

inline constexpr const char* kRecoveryQuestion =
    "It appears that Tidro was not shut down properly. Attempt to restore changed data from "
    "the previous session?";

enum class TListSource { None, RecoveryCopy, ListFile };

// Where the list comes from at start-up. AskRestore runs only when the recovery copy
// exists; an accepted recovery copy is read whatever its size. ListFileSize is -1 when the
// list file does not exist; a list file of 0 bytes counts as none.
TListSource ChooseListSource(bool RecoveryExists, const std::function<bool()>& AskRestore,
                             int64_t ListFileSize);

enum class TRenameAction { Discard, Unchanged, Rename };
// What finishing an in-place edit does: an empty text is discarded; a text that differs
// from the name (case-sensitively) renames the type and writes the recovery copy.
TRenameAction RenameAction(const std::string& NewText, const std::string& OldName);

// The row selected after RemovedRow was deleted and RowsLeft rows remain: the row that now
// has its index, or the last row; -1 when the list is empty.
int RowAfterRemove(int RemovedRow, int RowsLeft);

// What the enabling of the main window's commands depends on.
struct TListState {
  int RunState = 0;  // 0 idle, 1 count run, 2 clean-up or test run
  int RowCount = 0;
  int SelectedRow = -1;
  bool UndoHeld = false;
  bool AnyRowChecked = false;
};

struct TCommandStates {
  bool Cleanup = false, TestMode = false, Add = false, Defaults = false, Rem = false, Edit = false,
       Props = false, Count = false, Undo = false, Up = false, Dn = false, CheckAll = false,
       ClearAll = false, MethodAll = false, About = false, Exit = true;
  bool operator==(const TCommandStates&) const = default;
};

TCommandStates CommandStates(const TListState& State);

// The main window's commands and the texts every front end shows for them.
enum class TListCommand {
  Cleanup,
  About,
  Exit,
  Add,
  Rem,
  Props,
  Edit,
  Defaults,
  Undo,
  Count,
  Up,
  Dn,
  CheckAll,
  ClearAll
};
struct TCommandText {
  TListCommand Command;
  const char* Name;     // the handler's name: "aCleanup" is run by aCleanupExecute
  const char* Caption;  // '&' marks the access key
  const char* Hint;     // "" for none
};
// In the order of the main window's command list.
const std::vector<TCommandText>& ListCommandTexts();
const TCommandText& ListCommandText(TListCommand Command);

// The entries of the list's popup menu, in order; Command is unset for a separator.
struct TPopupEntryText {
  const char* Name = "";
  const char* Caption = "";  // the entry's own caption, kept when its command's changes
  bool Separator = false;
  TListCommand Command{};
};
const std::vector<TPopupEntryText>& PopupEntryTexts();

// The submenu that sets one clean-up method for all types: the entry's tag is the method.
inline constexpr const char* kMethodAllName = "mnuMethodAll";
inline constexpr const char* kMethodAllCaption = "Clean-up &method for All";
struct TMethodEntryText {
  const char* Name;
  int Tag;
  const char* Caption;
  const char* Hint;
};
const std::vector<TMethodEntryText>& MethodEntryTexts();

inline constexpr const char* kTypesLabel = "Junk file types:";
inline constexpr const char* kTestModeCaption = "&Test mode";
inline constexpr const char* kTestModeHint = "If checked, Clean up runs in test mode";
inline constexpr const char* kRenameEditorName = "Name of the junk file type";

// The duplicate question of Add and Defaults, naming the existing row.
std::string DuplicateTypeQuestion(const std::string& Caption);

// What the recovery copy holds when the list cannot be written at close.
enum class TCloseRecovery {
  Current,  // the list as the window shows it, moves and check marks included
  None,     // no recovery copy: the changes since the list was last saved are lost
  Older,    // a copy could not be written and an older one could not be removed
};

// The question when the list cannot be written at close: the error (its file and reason),
// then whether to close without it and exactly what is kept.
std::string CloseWithoutListQuestion(const std::string& Error, TCloseRecovery Recovery);

inline constexpr const char* kBinRefusalSentence =
    "This junk file type sends files to the Recycle Bin. You cannot enable it at this time.";

// The about box's version line: "Tidro - version 1.2", "Tidro - beta version 1.2", or the
// bare title (with " beta") when the program carries no version text.
std::string AboutVersionLine(const std::string& Title, const std::string& VersionText, bool IsBeta);
// The copyright line: the program's own, or the fixed text when it carries none.
std::string AboutCopyrightLine(const std::string& CopyrightText);
inline constexpr const char* kFixedCopyright = "Copyright \xC2\xA9 The Tidro developers";

// Caption of the found-file list: Files for "name".
std::string FoundFilesCaption(const std::string& TypeName);

}  // namespace tidro

// Changing the list of junk file types from the command line: the options that set the
// fields of a type, read into the wizard's choices and checked by the wizard's and the
// entry dialogs' rules, and the list operations of the main window on a plain list.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "junktypes/listfile.h"
#include "junktypes/typechoices.h"

namespace tidro {

class IHeldLock;
class IPlatform;

// A 1-based row number written in plain decimal digits; 0 when it is none.
size_t ParseRowNumber(const std::string& Text);

// Why a name is refused: empty, not UTF-8, a control character, or (LengthLimit, as the
// wizard's name box) longer than 32 characters; "" when it is taken.
std::string NameRefusal(const std::string& Name, bool LengthLimit);

// "recycle", "hold" or "delete" (any letter case) as a clean-up method; -1 for any other.
int ParseMethodWord(const std::string& Text);
// The words of the methods, by method.
inline constexpr const char* kMethodOptionWords[kMethodCount] = {"recycle", "hold", "delete"};

// One option given for a field, in the order given: {"spec", "*.tmp"}, {"enable", ""}.
using TFieldOption = std::pair<std::string, std::string>;

// The field options: name, enable, disable, method, folder, folder-only, subfolders-only,
// all-drives, spec, protect, no-protect, date, age, no-date, no-age, size, no-size.
// Each takes a value when its entry says so.
struct TFieldOptionInfo {
  const char* Name;
  const char* Value;  // nullptr for an option without a value
  const char* Help;
};
extern const TFieldOptionInfo kFieldOptions[];
extern const size_t kFieldOptionCount;

// What setting the fields says besides a refusal: the advice of the entry dialogs.
struct TFieldResult {
  std::string Refusal;             // "" when every option was taken
  std::vector<std::string> Notes;  // "*.*: Warning: Matches all files!"
};

// Applies the options to Choices, as a user would make the same choices in the wizard:
// the names, methods, folders, specifications and protections pass the checks of the name
// box, the folder picker (the folder exists) and the entry dialogs; a list given in the
// options (folders, specifications, protections) replaces the type's list; the
// restrictions are set through the restriction panel. Folders and full paths may be given
// as host paths (/home/u/tmp) or in drive form (C:\tmp\). Stops at the first refusal.
TFieldResult ApplyFieldOptions(TTypeChoices& Choices, const std::vector<TFieldOption>& Options,
                               IPlatform& Platform, const std::string& AllDrivesRow);

// Why the wizard's Finish would stay disabled for these choices; "" when it would not.
std::string FinishRefusal(const TTypeChoices& Choices);

// Restriction texts of the command line: "before 2024-01-31", "between 2024-01-01 and
// 2024-03-31", "older than 1 week", "between 1 day and 1 month", "greater than 10 MB",
// "between 5 and 10 KB". Each returns "" and sets the panel as the wizard's choices do, or
// returns why the text is refused.
std::string ChooseDateText(TRestrictionPanel& Panel, const std::string& Text);
std::string ChooseAgeText(TRestrictionPanel& Panel, const std::string& Text);
std::string ChooseSizeText(TRestrictionPanel& Panel, const std::string& Text);

// The rows of the list that a new type is identical in function to, in list order.
std::vector<size_t> SameFunctionRows(const TJunkList& Rows, const TJunkFileObj& Type);

// Moves row From to position To (0-based) as repeated Higher or Lower would: every other
// row keeps its order. Nothing happens when either is outside the list.
void MoveRow(TJunkList& Rows, size_t From, size_t To);

// The lock on a list that the desktop program holds while it runs (it writes its list over
// any other change when it closes) and a list command of tidro-cli holds for its change.
// Tries again for up to Attempts times 50 ms while another holder has it (a list command
// holds it for a moment only); nullptr then, with Error EWOULDBLOCK, or the error that
// kept the lock file from being opened.
constexpr int kListLockAttempts = 40;
std::unique_ptr<IHeldLock> TakeListLock(IPlatform& Platform, const std::string& LockFile,
                                        int Attempts, int& Error);

}  // namespace tidro

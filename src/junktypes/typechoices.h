// The choices of the junk file type wizard as plain values, and the type built from them.
// The wizard and tidro-cli both make their types here, so the same choices give the same
// record, byte for byte in the list file.
#pragma once

#include <memory>
#include <string>

#include "junktypes/junkfileobj.h"
#include "junktypes/typewizrules.h"

namespace tidro {

struct TTypeChoices {
  std::string Name;
  bool Enabled = true;
  int32_t Method = cmRecycleBin;
  // The rows of the Directories list, in order; the all-drives row alone stands for all
  // local fixed drives.
  TFolderList FolderRows;
  TStringList DeleteSpecs;
  TStringList ProtectSpecs;
  TRestrictionPanel Panel;
};

// The restriction panel of a wizard opened on `Today`: nothing chosen, both date pickers
// on that day.
TRestrictionPanel BlankPanel(TDateTime Today);

// What the wizard shows once it has loaded Type on `Today`: folder entries of blanks are
// skipped and the all-drives row (AllDrivesRow) stands in for none; the panel carries the
// values of the restrictions in use only, set in the wizard's order, so that a comparison
// without a second value leaves no second age and no second size.
TTypeChoices ChoicesFromType(const TJunkFileObj& Type, TDateTime Today,
                             const std::string& AllDrivesRow);

// True when Type names no folder (every folder entry is blank): ChoicesFromType then gives
// the all-drives row alone, which the wizard shows as its own row, with no selection mode;
// a folder of the type that merely reads like that row stays the type's folder.
bool NamesNoFolder(const TJunkFileObj& Type);

// The type the wizard's Finish builds: the all-drives row alone gives an empty folder set;
// the values of a restriction that is off are passed as they stand.
std::unique_ptr<TJunkFileObj> TypeFromChoices(const TTypeChoices& Choices);

// The restriction panel as the user sets it; each call has the effect of checking the
// box, picking date or age, picking the comparison and then the values, in that order. The
// second value is taken only for "between" and "not between".
void ChooseDate(TRestrictionPanel& Panel, int Compare, TDateTime Date1, TDateTime Date2);
void ChooseAge(TRestrictionPanel& Panel, int Compare, int Age1, int Age2);
void ChooseSize(TRestrictionPanel& Panel, int Compare, const std::string& Size1,
                const std::string& Size2, int Units);
// Unchecking a box keeps its values, which the type then carries with the restriction off.
inline void SwitchOffDateOrAge(TRestrictionPanel& Panel) {
  Panel.DateBoxChecked = false;
}
inline void SwitchOffSize(TRestrictionPanel& Panel) {
  Panel.SizeBoxChecked = false;
}

}  // namespace tidro

/*
 * Translates between a stored junk file type and the plain values the wizard works on.
 * ChoicesFromType fills a panel from a type, the Choose functions change the panel as a user
 * would, and TypeFromChoices turns the result back into a type. The small Pick helpers carry the
 * side effects of a click and are shared by both ways of filling a panel. Order matters: picking
 * date or age clears the comparison, and picking a comparison can clear a second value, so the
 * values are set last.
 */
#include "junktypes/typechoices.h"

#include <algorithm>
#include <string_view>

namespace tidro {

namespace {

// A list of the wizard shows no selection for an index it does not hold.
int ListIndex(int32_t Value, int Count) {
  return Value >= 0 && Value < Count ? Value : -1;
}

// The wizard skips folder entries of white space alone.
bool AllBlanks(std::string_view Text) {
  // Empty text counts as blank too, since nothing is found in it.
  return Text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

// Picking date or age replaces the comparison words, which clears the comparison.
void PickDateOrAge(TRestrictionPanel& P, bool Dates) {
  P.DateBoxChecked = true;
  P.DateChecked = Dates;
  P.AgeChecked = !Dates;
  // Date and age share DateType, and one index has different words for each: 1 is "before" for
  // dates but "older than" for ages. Callers must therefore set the comparison after this call.
  P.DateType = -1;
}

// A comparison without a second value clears the second age.
void PickDateCompare(TRestrictionPanel& P, int Compare) {
  P.DateType = Compare;
  if (!NeedsSecondValue(Compare)) P.Age2 = -1;
}

// ... and empties the second size box.
void PickSizeCompare(TRestrictionPanel& P, int Compare) {
  P.SizeBoxChecked = true;
  P.SizeType = Compare;
  if (!NeedsSecondValue(Compare)) P.Size2.clear();
}

}  // namespace

TRestrictionPanel BlankPanel(TDateTime Today) {
  TRestrictionPanel p;
  // Both dates are equal, so choosing "between" is reported by RestrictionProblem until one of
  // them changes.
  p.Date1 = p.Date2 = DateOf(Today);
  return p;
}

TTypeChoices ChoicesFromType(const TJunkFileObj& Type, TDateTime Today,
                             const std::string& AllDrivesRow) {
  TTypeChoices c;
  c.Name = Type.Name;
  c.Enabled = Type.Enabled;
  // An unknown method number falls back to the Recycle Bin.
  c.Method = Type.Method == cmHoldingFolder || Type.Method == cmDelete ? Type.Method : cmRecycleBin;
  for (const FolderEntry& entry : Type.Folders)
    if (!AllBlanks(entry.Path)) c.FolderRows.push_back(entry);
  // Tested after the blanks are filtered out, so a type whose only folder is "  " also gets the
  // all-drives row.
  if (c.FolderRows.empty()) c.FolderRows.push_back({AllDrivesRow, smFolderAndSubfolders});
  c.DeleteSpecs = Type.DeleteSpecs;
  c.ProtectSpecs = Type.ProtectSpecs;
  TRestrictionPanel& p = c.Panel;
  p = BlankPanel(Today);
  if (Type.RestrictDate) {
    PickDateOrAge(p, true);
    PickDateCompare(p, ListIndex(Type.DateCompare, kCompareKindCount));
    p.Date1 = DateOf(Type.Date1);
    p.Date2 = DateOf(Type.Date2);
  }
  // A type with both flags shows its age restriction.
  if (Type.RestrictAge) {
    // When the date block has run as well, this unchecks date and drops its comparison; building a
    // type from the panel then yields an age restriction only.
    PickDateOrAge(p, false);
    PickDateCompare(p, ListIndex(Type.AgeCompare, kCompareKindCount));
    p.Age1 = ListIndex(Type.Age1, kAgeStepCount);
    p.Age2 = ListIndex(Type.Age2, kAgeStepCount);
  }
  if (Type.RestrictSize) {
    PickSizeCompare(p, ListIndex(Type.SizeCompare, kCompareKindCount));
    // The size boxes keep their digits only.
    p.Size1 = FilterSizeText(std::to_string(Type.Size1));
    p.Size2 = FilterSizeText(std::to_string(Type.Size2));
    p.SizeUnits = ListIndex(Type.SizeUnits, kSizeUnitCount);
  }
  return c;
}

bool NamesNoFolder(const TJunkFileObj& Type) {
  // all_of is true for an empty list, so a type without entries also names no folder.
  return std::all_of(Type.Folders.begin(), Type.Folders.end(),
                     [](const FolderEntry& Entry) { return AllBlanks(Entry.Path); });
}

std::unique_ptr<TJunkFileObj> TypeFromChoices(const TTypeChoices& C) {
  TFolderList folders;
  // Only a lone all-drives row becomes the empty set. Beside another row it stays in the list as
  // an ordinary entry.
  if (!(C.FolderRows.size() == 1 && IsLocalDrivesRow(C.FolderRows[0].Path))) folders = C.FolderRows;
  const TRestrictionPanel& p = C.Panel;
  // DateType is passed as both the date and the age comparison; the two flags tell which one is in
  // force. CreateFull puts paired bounds in order, and size text that is not a usable number
  // arrives as 0.
  return TJunkFileObj::CreateFull(C.Name, C.Enabled, C.Method, folders, C.DeleteSpecs,
                                  C.ProtectSpecs, p.DateBoxChecked && p.DateChecked, p.DateType,
                                  p.Date1, p.Date2, p.DateBoxChecked && p.AgeChecked, p.DateType,
                                  p.Age1, p.Age2, p.SizeBoxChecked, p.SizeType,
                                  SizeTextValue(p.Size1), SizeTextValue(p.Size2), p.SizeUnits);
}

void ChooseDate(TRestrictionPanel& P, int Compare, TDateTime Date1, TDateTime Date2) {
  if (!(P.DateBoxChecked && P.DateChecked)) PickDateOrAge(P, true);
  PickDateCompare(P, Compare);
  P.Date1 = DateOf(Date1);
  // With a single-bound comparison Date2 keeps its earlier value, whereas the second age is reset
  // to -1.
  if (NeedsSecondValue(Compare)) P.Date2 = DateOf(Date2);
}

void ChooseAge(TRestrictionPanel& P, int Compare, int Age1, int Age2) {
  if (!(P.DateBoxChecked && P.AgeChecked)) PickDateOrAge(P, false);
  PickDateCompare(P, Compare);
  P.Age1 = Age1;
  if (NeedsSecondValue(Compare)) P.Age2 = Age2;
}

void ChooseSize(TRestrictionPanel& P, int Compare, const std::string& Size1,
                const std::string& Size2, int Units) {
  // Has to run before the sizes are stored, because it empties Size2 for a single-bound
  // comparison.
  PickSizeCompare(P, Compare);
  P.Size1 = Size1;
  if (NeedsSecondValue(Compare)) P.Size2 = Size2;
  P.SizeUnits = Units;
}

}  // namespace tidro

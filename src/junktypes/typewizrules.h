// The rules of the junk file type wizard that need no window: the navigation buttons, the
// completeness of the restriction panel, the size boxes, the folder rows and the texts of
// the counts page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "util/datetime.h"
#include "util/helptopics.h"

namespace tidro {

// The wizard's pages in notebook order; the help context of a page is its index + 3.
enum TWizPage : int {
  wpName = 0,
  wpDirectories = 1,
  wpDeletes = 2,
  wpProtects = 3,
  wpSummary = 4,
  wpCounts = 5
};
constexpr int kWizPageCount = 6;
constexpr int kWizNameMaxLength = 32;

// ---- Navigation ---------------------------------------------------------------------------

struct TWizButtons {
  bool Back = false, Next = false, Finish = false;
  bool operator==(const TWizButtons&) const = default;
};

// Back, Next and Finish on a page. RestrictionsComplete is the restriction panel's test as
// it stands (whatever page is shown): Next leaves the Deletes page only with complete
// restrictions, and Finish is refused on every page while a switched-on restriction is
// incomplete, so a finished type never carries "nothing chosen" in a restriction it uses.
TWizButtons WizardButtons(int Page, bool NameNotEmpty, bool RestrictionsComplete,
                          int DeleteSpecCount);

// The row to select after removing row Removed of a list that now has Count rows: the row
// now at the same position, else the last one; -1 when the list is empty.
int SelectionAfterRemove(int Removed, int Count);

// The enabled states of Edit, Remove and Clear beside a list of file specifications (Add is
// always enabled).
struct TSpecListActions {
  bool Edit = false, Remove = false, Clear = false;
  bool operator==(const TSpecListActions&) const = default;
};
TSpecListActions SpecListActions(bool EntrySelected, int Count);

// The hint the status bar shows for a control under the pointer: a disabled control's hint
// says so.
std::string PointerHint(const std::string& Hint, bool Enabled);

// ---- Directories -----------------------------------------------------------------------------

// "Local drives (C:,D:)" from the drive list "C:,D:".
std::string LocalDrivesRowText(const std::string& DriveList);
// True when a row caption begins with "Local drives (" (case-sensitive).
bool IsLocalDrivesRow(std::string_view Caption);
// The "Selection" column of a row by its icon index: 0 "Folder and subfolders", 1 "Folder
// only", 2 "Subfolders only", empty for any other value.
std::string SelectionText(int IconIndex);

// ---- Restriction panel ---------------------------------------------------------------------

// The panel's controls as plain values; -1 for a list with no selection.
struct TRestrictionPanel {
  bool DateBoxChecked = false;  // ckRstDate
  bool DateChecked = true;      // rbDate
  bool AgeChecked = false;      // rbAge
  int DateType = -1;            // cbDateType
  TDateTime Date1 = 0, Date2 = 0;
  int Age1 = -1, Age2 = -1;
  bool SizeBoxChecked = false;  // ckRstSize
  int SizeType = -1;            // cbSizeType
  std::string Size1, Size2;     // the size box texts
  int SizeUnits = -1;           // cbSizeUnits
};

// The completeness test; true on any page but the Deletes page.
bool RestrictionsValid(const TRestrictionPanel& Panel, bool DeletesPageShown);
// What keeps the panel incomplete, in words ("" when it is complete). The wizard shows no
// words; tidro-cli prints them.
std::string RestrictionProblem(const TRestrictionPanel& Panel);

// A comparison index that needs a second value (between, not between).
inline bool NeedsSecondValue(int CompareIndex) {
  return CompareIndex > 2;
}

// True when a typed character is discarded by a size box: code 32 or more and no digit.
bool SizeKeyFiltered(char32_t Ch);
// The text with every character but the digits 0 to 9 removed.
std::string FilterSizeText(std::string_view Text);
// True when the text is a non-negative decimal integer that fits in 32 signed bits.
bool IsSizeText(std::string_view Text);
// The value of a size text; 0 when it is empty or no such integer.
int32_t SizeTextValue(std::string_view Text);

// The picture beside each word of a comparison list: a number line in the item's rectangle
// (left L, right R, bottom B; right and bottom exclusive), thick where the comparison
// accepts, dotted where it rejects, with a filled square for a bound that belongs to the
// accepted range and an open one for a bound that does not.
struct TCompareLine {
  int X1, X2;  // the line runs from X1 up to X2 (X2 not drawn); none when X2 <= X1
  bool Thick;  // 2-pixel solid; else 1-pixel dotted
  bool operator==(const TCompareLine&) const = default;
};
struct TCompareMarker {
  int X;  // the square's corners: (X, B-5) to (X+4, B-1)
  bool Filled;
  bool operator==(const TCompareMarker&) const = default;
};
struct TComparePicture {
  int LineY = 0;  // B - 3
  std::vector<TCompareLine> Lines;
  std::vector<TCompareMarker> Markers;
};
// The picture of comparison Index (0 exactly to 4 not between); empty for another index.
TComparePicture ComparePicture(int Index, int L, int R, int B);

// ---- Counts page ---------------------------------------------------------------------------

inline constexpr const char* kCountOneMoment = "One moment please...";
inline constexpr const char* kCountStopped = "Operation stopped by user";

// "Counting files for "Name"".
std::string CountingTitle(const std::string& TypeName);

// The lines of the counts page after a search that was not stopped.
struct TCountTexts {
  std::string Dirs, Dels, Res, Prots, Actual, Size;
  bool ViewEnabled = false;
};
TCountTexts CountDoneTexts(int32_t FoldersSearched, int32_t FilesMatched, int64_t BytesMatched,
                           int32_t FilesRestricted, int32_t FilesProtected,
                           const TLocaleInfo& Locale);

}  // namespace tidro

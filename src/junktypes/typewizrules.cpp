/*
 * Holds the decisions and texts of the junk file type wizard as functions that depend only on
 * their arguments and keep no state. They settle which buttons and list actions are available, lay
 * out the comparison picture, word the captions and count results, and judge whether the
 * restrictions are complete. RestrictionProblem is the central check: it returns the first problem
 * as text, and RestrictionsValid reduces that to yes or no. Size text passes through IsSizeText
 * both when it is checked and when it is converted, so the two agree on what a number is.
 */
#include "junktypes/typewizrules.h"

#include <limits>

#include "junktypes/junkfileobj.h"
#include "program/sizetext.h"

namespace tidro {

TWizButtons WizardButtons(int Page, bool NameNotEmpty, bool RestrictionsComplete,
                          int DeleteSpecCount) {
  TWizButtons b;
  const bool hasSpecs = DeleteSpecCount > 0;
  b.Back = Page != wpName && Page != wpCounts;
  // Finish does not depend on having visited the other pages: a name, complete restrictions and
  // one delete specification are enough anywhere but on the counts page.
  b.Finish = NameNotEmpty && RestrictionsComplete && hasSpecs && Page != wpCounts;
  b.Next = Page != wpCounts;
  if (Page == wpName) b.Next = NameNotEmpty;
  // Replaces the general rule above. Leaving the deletes page needs the same specifications and
  // restrictions as Finish, but not the name.
  if (Page == wpDeletes) b.Next = hasSpecs && RestrictionsComplete;
  return b;
}

int SelectionAfterRemove(int Removed, int Count) {
  if (Count <= 0) return -1;
  // Count is the number of rows left after the removal. Removing row 0 with 2 left selects the row
  // that moved up to 0; removing row 2 with 2 left selects row 1, the new last one.
  return Removed < Count ? Removed : Count - 1;
}

TSpecListActions SpecListActions(bool EntrySelected, int Count) {
  TSpecListActions a;
  a.Edit = a.Remove = EntrySelected && Count > 0;
  a.Clear = Count > 0;
  return a;
}

std::string PointerHint(const std::string& Hint, bool Enabled) {
  return Enabled ? Hint : Hint + " (disabled)";
}

TComparePicture ComparePicture(int Index, int L, int R, int B) {
  TComparePicture p;
  p.LineY = B - 3;
  // The 4 is the room left for a marker, so m centres one marker and q moves a pair a quarter of
  // the width to either side. With L 0 and R 100, m is 48 and q is 25: a single marker sits at 48
  // and the line resumes at 52, while paired markers sit at 23 and 73.
  const int m = (L + R - 4) / 2, q = (R - L) / 4;
  const auto line = [&](int X1, int X2, bool Thick) { p.Lines.push_back({X1, X2, Thick}); };
  const auto marker = [&](int X, bool Filled) { p.Markers.push_back({X, Filled}); };
  switch (Index) {
    case 0:  // exactly
      line(L, m, false);
      marker(m, true);
      line(m + 4, R, false);
      break;
    case 1:  // below
      // Thick lines show the values that meet the comparison, and a filled marker shows that the
      // bound itself does. Here the bound is left out, so its marker is hollow.
      line(L, m, true);
      marker(m, false);
      line(m + 4, R, false);
      break;
    case 2:  // above: a value equal to the bound is above
      line(L, m, false);
      marker(m, true);
      line(m + 4, R, true);
      break;
    case 3:  // between: from the first bound up to the second
      line(L, m - q, false);
      marker(m - q, true);
      line(m - q + 4, m + q, true);
      marker(m + q, false);
      line(m + q + 4, R, false);
      break;
    case 4:  // not between
      // The exact complement of "between": with bounds 3 and 7 that picture covers 3 up to but not
      // including 7, and this one the values below 3 and from 7 on.
      line(L, m - q, true);
      marker(m - q, false);
      line(m - q + 4, m + q, false);
      marker(m + q, true);
      line(m + q + 4, R, true);
      break;
    // An index of -1, for no comparison, gives a picture with LineY set but no lines or markers.
    default:
      break;
  }
  return p;
}

std::string LocalDrivesRowText(const std::string& DriveList) {
  return std::string(kLocalDrivesPrefix) + DriveList + ")";
}

bool IsLocalDrivesRow(std::string_view Caption) {
  // Only the prefix counts, so a row is recognised whatever drives it lists. A caption shorter
  // than the prefix simply compares unequal.
  return Caption.substr(0, std::string_view(kLocalDrivesPrefix).size()) == kLocalDrivesPrefix;
}

std::string SelectionText(int IconIndex) {
  switch (IconIndex) {
    case smFolderAndSubfolders:
      return "Folder and subfolders";
    case smFolderOnly:
      return "Folder only";
    case smSubfoldersOnly:
      return "Subfolders only";
    default:
      return "";
  }
}

bool RestrictionsValid(const TRestrictionPanel& P, bool DeletesPageShown) {
  // Until the deletes page has been shown, the restrictions pass unexamined.
  return !DeletesPageShown || RestrictionProblem(P).empty();
}

// Checks the date or age part before the size part and stops at the first problem. Values behind
// an unchecked box are ignored.
std::string RestrictionProblem(const TRestrictionPanel& P) {
  if (P.DateBoxChecked) {
    // Comes first because the tests below pass DateType to NeedsSecondValue and need a real
    // choice.
    if (P.DateType < 0) return "no comparison is chosen for the date or age restriction";
    if (P.DateChecked) {
      if (NeedsSecondValue(P.DateType) && P.Date1 == P.Date2)
        return "the two dates of the restriction are the same day";
    } else {
      if (!P.AgeChecked) return "neither date nor age is chosen for the restriction";
      if (P.Age1 < 0) return "no age is chosen for the age restriction";
      if (NeedsSecondValue(P.DateType) && P.Age2 < 0)
        return "no second age is chosen for the age restriction";
      if (NeedsSecondValue(P.DateType) && P.Age1 == P.Age2)
        return "the two ages of the restriction are the same";
    }
  }
  if (P.SizeBoxChecked) {
    if (P.SizeType < 0) return "no comparison is chosen for the size restriction";
    if (P.SizeUnits < 0) return "no unit is chosen for the size restriction";
    if (!IsSizeText(P.Size1)) return "the size is not a whole number from 0 to 2147483647";
    // The second size must be a usable number as well: a value that does not fit would be
    // stored as 0.
    if (NeedsSecondValue(P.SizeType) && !IsSizeText(P.Size2))
      return "the second size is not a whole number from 0 to 2147483647";
    if (NeedsSecondValue(P.SizeType) && P.Size1 == P.Size2)
      return "the two sizes of the restriction are the same";
  }
  return "";
}

bool SizeKeyFiltered(char32_t Ch) {
  // True means the key is to be dropped. Control characters below 32, such as backspace, pass so
  // that the text can still be edited.
  return Ch >= 32 && !(Ch >= U'0' && Ch <= U'9');
}

std::string FilterSizeText(std::string_view Text) {
  std::string out;
  // Drops a minus sign as well: "-5" becomes "5".
  for (char c : Text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

bool IsSizeText(std::string_view Text) {
  if (Text.empty()) return false;
  int64_t value = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Checking after each digit keeps the value at no more than 2147483647 before the next
    // multiplication, so the 64-bit sum cannot overflow however long the text is. "2147483648"
    // fails on its last digit; leading zeros are accepted.
    if (value > std::numeric_limits<int32_t>::max()) return false;
  }
  return true;
}

int32_t SizeTextValue(std::string_view Text) {
  // Bad text and a true "0" both give 0, so callers that must tell them apart need IsSizeText.
  // Past this line the 32-bit sum cannot overflow.
  if (!IsSizeText(Text)) return 0;
  int32_t value = 0;
  for (char c : Text)
    value = value * 10 + (c - '0');
  return value;
}

std::string CountingTitle(const std::string& TypeName) {
  return "Counting files for \"" + TypeName + "\"";
}

namespace {

std::string Count(int64_t N, const char* Plural, const char* Singular) {
  // The words carry their own leading space. Zero takes the plural, as in "0 files".
  return std::to_string(N) + (N == 1 ? Singular : Plural);
}

}  // namespace

TCountTexts CountDoneTexts(int32_t FoldersSearched, int32_t FilesMatched, int64_t BytesMatched,
                           int32_t FilesRestricted, int32_t FilesProtected,
                           const TLocaleInfo& Locale) {
  TCountTexts t;
  t.Dirs = Count(FoldersSearched, " folders were", " folder was") + " searched\r\n";
  // With no match only Dirs and Dels are filled in; the other members keep their defaults.
  if (FilesMatched == 0) {
    t.Dels = "No files matched the junk file specifications";
    return t;
  }
  t.Dels = Count(FilesMatched, " files", " file") + " matched the junk file specifications\r\n";
  t.Res =
      Count(FilesRestricted, " files", " file") + " did not meet the date or size restrictions\r\n";
  t.Prots = Count(FilesProtected, " files were", " file was") +
            " protected by the protect file specifications\r\n\r\n";
  // Widened before subtracting, so large counts cannot overflow 32 bits. With 10 matched, 3
  // restricted and 2 protected, 5 would be processed; a negative result is shown as 0.
  int64_t n = int64_t(FilesMatched) - FilesRestricted - FilesProtected;
  if (n < 0) n = 0;
  t.Actual = Count(n, " files", " file") + " would be processed";
  t.ViewEnabled = n > 0;
  // With nothing left to process, Size keeps its default.
  if (n > 0) {
    const char* subject = n == 1 ? "This file" : "These files";
    if (BytesMatched != 0)
      t.Size = std::string(subject) + (n == 1 ? " occupies " : " occupy ") +
               FormatSize(BytesMatched, Locale) + "  of disk space.";
    else
      t.Size = std::string(subject) + (n == 1 ? " does" : " do") + " not occupy any disk space";
  }
  return t;
}

}  // namespace tidro

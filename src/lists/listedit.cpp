#include "lists/listedit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <string_view>
#include <thread>

#include "platform/platform.h"
#include "selection/entrychecks.h"
#include "util/textutil.h"

namespace tidro {

const TFieldOptionInfo kFieldOptions[] = {
    {"name", "TEXT", "the name (at most 32 characters)"},
    {"enable", nullptr, "check the type: clean-ups process it"},
    {"disable", nullptr, "uncheck the type"},
    {"method", "METHOD", "recycle (Recycle Bin), hold (holding folder) or delete (permanently)"},
    {"folder", "DIR", "search DIR and its subfolders (repeatable; replaces the folders)"},
    {"folder-only", "DIR", "search DIR but not its subfolders (repeatable)"},
    {"subfolders-only", "DIR", "search the subfolders of DIR but not DIR (repeatable)"},
    {"all-drives", nullptr, "search all local fixed drives"},
    {"spec", "SPEC", "a file specification to process, *.tmp (repeatable; replaces them)"},
    {"protect", "SPEC|FILE", "a specification or the full path of a file to spare (repeatable)"},
    {"no-protect", nullptr, "no protections"},
    {"date", "RULE", "\"before|after|exactly DATE\", \"between|not between DATE and DATE\""},
    {"age", "RULE", "\"older than|newer than|exactly AGE\", \"between|not between AGE and AGE\""},
    {"no-date", nullptr, "no date or age restriction"},
    {"no-age", nullptr, "the same as --no-date"},
    {"size", "RULE",
     "\"less than|greater than|exactly N UNIT\", \"between|not between N and N UNIT\""},
    {"no-size", nullptr, "no size restriction"},
};
const size_t kFieldOptionCount = sizeof(kFieldOptions) / sizeof(kFieldOptions[0]);

size_t ParseRowNumber(const std::string& Text) {
  if (Text.empty() || Text.size() > 9) return 0;
  size_t n = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + size_t(c - '0');
  }
  return n;
}

int ParseMethodWord(const std::string& Text) {
  for (int m = 0; m < kMethodCount; ++m)
    if (UpperAZ(Text) == UpperAZ(kMethodOptionWords[m])) return m;
  return -1;
}

namespace {

std::string Quoted(const std::string& Text) {
  return "\"" + EscapeName(Text) + "\"";
}

// The name box takes at most 32 characters as the window system counts them (UTF-16).
size_t Utf16Length(std::string_view Text) {
  size_t n = 0;
  for (unsigned char c : Text) {
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

// Words separated by single blanks, without blanks around them.
std::string Squeeze(std::string_view Text) {
  std::string out;
  bool blank = false;
  for (char c : Text) {
    if (c == ' ' || c == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The index of the word of Words that Text is (any letter case); -1 for none.
int WordIndex(const std::string& Text, const char* const* Words, int Count) {
  for (int i = 0; i < Count; ++i)
    if (UpperAZ(Text) == UpperAZ(Words[i])) return i;
  return -1;
}

// The comparison at the start of Text (the longest word that fits, so "not between" is not
// taken for "between"); Rest receives what follows it.
int LeadingCompare(const std::string& Text, const char* const* Words, std::string& Rest) {
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < kCompareKindCount; ++i) {
    const std::string word = Words[i];
    if (word.size() <= bestLength || Text.size() < word.size()) continue;
    if (UpperAZ(Text.substr(0, word.size())) != UpperAZ(word)) continue;
    if (Text.size() > word.size() && Text[word.size()] != ' ') continue;
    best = i;
    bestLength = word.size();
  }
  if (best >= 0) Rest = Text.size() > bestLength ? Text.substr(bestLength + 1) : "";
  return best;
}

std::string CompareList(const char* const* Words) {
  std::string list;
  for (int i = 0; i < kCompareKindCount; ++i)
    list += std::string(i == 0 ? "" : i + 1 == kCompareKindCount ? " or " : ", ") + Words[i];
  return list;
}

// The values after the comparison: one, or two joined by "and" for "between" and "not
// between".
std::string SplitValues(const std::string& Rest, int Compare, std::string& First,
                        std::string& Second) {
  const size_t and_ = UpperAZ(Rest).find(" AND ");
  if (NeedsSecondValue(Compare)) {
    if (and_ == std::string::npos) return "two values joined by \"and\" are needed";
    First = Rest.substr(0, and_);
    Second = Rest.substr(and_ + 5);
  } else {
    if (and_ != std::string::npos) return "one value is needed";
    First = Rest;
  }
  if (First.empty() || (NeedsSecondValue(Compare) && Second.empty())) return "a value is missing";
  return "";
}

// The range of the wizard's date pickers: 14 September 1752 to 31 December 9999.
bool ParseIsoDate(const std::string& Text, TDateTime& Out) {
  if (Text.size() != 10 || Text[4] != '-' || Text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (Text[i] < '0' || Text[i] > '9') return false;
  const int y = std::stoi(Text.substr(0, 4)), m = std::stoi(Text.substr(5, 2)),
            d = std::stoi(Text.substr(8, 2));
  if (!TryEncodeDate(y, m, d, Out)) return false;
  TDateTime first = 0;
  TryEncodeDate(1752, 9, 14, first);
  return Out >= first;
}

std::string DriveFormFolder(IPlatform& Platform, const std::string& Given, std::string& Row) {
  std::string drive;
  if (!Given.empty() && Given[0] == '/') {
    const auto converted = Platform.ToDrivePath(Given);
    if (!converted) return "the folder " + Quoted(Given) + " lies on no drive";
    drive = *converted;
  } else if (Given.size() >= 2 && std::isalpha((unsigned char)Given[0]) && Given[1] == ':' &&
             (Given.size() == 2 || Given[2] == '\\')) {
    drive = Given;
    drive[0] = char(std::toupper((unsigned char)drive[0]));
  } else {
    return "the folder " + Quoted(Given) +
           " is no full path (/home/user/tmp, or C:\\tmp in drive form)";
  }
  if (drive.size() == 2) drive += '\\';
  // The folder picker names a folder by its parts below the drive, ending in a backslash.
  const std::string below = drive.substr(3);
  size_t start = 0;
  while (start < below.size()) {
    size_t end = below.find('\\', start);
    if (end == std::string::npos) end = below.size();
    const std::string part = below.substr(start, end - start);
    if (part.empty() || part == "." || part == "..")
      return "the folder " + Quoted(Given) + " holds an empty part, . or ..";
    start = end + 1;
  }
  if (drive.back() != '\\') drive += '\\';
  if (!Platform.ListFolder(drive))
    return "the folder " + Quoted(Given) + " does not exist or cannot be read";
  Row = drive;
  return "";
}

std::string SpecRefusal(const std::string& Spec, std::vector<std::string>& Notes) {
  const TEntryCheck check = CheckSpec(Spec);
  if (check.Changed)
    return "the file specification " + Quoted(Spec) +
           " holds a character that cannot stand in it (\" / : < > \\ |)";
  if (!check.OkEnabled) return "the file specification " + Quoted(Spec) + ": " + check.Status;
  if (!check.Status.empty()) Notes.push_back(EscapeName(Spec) + ": " + check.Status);
  return "";
}

std::string ProtectionRefusal(IPlatform& Platform, std::string& Text,
                              std::vector<std::string>& Notes) {
  if (!Text.empty() && Text[0] == '/') {
    const auto converted = Platform.ToDrivePath(Text);
    if (!converted) return "the file " + Quoted(Text) + " lies on no drive";
    Text = *converted;
  }
  if (!IsFullPathProtection(Text)) return SpecRefusal(Text, Notes);
  const TEntryCheck check =
      CheckFullPath(Text, [&](const std::string& Path) { return Platform.FileExists(Path); });
  if (check.Changed)
    return "the full path " + Quoted(Text) +
           " holds a character that cannot stand in it (\" * < > ? |)";
  if (!check.OkEnabled) return "the protection " + Quoted(Text) + ": " + check.Status;
  if (check.Status == kStatFileDoesNotExist)
    Notes.push_back(EscapeName(Text) + ": " + check.Status);
  return "";
}

// Options that contradict each other, or a single-valued one given twice.
std::string ConflictRefusal(const std::vector<TFieldOption>& Options) {
  std::map<std::string, int> count;
  for (const auto& o : Options)
    ++count[o.first];
  for (const char* single : {"name", "enable", "disable", "method", "all-drives", "no-protect",
                             "date", "age", "no-date", "no-age", "size", "no-size"})
    if (count[single] > 1) return std::string("--") + single + " is given more than once";
  const std::pair<const char*, const char*> pairs[] = {{"enable", "disable"},
                                                       {"all-drives", "folder"},
                                                       {"all-drives", "folder-only"},
                                                       {"all-drives", "subfolders-only"},
                                                       {"protect", "no-protect"},
                                                       {"date", "age"},
                                                       {"date", "no-date"},
                                                       {"date", "no-age"},
                                                       {"age", "no-date"},
                                                       {"age", "no-age"},
                                                       {"size", "no-size"}};
  for (const auto& [a, b] : pairs)
    if (count[a] > 0 && count[b] > 0)
      return std::string("--") + a + " and --" + b + " cannot be given together";
  return "";
}

}  // namespace

std::string NameRefusal(const std::string& Name, bool LengthLimit) {
  if (Name.empty()) return "the name is empty";
  if (!IsValidUtf8(Name)) return "the name is not UTF-8 text";
  for (unsigned char c : Name)
    if (c < 0x20 || c == 0x7F) return "the name holds a control character";
  if (LengthLimit && Utf16Length(Name) > size_t(kWizNameMaxLength))
    return "the name is longer than " + std::to_string(kWizNameMaxLength) + " characters";
  return "";
}

std::string ChooseDateText(TRestrictionPanel& Panel, const std::string& Text) {
  const std::string text = Squeeze(Text);
  std::string rest, first, second;
  const int compare = LeadingCompare(text, DateCompareWords, rest);
  if (compare < 0) return "a date rule begins with " + CompareList(DateCompareWords);
  if (std::string why = SplitValues(rest, compare, first, second); !why.empty())
    return "date rule " + Quoted(text) + ": " + why;
  TDateTime d1 = 0, d2 = 0;
  for (const auto& [t, d] : {std::pair{&first, &d1}, std::pair{&second, &d2}})
    if (!t->empty() && !ParseIsoDate(*t, *d))
      return "date rule " + Quoted(text) + ": " + Quoted(*t) +
             " is no date YYYY-MM-DD from 1752-09-14 to 9999-12-31";
  ChooseDate(Panel, compare, d1, d2);
  return "";
}

std::string ChooseAgeText(TRestrictionPanel& Panel, const std::string& Text) {
  const std::string text = Squeeze(Text);
  std::string rest, first, second;
  const int compare = LeadingCompare(text, AgeCompareWords, rest);
  if (compare < 0) return "an age rule begins with " + CompareList(AgeCompareWords);
  if (std::string why = SplitValues(rest, compare, first, second); !why.empty())
    return "age rule " + Quoted(text) + ": " + why;
  int a1 = -1, a2 = -1;
  for (const auto& [t, a] : {std::pair{&first, &a1}, std::pair{&second, &a2}}) {
    if (t->empty()) continue;
    *a = WordIndex(*t, AgeWords, kAgeStepCount);
    if (*a < 0)
      return "age rule " + Quoted(text) + ": " + Quoted(*t) +
             " is none of 1 day, 3 days, 1 week, 1 month, 3 months, 6 months, 1 year";
  }
  ChooseAge(Panel, compare, a1, a2);
  return "";
}

std::string ChooseSizeText(TRestrictionPanel& Panel, const std::string& Text) {
  const std::string text = Squeeze(Text);
  std::string rest, first, second;
  const int compare = LeadingCompare(text, SizeCompareWords, rest);
  if (compare < 0) return "a size rule begins with " + CompareList(SizeCompareWords);
  const size_t blank = rest.rfind(' ');
  const int units = blank == std::string::npos
                        ? -1
                        : WordIndex(rest.substr(blank + 1), SizeUnitWords, kSizeUnitCount);
  if (units < 0) return "size rule " + Quoted(text) + ": it ends with the unit bytes, KB or MB";
  if (std::string why = SplitValues(rest.substr(0, blank), compare, first, second); !why.empty())
    return "size rule " + Quoted(text) + ": " + why;
  for (const std::string* t : {&first, &second})
    if (FilterSizeText(*t) != *t)
      return "size rule " + Quoted(text) + ": a size is written in the digits 0 to 9";
  ChooseSize(Panel, compare, first, second, units);
  return "";
}

TFieldResult ApplyFieldOptions(TTypeChoices& C, const std::vector<TFieldOption>& Options,
                               IPlatform& Platform, const std::string& AllDrivesRow) {
  TFieldResult r;
  r.Refusal = ConflictRefusal(Options);
  if (!r.Refusal.empty()) return r;
  bool foldersGiven = false, specsGiven = false, protectionsGiven = false;
  for (const auto& [option, value] : Options) {
    std::string& why = r.Refusal;
    if (option == "name") {
      why = NameRefusal(value, true);
      C.Name = value;
    } else if (option == "enable" || option == "disable") {
      C.Enabled = option == "enable";
    } else if (option == "method") {
      const int method = ParseMethodWord(value);
      if (method < 0) why = "the method " + Quoted(value) + " is none of recycle, hold and delete";
      C.Method = method;
    } else if (option == "folder" || option == "folder-only" || option == "subfolders-only") {
      std::string row;
      why = DriveFormFolder(Platform, value, row);
      if (!foldersGiven) C.FolderRows.clear();
      foldersGiven = true;
      const int32_t mode = option == "folder"        ? smFolderAndSubfolders
                           : option == "folder-only" ? smFolderOnly
                                                     : smSubfoldersOnly;
      C.FolderRows.push_back({row, mode});
    } else if (option == "all-drives") {
      C.FolderRows = {{AllDrivesRow, smFolderAndSubfolders}};
    } else if (option == "spec") {
      why = SpecRefusal(value, r.Notes);
      if (!specsGiven) C.DeleteSpecs.clear();
      specsGiven = true;
      C.DeleteSpecs.push_back(value);
    } else if (option == "protect") {
      std::string text = value;
      why = ProtectionRefusal(Platform, text, r.Notes);
      if (!protectionsGiven) C.ProtectSpecs.clear();
      protectionsGiven = true;
      C.ProtectSpecs.push_back(text);
    } else if (option == "no-protect") {
      C.ProtectSpecs.clear();
    } else if (option == "date") {
      why = ChooseDateText(C.Panel, value);
    } else if (option == "age") {
      why = ChooseAgeText(C.Panel, value);
    } else if (option == "no-date" || option == "no-age") {
      SwitchOffDateOrAge(C.Panel);
    } else if (option == "size") {
      why = ChooseSizeText(C.Panel, value);
    } else if (option == "no-size") {
      SwitchOffSize(C.Panel);
    } else {
      why = "unknown option --" + option;
    }
    if (!why.empty()) return r;
  }
  return r;
}

std::string FinishRefusal(const TTypeChoices& C) {
  const bool complete = RestrictionsValid(C.Panel, true);
  if (WizardButtons(wpSummary, !C.Name.empty(), complete, int(C.DeleteSpecs.size())).Finish)
    return "";
  if (C.Name.empty()) return "the type has no name (--name)";
  if (C.DeleteSpecs.empty()) return "the type has no file specification to process (--spec)";
  return RestrictionProblem(C.Panel);
}

std::vector<size_t> SameFunctionRows(const TJunkList& Rows, const TJunkFileObj& Type) {
  std::vector<size_t> same;
  for (size_t i = 0; i < Rows.size(); ++i)
    if (Rows[i]->SameFunction(Type)) same.push_back(i);
  return same;
}

std::unique_ptr<IHeldLock> TakeListLock(IPlatform& Platform, const std::string& LockFile,
                                        int Attempts, int& Error) {
  for (int i = 0;; ++i) {
    auto lock = Platform.TryLockHostFile(LockFile, Error);
    if (lock || Error != EWOULDBLOCK || i + 1 >= Attempts) return lock;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void MoveRow(TJunkList& Rows, size_t From, size_t To) {
  if (From >= Rows.size() || To >= Rows.size()) return;
  if (From < To)
    std::rotate(Rows.begin() + long(From), Rows.begin() + long(From) + 1,
                Rows.begin() + long(To) + 1);
  else if (To < From)
    std::rotate(Rows.begin() + long(To), Rows.begin() + long(From), Rows.begin() + long(From) + 1);
}

}  // namespace tidro

// The checks of the two entry dialogs of a junk file type: a file specification to process
// (TSpecForm) and a protection, which is a specification or the full path of one file
// (TNameForm). The dialogs call these on every change of their boxes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tidro {

// Characters that cannot stand in a file specification: " / : < > \ |
inline constexpr std::string_view kSpecFilteredChars = "\"/:<>\\|";
// Characters that cannot stand in a full path: " * < > ? |
inline constexpr std::string_view kFullPathFilteredChars = "\"*<>?|";

// Status line texts.
inline constexpr const char* kStatMustEnterFilename = "Must enter filename";
inline constexpr const char* kStatMustEnterExtension = "Must enter extension (or period)";
inline constexpr const char* kStatNoExtension = "Note: Only matches files with no extension";
inline constexpr const char* kStatLongExtension = "Note: Extension longer than 3 letters";
inline constexpr const char* kStatMatchesAll = "Warning: Matches all files!";
inline constexpr const char* kStatStarInBoth = "Warning: * in both name and extension";
inline constexpr const char* kStatExactName = "Note: Matches exact filename only";
inline constexpr const char* kStatEnterFullPath = "Enter full path";
inline constexpr const char* kStatFileExists = "File exists";
inline constexpr const char* kStatFileDoesNotExist = "File does not exist";

// True when a typed character (a Unicode code point) is swallowed by the key filter of a
// specification box or of the full-path box.
bool SpecKeyFiltered(char32_t Ch);
bool FullPathKeyFiltered(char32_t Ch);

// Text with every character of Filtered removed (pasted text can hold them).
std::string RemoveChars(std::string_view Text, std::string_view Filtered);

// The verdict on the text of a box.
struct TEntryCheck {
  std::string Text;      // the cleaned text
  bool Changed = false;  // cleaning removed something: put Text into the box, caret at its end
  std::string Status;    // the status line
  bool OkEnabled = false;
};

// A file specification: name and extension split at the last period; OK needs at least one
// character before the first period. The status line is advice only.
TEntryCheck CheckSpec(std::string_view Text);

// The full path of one file: OK needs a drive letter, a colon and a backslash at the start;
// the file need not exist. FileExists is asked only about such a path.
TEntryCheck CheckFullPath(std::string_view Text,
                          const std::function<bool(const std::string&)>& FileExists);

// True when a protection text is a full path (holds a colon anywhere): the protection
// dialog then opens in its full-path mode.
bool IsFullPathProtection(std::string_view Text);

}  // namespace tidro

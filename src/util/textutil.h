// Text helpers. Strings are UTF-8 inside the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tidro {

// Case-insensitive comparison under the user's locale (full Unicode case folding of the
// decoded characters); <0, 0, >0 like strcmp. Invalid UTF-8 bytes compare as themselves.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Upper-cases the letters a to z only; every other byte stays as it is.
std::string UpperAZ(std::string_view s);
bool IsAscii(std::string_view s);
bool IsValidUtf8(std::string_view s);
// Windows-1252 bytes to UTF-8.
std::string Cp1252ToUtf8(std::string_view s);
// UTF-16 little-endian code units to UTF-8 (unpaired surrogates become U+FFFD).
std::string Utf16LeToUtf8(std::string_view bytes);
// Splits a text into lines: CR-LF, a lone CR or a lone LF ends a line. An empty text gives
// no lines; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace tidro

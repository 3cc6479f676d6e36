// Text helpers. Strings are UTF-8 inside the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tidro {

// Case-insensitive comparison under the user's locale (full Unicode case folding of the
// decoded characters); <0, 0, >0 like strcmp. Invalid UTF-8 bytes compare as themselves.
int CompareText(std::string_view A, std::string_view B);
bool SameText(std::string_view A, std::string_view B);
// Upper-cases the letters a to z only; every other byte stays as it is.
std::string UpperAZ(std::string_view S);
bool IsAscii(std::string_view S);
// Decodes the character that starts at S[I] (I < S.size()) and moves I past it. A whole
// well-formed UTF-8 sequence gives its code point; a byte that starts none (a stray
// continuation byte, a cut-off, overlong or surrogate sequence, or one past U+10FFFF) is a
// character of its own and gives 0x110000 + the byte, which compares as itself and is never
// a letter.
char32_t NextUtf8Char(std::string_view S, size_t& I);
bool IsValidUtf8(std::string_view S);
// Windows-1252 bytes to UTF-8.
std::string Cp1252ToUtf8(std::string_view S);
// UTF-16 little-endian code units to UTF-8 (unpaired surrogates become U+FFFD).
std::string Utf16LeToUtf8(std::string_view Bytes);
// Splits a text into lines: CR-LF, a lone CR or a lone LF ends a line. An empty text gives
// no lines; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view Text);

// A name or path as a person reads it in a log, the count list or a terminal: one line that
// no byte of the name can act on. Every byte of a control character (C0, DEL, and the C1
// controls U+0080 to U+009F) and every byte that is not part of valid UTF-8 is written as
// "\x" and two lower-case hex digits ("\x1b", "\x0a", "\xc2\x9b", "\xff"). A backslash
// (the separator of drive paths) stays single unless the written text after it begins with
// a backslash or with "x" and two hex digits: only then is it written as "\\". So
// "C:\Temp\a.tmp" reads as it is, the folder "x1b" at the root of C: reads "C:\\x1b", and
// an ESC byte as the first character of a name there reads "C:\\\x1b".
std::string EscapeName(std::string_view Name);
// The exact bytes of a name from its escaped form: "\\" is a backslash, "\x" and two hex
// digits (either case) the byte they name, every other character itself.
std::string UnescapeName(std::string_view Shown);
// Makes the control characters and invalid bytes of a message visible in the form
// EscapeName uses, keeping its line breaks (LF, CR LF) and tabs. Backslashes are left
// alone: the message may hold names that are escaped already.
std::string EscapeControls(std::string_view Text);

}  // namespace tidro

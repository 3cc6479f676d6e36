// Case folding of single Unicode code points, for the core's name comparisons and wildcard
// matching. The system's own tables answer (the C library on Linux, the system's case
// mapping on Windows); these are the core's only road to them.
#pragma once

namespace tidro {

// The lower-case form of a code point, the same in every locale (file names compare so).
char32_t LowerCaseOf(char32_t C);
// The lower-case form of a code point under the user's locale.
char32_t UserLowerCaseOf(char32_t C);

}  // namespace tidro

// Case folding of single Unicode code points, for the core's name comparisons and wildcard
// matching. The answers are the system's own tables (the C library's on Linux, the system's
// case mapping on Windows); reading them is the platform layer's work, so the platform hands
// its two foldings to the core (UseCaseFolding) when the system's backend is made, and the
// core itself calls no system code. Until then only the letters A to Z fold.
#pragma once

namespace tidro {

// The two foldings of the system, as the platform layer reads them.
struct TCaseFolding {
  // The lower-case form of a code point, the same in every locale (file names compare so).
  char32_t (*LowerCaseOf)(char32_t C) = nullptr;
  // The lower-case form of a code point under the user's locale.
  char32_t (*UserLowerCaseOf)(char32_t C) = nullptr;
};

// From now on the core folds by Folding (a member left empty keeps the folding it had). Safe
// while other threads fold: each call sees the old folding or the new one.
void UseCaseFolding(const TCaseFolding& Folding);

// The lower-case form of a code point, the same in every locale (file names compare so).
char32_t LowerCaseOf(char32_t C);
// The lower-case form of a code point under the user's locale.
char32_t UserLowerCaseOf(char32_t C);

}  // namespace tidro

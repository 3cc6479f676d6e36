// What the Recycle Bin check tests share: the texts of its messages and the settings value
// built field by field.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "runs/recyclebin.h"

namespace tidro::test {

inline const std::string kGlobalMessage =
    "RECYCLE BIN SETTINGS ERROR:\r\n\r\nThe Recycle Bin is configured to use one setting for all "
    "drives. It is either disabled, or it is set to use zero percent of each drive.\r\n\r\n%s"
    "\r\n\r\nPlease see the help for instructions on correcting this problem";

inline std::string DrivesMessage(const std::string& phrase) {
  return "RECYCLE BIN SETTINGS ERROR:\r\n\r\nThe Recycle Bin is configured to use independent "
         "settings for different drives. On " +
         phrase +
         ", the Recycle Bin is either disabled, or it is set to use zero percent of the "
         "drive.\r\n\r\n%s\r\n\r\nPlease see the help for instructions on correcting this "
         "problem";
}

inline void PutWord(TBinSettings& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void PutDword(TBinSettings& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = uint8_t(v >> (8 * i));
}
inline TBinSettings Global(uint16_t percent, bool nuke) {
  TBinSettings b = DefaultBinSettings();
  PutWord(b, 62, percent);
  PutDword(b, 64, nuke ? 1u << 27 : 0);
  return b;
}
// Independent settings: 10 percent everywhere but the given drives' percents, and the given
// drives deleting at once.
inline TBinSettings Independent(std::map<char, uint16_t> percents, std::string nukeLetters) {
  TBinSettings b = DefaultBinSettings();
  PutDword(b, 4, 0);
  for (auto [letter, percent] : percents)
    PutWord(b, 8 + 2 * size_t(letter - 'A'), percent);
  uint32_t bits = 0;
  for (char letter : nukeLetters)
    bits |= 1u << (letter - 'A');
  PutDword(b, 64, bits);
  return b;
}

}  // namespace tidro::test

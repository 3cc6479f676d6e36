/*
 * Reads the system's binary Recycle Bin settings, decides whether deleted files would really land
 * in the bin, and switches off the junk types that depend on it when they would not.
 * ActivationBinCheck drives this: CheckRecycleBin lays the stored bytes over the defaults,
 * ApplyBinSettings decodes them into flags and per-drive records, and the verdict stays in
 * BinCheckState and BinCheckMessage until the bytes change. The drive records live as long as the
 * checker, so measured sizes carry over between checks.
 */
#include "runs/recyclebin.h"

#include <limits>

#include "junktypes/junkfileobj.h"
#include "platform/platform.h"
#include "util/dialogs.h"

namespace tidro {

namespace {

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would reach the sign bit.
uint32_t ReadDword(const TBinSettings& B, size_t At) {
  return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 |
         uint32_t(B[At + 3]) << 24;
}

int32_t ReadWord(const TBinSettings& B, size_t At) {
  return int32_t(B[At]) | int32_t(B[At + 1]) << 8;
}

// DriveSize * Percent / 100 truncated, without overflowing for large drives: the size is
// split into hundreds and a remainder so that only the product that fits is formed; a
// result beyond the 64-bit range (possible only with a damaged percent) saturates.
int64_t Capacity(int64_t DriveSize, int32_t Percent) {
  // For 1050 bytes at 10 percent: hundreds 10 and rest 50 give 100 + 5 = 105.
  const int64_t hundreds = DriveSize / 100, rest = DriveSize % 100;
  if (Percent > 0 && hundreds > std::numeric_limits<int64_t>::max() / Percent)
    return std::numeric_limits<int64_t>::max();
  return hundreds * Percent + rest * Percent / 100;
}

}  // namespace

TBinSettings DefaultBinSettings() {
  TBinSettings b{};
  b[0] = uint8_t(kPurgeInfoSize);
  // The low byte alone makes the little-endian dword read as 1; the flag bits stay zero, which
  // means the bin is used.
  b[kBinGlobalFlagOffset] = 1;
  // 26 drives, the 27th entry and the global size: 10 percent each.
  for (size_t at = kBinDrivePercentOffset; at < kBinFlagBitsOffset; at += 2)
    b[at] = 10;
  return b;
}

TRecycleBinCheck::TRecycleBinCheck(IPlatform& Platform) : Platform_(Platform) {}

bool TRecycleBinCheck::CheckRecycleBin() {
  TBinSettings bytes = DefaultBinSettings();
  const bool keyOpen = Platform_.RegKeyExists(TRegRoot::LocalMachine, kBitBucketKey);
  if (keyOpen) {
    // Throws for a value that is not binary or too long, before anything changes.
    const auto value = Platform_.RegReadBinary(TRegRoot::LocalMachine, kBitBucketKey,
                                               kPurgeInfoValue, kPurgeInfoSize);
    // A value shorter than the full size overwrites only its own bytes; the fields beyond it keep
    // their defaults.
    if (value)
      for (size_t i = 0; i < value->size() && i < kPurgeInfoSize; ++i)
        bytes[i] = static_cast<uint8_t>((*value)[i]);
  }

  // Unchanged bytes repeat the last verdict without asking about the drives again. The -1 test is
  // needed because LastBinSettings starts as the defaults, which could match on the very first
  // check.
  if (BinCheckState != -1 && bytes == LastBinSettings) return BinCheckState > 0;

  // Gather the per-letter facts first so that a failing query leaves the state untouched.
  std::array<bool, 26> hasEntry{}, isFixed{};
  for (int i = 0; i < 26; ++i) {
    const char letter = char('A' + i);
    hasEntry[i] = keyOpen && Platform_.RegValueExists(TRegRoot::LocalMachine, kBitBucketKey,
                                                      std::string(1, letter));
    isFixed[i] = Platform_.DriveType(letter) == TDriveType::Fixed;
  }
  LastBinSettings = bytes;
  for (int i = 0; i < 26; ++i) {
    // Flags are only raised here, so a letter once seen with an entry keeps it in later checks.
    if (hasEntry[i]) DriveBinInfo[i].HasBinEntry = true;
    if (isFixed[i]) DriveBinInfo[i].IsFixedDrive = true;
  }

  // Must come before the verdict, which reads the fields decoded here.
  ApplyBinSettings(bytes);
  BinCheckMessage.clear();
  BinCheckState = 0;

  if (BinGlobal) {
    if (!BinGlobalUsesBin || BinGlobalPercent == 0) {
      BinCheckState = 1;
      BinCheckMessage = BinGlobalMessage();
    }
    return BinCheckState > 0;
  }

  std::string letters;
  for (int i = 0; i < 26; ++i) {
    const TDriveBinInfo& d = DriveBinInfo[i];
    // A drive without its own entry, or one that is not fixed, cannot make the check fail.
    if (!d.HasBinEntry || !d.IsFixedDrive) continue;
    if (!d.UsesRecycleBin || d.BinPercent == 0) {
      BinCheckState = 2;
      letters += char('a' + i);
    }
  }
  if (BinCheckState == 2) BinCheckMessage = BinDrivesMessage(BinDrivePhrase(letters));
  return BinCheckState > 0;
}

void TRecycleBinCheck::ApplyBinSettings(const TBinSettings& Bytes) {
  const uint32_t flagBits = ReadDword(Bytes, kBinFlagBitsOffset);
  BinGlobal = ReadDword(Bytes, kBinGlobalFlagOffset) == 1;
  // A set bit means files bypass the bin: flag bits of 0x08000000 make this false.
  BinGlobalUsesBin = (flagBits >> kBinGlobalNukeBit & 1u) == 0;
  BinGlobalPercent = ReadWord(Bytes, kBinGlobalPercentOffset);

  if (BinGlobal) {
    // A global setting that deletes at once leaves the per-drive fields as they were.
    if (BinGlobalUsesBin)
      for (TDriveBinInfo& d : DriveBinInfo) {
        d.UsesRecycleBin = true;
        d.BinPercent = BinGlobalPercent;
      }
  } else {
    for (int i = 0; i < 26; ++i) {
      // Bit 0 is A, so flag bits of 0x4 turn the bin off for C alone, whose percent is the word at
      // offset 12.
      DriveBinInfo[i].UsesRecycleBin = (flagBits >> i & 1u) == 0;
      DriveBinInfo[i].BinPercent = ReadWord(Bytes, kBinDrivePercentOffset + 2 * size_t(i));
    }
  }

  for (int i = 0; i < 26; ++i) {
    TDriveBinInfo& d = DriveBinInfo[i];
    if (!d.UsesRecycleBin || !d.HasBinEntry) continue;
    if (d.DriveSize == 0) {
      // Measured once; a failed measurement is not repeated.
      const auto size = Platform_.DriveTotalSize(char('a' + i));
      d.DriveSize = size && *size <= uint64_t(std::numeric_limits<int64_t>::max())
                        ? static_cast<int64_t>(*size)
                        : -1;
    }
    // Recomputed on each call from the remembered size, so a changed percent takes effect without
    // measuring again; -1 leaves the capacity alone.
    if (d.DriveSize > 0) d.BinCapacity = Capacity(d.DriveSize, d.BinPercent);
  }
}

std::string FormatBinMessage(const std::string& BinCheckMessage, const std::string& Sentence) {
  std::string result = BinCheckMessage;
  const size_t at = result.find("%s");
  // Only the first placeholder is replaced, and a text without one comes back unchanged.
  if (at != std::string::npos) result.replace(at, 2, Sentence);
  return result;
}

std::string BinGlobalMessage() {
  return "RECYCLE BIN SETTINGS ERROR:\r\n\r\nThe Recycle Bin is configured to use one setting "
         "for all drives. It is either disabled, or it is set to use zero percent of each "
         "drive.\r\n\r\n%s\r\n\r\nPlease see the help for instructions on correcting this "
         "problem";
}

std::string BinDrivesMessage(const std::string& DrivePhrase) {
  return "RECYCLE BIN SETTINGS ERROR:\r\n\r\nThe Recycle Bin is configured to use independent "
         "settings for different drives. On " +
         DrivePhrase +
         ", the Recycle Bin is either disabled, or it is set to use zero percent of the "
         "drive.\r\n\r\n%s\r\n\r\nPlease see the help for instructions on correcting this "
         "problem";
}

std::string BinDrivePhrase(const std::string& Letters) {
  if (Letters.size() == 1) return std::string("drive ") + Letters[0] + ":\\";
  std::string phrase = "drives ";
  for (size_t i = 0; i < Letters.size(); ++i) {
    phrase += Letters[i];
    phrase += ":\\";
    // With "cde", i = 0 adds a comma, i = 1 adds " and ", and the last letter adds nothing.
    if (i + 2 < Letters.size())
      phrase += ", ";
    else if (i + 2 == Letters.size())
      phrase += " and ";
  }
  return phrase;
}

int DisableRecycleBinTypes(const std::vector<TJunkFileObj*>& Types,
                           const std::function<void(size_t)>& UncheckRow) {
  int count = 0;
  for (size_t i = 0; i < Types.size(); ++i) {
    TJunkFileObj* type = Types[i];
    // Empty slots are skipped but still counted by i, which keeps the row numbers in step with
    // Types.
    if (type == nullptr || type->Method != cmRecycleBin) continue;
    // Read before the row is unchecked: a host's check handler may clear Enabled itself.
    if (type->Enabled) ++count;
    if (UncheckRow) UncheckRow(i);
    // Set after the callback, so the type ends disabled whatever the handler did.
    type->Enabled = false;
  }
  return count;
}

std::string BinTypesDisabledText(int Count) {
  return std::to_string(Count) +
         " junk file types that rely on the Recycle Bin have been disabled.";
}

int ActivationBinCheck(TRecycleBinCheck& Check, const std::vector<TJunkFileObj*>& Types,
                       const std::function<void(size_t)>& UncheckRow, IDialogs& Dialogs) {
  if (!Check.CheckRecycleBin()) return 0;
  // Runs on a remembered bad verdict too, so a type enabled again since the last activation is
  // disabled again and reported; with none enabled, no dialog appears.
  const int count = DisableRecycleBinTypes(Types, UncheckRow);
  if (count > 0)
    Dialogs.ShowMessage("Error",
                        FormatBinMessage(Check.BinCheckMessage, BinTypesDisabledText(count)),
                        TMsgIcon::Error, kHelpRecycleBin);
  return count;
}

}  // namespace tidro

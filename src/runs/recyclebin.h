// The Recycle Bin settings check: decides from the system's Recycle Bin settings whether
// junk file types that send files to the Recycle Bin can be used, and keeps per drive the
// Recycle Bin's size that the test run compares with the bytes it would send there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/helptopics.h"

namespace tidro {

class IDialogs;
class IPlatform;
class TJunkFileObj;

struct TDriveBinInfo {
  bool UsesRecycleBin = false, HasBinEntry = false, IsFixedDrive = false;
  int32_t BinPercent = 0;
  int64_t BinCapacity = 0, TestBytes = 0, DriveSize = 0;  // DriveSize -1: unmeasurable
};

constexpr size_t kPurgeInfoSize = 72;
using TBinSettings = std::array<uint8_t, kPurgeInfoSize>;

// Where the Recycle Bin keeps its settings (local-machine root).
inline constexpr const char* kBitBucketKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\BitBucket";
inline constexpr const char* kPurgeInfoValue = "PurgeInfo";

// Offsets of the fields of the settings value (little-endian).
constexpr size_t kBinGlobalFlagOffset = 4;
constexpr size_t kBinDrivePercentOffset = 8;  // 26 words, A to Z
constexpr size_t kBinGlobalPercentOffset = 62;
constexpr size_t kBinFlagBitsOffset = 64;
constexpr int kBinGlobalNukeBit = 27;

// The settings that stand when the system keeps none: one setting for all drives,
// 10 percent, files go to the Recycle Bin.
TBinSettings DefaultBinSettings();

class TRecycleBinCheck {
 public:
  explicit TRecycleBinCheck(IPlatform& Platform);

  // True when types that rely on the Recycle Bin must be disabled; BinCheckMessage then
  // holds the reason with one "%s". Throws std::runtime_error("Invalid data type for
  // 'PurgeInfo'") when the value is not binary or too long (state unchanged).
  bool CheckRecycleBin();
  // Fills the global flags and the per-drive records from a settings value; measures a
  // drive's size the first time the drive needs it.
  void ApplyBinSettings(const TBinSettings& Bytes);

  int BinCheckState = -1;  // -1 unchecked, 0 usable, 1 global setting unusable, 2 some drives
  TBinSettings LastBinSettings = DefaultBinSettings();
  bool BinGlobal = false, BinGlobalUsesBin = false;
  int32_t BinGlobalPercent = 0;
  std::string BinCheckMessage;
  std::array<TDriveBinInfo, 26> DriveBinInfo{};

 private:
  IPlatform& Platform_;
};

// BinCheckMessage with its "%s" replaced by Sentence.
std::string FormatBinMessage(const std::string& BinCheckMessage, const std::string& Sentence);
// The error texts of the check; each holds one "%s" for the caller's sentence.
std::string BinGlobalMessage();
std::string BinDrivesMessage(const std::string& DrivePhrase);
// "drive c:\", "drives c:\ and d:\", "drives c:\, d:\ and e:\" from lower-case letters in
// order.
std::string BinDrivePhrase(const std::string& Letters);

// Unchecks every type that sends files to the Recycle Bin: for each row i whose type has
// method 0, UncheckRow(i) clears the row's check mark (may be empty when the rows are the
// records alone) and the type's Enabled becomes false. Returns how many of them were
// enabled before.
int DisableRecycleBinTypes(const std::vector<TJunkFileObj*>& Types,
                           const std::function<void(size_t)>& UncheckRow);
// "N junk file types that rely on the Recycle Bin have been disabled."
std::string BinTypesDisabledText(int Count);

// The main window's check when it becomes active: runs the check; when the Recycle Bin is
// unusable, disables the Recycle Bin types and, if any was enabled, shows the error (caption
// "Error", error icon, OK and Help) with the count inserted. Returns that count. An error
// of the check itself is thrown to the caller.
int ActivationBinCheck(TRecycleBinCheck& Check, const std::vector<TJunkFileObj*>& Types,
                       const std::function<void(size_t)>& UncheckRow, IDialogs& Dialogs);

}  // namespace tidro

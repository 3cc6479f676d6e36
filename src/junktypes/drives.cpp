#include "junktypes/drives.h"

#include <cstdio>
#include <set>

#include "platform/platform.h"
#include "util/textutil.h"

namespace tidro {

namespace {

constexpr int kLetterCount = 26;

char UpperLetter(char Letter) {
  return (Letter >= 'a' && Letter <= 'z') ? char(Letter - 'a' + 'A') : Letter;
}

std::string SerialText(uint32_t Serial) {
  char Buffer[16];
  std::snprintf(Buffer, sizeof Buffer, "%08X", static_cast<unsigned>(Serial));
  return Buffer;
}

}  // namespace

TDrives::TDrives(IPlatform& Platform, bool IgnoreSubst)
    : Platform_(Platform), IgnoreSubst_(IgnoreSubst) {}

std::string TDrives::ListFixedDrives(const std::string& Suffix,
                                     const std::string& Separator) const {
  const uint32_t Mask = Platform_.LogicalDrives();
  std::string Result;
  auto IsFixed = [&](int Index) {
    return (Mask & (1u << Index)) != 0 &&
           Platform_.DriveType(char('A' + Index)) == TDriveType::Fixed;
  };
  auto Append = [&](int Index) { Result += char('A' + Index) + Suffix + Separator; };

  if (DosDeviceQueryWorks() || IgnoreSubst_) {
    // Substitute drives are told by their device target.
    for (int Index = 0; Index < kLetterCount; ++Index) {
      if (IsFixed(Index) && !IsSubstDrive(char('A' + Index))) Append(Index);
    }
  } else {
    // Without the query a substitute drive shows the serial of the drive that holds its
    // folder, so of several drives with one serial only the first is listed. Drives whose
    // serial cannot be read all share FFFFFFFF.
    std::set<std::string> SeenSerials;
    for (int Index = 0; Index < kLetterCount; ++Index) {
      if (!IsFixed(Index)) continue;
      const std::string Root = std::string(1, char('A' + Index)) + ":\\";
      if (SeenSerials.insert(SerialText(VolumeSerial(Root))).second) Append(Index);
    }
  }
  if (!Result.empty()) Result.resize(Result.size() - Separator.size());
  return Result;
}

bool TDrives::IsSubstDrive(char Letter) const {
  if (IgnoreSubst_) return false;
  Letter = UpperLetter(Letter);
  int Error = 0;
  const std::string Target = Platform_.QueryDosDevice(Letter, Error);
  if (Target.empty()) return false;
  if (Platform_.IsNTPlatform()) {
    // A substitute's target is "\??\" and its folder; a real volume's is a device name.
    return Target.size() >= 4 && SameText(std::string_view(Target).substr(0, 4), "\\??\\");
  }
  return !SameText(Target, std::string(1, Letter) + ":");
}

bool TDrives::DosDeviceQueryWorks() const {
  int Error = 0;
  const std::string Target = Platform_.QueryDosDevice('C', Error);
  return !Target.empty() && Error == 0;
}

uint32_t TDrives::VolumeSerial(const std::string& Root) const {
  if (Root.empty()) return kUnreadableSerial;
  return Platform_.VolumeSerial(UpperLetter(Root[0])).value_or(kUnreadableSerial);
}

const std::string& TDrives::LocalDrivesText() {
  if (!LocalDrivesTextMade_) {
    LocalDrivesText_ = std::string(kLocalDrivesPrefix) + ListFixedDrives(":", ",") + ")";
    LocalDrivesTextMade_ = true;
  }
  return LocalDrivesText_;
}

std::vector<FolderEntry> TDrives::ExpandFolderSet(const TFolderList& Folders) const {
  std::vector<FolderEntry> Result;
  if (IsAllDrivesSet(Folders)) {
    // The letters in the stored text are for display only; the drives are listed anew.
    for (const std::string& Root : SplitLines(ListFixedDrives(":\r\n", ""))) {
      Result.push_back({Root, smFolderAndSubfolders});
    }
    return Result;
  }
  Result.reserve(Folders.size());
  for (const FolderEntry& Entry : Folders) {
    FolderEntry Copy = Entry;
    if (!Copy.Path.empty() && Copy.Path.back() == '\\') Copy.Path.pop_back();
    Result.push_back(std::move(Copy));
  }
  return Result;
}

}  // namespace tidro

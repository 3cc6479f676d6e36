// The junk file type record: one row of the user's ordered list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "junktypes/junkwords.h"
#include "util/datetime.h"

namespace tidro {

class TMemoryStream;

// One entry of a folder set: a folder path and how it is searched.
struct FolderEntry {
  std::string Path;
  int32_t Mode = smFolderAndSubfolders;  // SubfolderMode
  bool operator==(const FolderEntry&) const = default;
};

using TFolderList = std::vector<FolderEntry>;
using TStringList = std::vector<std::string>;

class TJunkFileObj {
 public:
  // Fields in their declared order, which is also the order of the list file.
  std::string Name;
  bool Enabled = true;
  int32_t Method = cmRecycleBin;
  TFolderList Folders;  // empty, or one "Local drives (" entry: all local fixed drives
  TStringList DeleteSpecs;
  TStringList ProtectSpecs;
  bool RestrictDate = false;
  int32_t DateCompare = ckExactly;
  TDateTime Date1 = 0.0;
  TDateTime Date2 = 0.0;
  bool RestrictAge = false;
  int32_t AgeCompare = ckExactly;
  int32_t Age1 = 0;
  int32_t Age2 = 0;
  bool RestrictSize = false;
  int32_t SizeCompare = ckExactly;
  int32_t Size1 = 0;
  int32_t Size2 = 0;
  int32_t SizeUnits = suBytes;

  // A new, empty type: enabled, Recycle Bin, the all-drives folder set, no restrictions.
  static std::unique_ptr<TJunkFileObj> Create();
  // A complete type; dates lose their time of day and the bounds of "between" and
  // "not between" are put in order. Nothing is range-checked.
  static std::unique_ptr<TJunkFileObj> CreateFull(
      const std::string& Name, bool Enabled, int32_t Method, const TFolderList& Folders,
      const TStringList& DeleteSpecs, const TStringList& ProtectSpecs, bool RestrictDate,
      int32_t DateCompare, TDateTime Date1, TDateTime Date2, bool RestrictAge, int32_t AgeCompare,
      int32_t Age1, int32_t Age2, bool RestrictSize, int32_t SizeCompare, int32_t Size1,
      int32_t Size2, int32_t SizeUnits);
  // A type from texts with one entry per line; bit i of FolderModeMask set gives folder
  // entry i the mode "folder only". No restrictions.
  static std::unique_ptr<TJunkFileObj> CreateFromTexts(
      const std::string& Name, bool Enabled, int32_t Method, const std::string& FoldersText,
      const std::string& DeleteText, const std::string& ProtectText, uint32_t FolderModeMask);
  static std::unique_ptr<TJunkFileObj> CreateCopy(const TJunkFileObj& Source);

  // Sets the clean-up method; throws std::invalid_argument("Invalid backup type") for any
  // value but 0, 1 and 2, leaving Method unchanged.
  void SetMethod(int32_t Value);
  // True when both types select and treat the same files (everything but Name and Enabled
  // agrees; the lists position by position, case-insensitively).
  bool SameFunction(const TJunkFileObj& Other) const;

  // The list file encoding of one record (see listfile.h).
  void SaveToStream(TMemoryStream& Stream) const;
  void LoadFromStream(TMemoryStream& Stream);
};

// The text that marks the all-drives folder set.
inline constexpr const char* kLocalDrivesPrefix = "Local drives (";
// True when the folder set stands for all local fixed drives.
bool IsAllDrivesSet(const TFolderList& Folders);

}  // namespace tidro

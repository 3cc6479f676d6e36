// The enumerations of a junk file type and the words that name their values.
#pragma once

#include <cstdint>

namespace tidro {

// What is done with the files of a type (stored in the list file; the numbers are fixed).
enum CleanupMethod : int32_t { cmRecycleBin = 0, cmHoldingFolder = 1, cmDelete = 2 };
// How a folder entry is searched.
enum SubfolderMode : int32_t { smFolderAndSubfolders = 0, smFolderOnly = 1, smSubfoldersOnly = 2 };
// How a date, age or size is compared with its bounds.
enum CompareKind : int32_t {
  ckExactly = 0,
  ckBelow = 1,
  ckAbove = 2,
  ckBetween = 3,
  ckNotBetween = 4
};
// Ages: 1 day, 3 days, 1 week, 1 month, 3 months, 6 months, 1 year.
enum AgeStep : int32_t { as1Day, as3Days, as1Week, as1Month, as3Months, as6Months, as1Year };
enum SizeUnit : int32_t { suBytes = 0, suKB = 1, suMB = 2 };

constexpr int kMethodCount = 3;
constexpr int kCompareKindCount = 5;
constexpr int kAgeStepCount = 7;
constexpr int kSizeUnitCount = 3;
constexpr int kSubfolderModeCount = 3;

inline constexpr const char* DateCompareWords[kCompareKindCount] = {"exactly", "before", "after",
                                                                    "between", "not between"};
inline constexpr const char* AgeCompareWords[kCompareKindCount] = {
    "exactly", "older than", "newer than", "between", "not between"};
inline constexpr const char* SizeCompareWords[kCompareKindCount] = {
    "exactly", "less than", "greater than", "between", "not between"};
inline constexpr const char* AgeWords[kAgeStepCount] = {"1 day",    "3 days",   "1 week", "1 month",
                                                        "3 months", "6 months", "1 year"};
inline constexpr const char* SizeUnitWords[kSizeUnitCount] = {"bytes", "KB", "MB"};
inline constexpr int64_t SizeUnitFactors[kSizeUnitCount] = {1, 1024, 1048576};
inline constexpr const char* MethodWords[kMethodCount] = {"moving them to the Recycle bin",
                                                          "backing them up to a holding folder",
                                                          "deleting them permanently"};

}  // namespace tidro

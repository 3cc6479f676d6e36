// The texts of the runs: log headers and trailers, the Recycle Bin statistics of the test
// log, the summaries at the end of a clean-up or test run and the count summary.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runs/recyclebin.h"
#include "util/helptopics.h"

namespace tidro {

inline constexpr const char* kHaltedLine = "**** PROCESSING HALTED BY USER ****";
inline constexpr const char* kCleanupLogQuestion = "\r\n\r\nDo you want to view the log file?";
inline constexpr const char* kTestLogQuestion = "\r\n\r\nDo you want to view the test log?";
inline constexpr const char* kCountStoppedText = "Operation stopped by user";
inline constexpr const char* kRunLockedText =
    "Another clean-up or test run is in progress. Only one runs at a time; try again when it "
    "has finished.";

// "The claim journal "PATH" was left alone: WHY.": a file named like the journal of a run
// that was killed, which the replay did not read.
std::string LeftJournalText(const TLeftJournal& Journal);

// A rule of 60 copies of C.
std::string LogRule(char C);
// A date in the Windows picture language: d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy, yyyy
// and text in single quotes ('' is a quote); any other character stands for itself. Day
// and month names come from Names.
std::string FormatLongDate(const TCivilTime& Time, const std::string& Picture,
                           const TDateNames& Names = {});
// "hh:mm:ss am/pm": the 12-hour clock in two digits and a lower-case "am" or "pm".
std::string FormatClock12(const TCivilTime& Time);

// Second line of the run header: "Tidro Log - " or "Tidro TEST Log - ", the long date, two
// spaces and the 12-hour time; the date in the locale's long form with English day and month
// names, as every sentence of the log is English.
std::string RunHeaderLine(bool TestMode, const TCivilTime& Start, const TLocaleInfo& Locale);
// The three header lines of a run.
std::vector<std::string> RunHeaderLines(bool TestMode, const TCivilTime& Start,
                                        const TLocaleInfo& Locale);
// First line of a type header: the caption (escaped as a name) in quotes and what happens to
// its files.
std::string TypeHeaderLine(const std::string& Caption, bool TestMode, int32_t Method);

struct TRunTotals {
  int32_t TypesProcessed = 0;
  int32_t FilesRemoved = 0;
  int32_t FilesRecoverable = 0;
  int32_t FilesFailed = 0;
  int64_t BytesRemoved = 0;
};

// Trailer lines 1 to 5 (the TOTAL line only when bytes were removed).
std::vector<std::string> RunTrailerLines(bool TestMode, const TCivilTime& End,
                                         const TRunTotals& Totals, const TLocaleInfo& Locale);
// One statistics line per drive with a Recycle Bin entry on a fixed drive, A to Z.
// BinTooSmall becomes true when a line has an error form.
std::vector<std::string> BinStatisticsLines(const std::array<TDriveBinInfo, 26>& Drives,
                                            const TLocaleInfo& Locale, bool& BinTooSmall);

// The summaries without their closing question.
std::string CleanupSummary(const TRunTotals& Totals, bool Stopped, const TLocaleInfo& Locale);
std::string TestSummary(const TRunTotals& Totals, bool Stopped, bool BinTooSmall,
                        const TLocaleInfo& Locale);

// The message at the end of a count run that was not stopped.
std::string CountSummaryText(int32_t FoldersSearched, int32_t FilesMatched, int64_t BytesMatched,
                             int32_t FilesRestricted, int32_t FilesProtected,
                             const TLocaleInfo& Locale);

}  // namespace tidro

// The list of junk file types a tidro-cli command works on: the program's own list
// (tidro.DAT beside tidro-cli, or in the per-user folder when tidro-cli is installed where
// it cannot write) or the file given with --list.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "junktypes/listfile.h"
#include "util/programfiles.h"

namespace tidro {

struct TCliContext;

// The files of the program `tidro` in tidro-cli's own folder, where the desktop program
// keeps them: beside the programs, or in the per-user folders of an installed program.
// `Use` Read (a command that writes none of them) makes no folder and moves no file.
TProgramFiles CliProgramFiles(TCliContext& Ctx, TProgramFilesUse Use);

// Host path of the list the command works on.
std::string CliListFileName(TCliContext& Ctx);

// A list file larger than this is refused before it is read.
constexpr uint64_t kMaxListFileSize = 64 * 1024 * 1024;

// How a command takes the built-in junk file types.
enum class TDefaultsUse {
  StandIn,  // when the program has no list (or an empty one), as the desktop program starts
  Never,    // clean: the built-in types run only when asked for
  Instead,  // --defaults: the built-in types, whatever the list holds
};

// Loads the list into `Rows`; returns ceOk, or the exit code after printing why not
// ("tidro-cli: FILE: reason" on standard error). A list that exists but cannot be read, or is
// larger than kMaxListFileSize, is such an error (ceUsage for a file named with --list, also
// a missing one; ceDamagedList for the program's own), never "no list". Without a program
// list `Never` prints how to ask for the built-in types and returns ceNothingRun. A damaged
// file prints the rows read before the damage (as `list` does) on standard output and the
// error on standard error, and returns ceDamagedList.
int LoadCliList(TCliContext& Ctx, TJunkList& Rows, TDefaultsUse Use = TDefaultsUse::StandIn);

// Appends the built-in types, whose methods depend on the Recycle Bin settings; returns ceOk,
// or ceNothingRun after printing why the settings cannot be read.
int AddCliDefaults(TCliContext& Ctx, TJunkList& Rows);

// One line per type: 1-based index, tab, x or - for Enabled, tab, method, tab, name.
void PrintJunkRows(std::ostream& Out, const TJunkList& Rows);

// "-" and the names of the standard streams that systems with /dev/fd give them: what a
// user means by them is the stream itself, never a file to be replaced.
bool IsStandardOutputName(const std::string& File);
bool IsStandardInputName(const std::string& File);
// A name of an open descriptor (/dev/fd/N, /proc/self/fd/N, /dev/stderr ...).
bool IsDescriptorName(const std::string& File);

}  // namespace tidro

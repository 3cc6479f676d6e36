// The list of junk file types a tidro-cli command works on: the program's own list
// (tidro.DAT beside tidro-cli, or in the per-user folder when tidro-cli is installed where
// it cannot write) or the file given with --list.
#pragma once

#include <iosfwd>
#include <string>

#include "junktypes/listfile.h"
#include "util/programfiles.h"

namespace tidro {

struct TCliContext;

// The files of the program `tidro` in tidro-cli's own folder, where the desktop program
// keeps them: beside the programs, or in the per-user folder of an installed program.
TProgramFiles CliProgramFiles(TCliContext& ctx);

// Host path of the list the command works on.
std::string CliListFileName(TCliContext& ctx);

// Loads the list into `rows`. Without a program list file (or with one of 0 bytes) the
// rows are the built-in defaults; a missing file named with --list is an empty list. A damaged file
// prints the rows read before the damage (as `list` does) on standard output and the error text on
// standard error, and returns false: the command then exits with ceDamagedList.
bool LoadCliList(TCliContext& ctx, TJunkList& rows);

// One line per type: 1-based index, tab, x or - for Enabled, tab, method, tab, name.
void PrintJunkRows(std::ostream& out, const TJunkList& rows);

}  // namespace tidro

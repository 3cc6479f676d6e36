// The command line of tidro-cli, parsed with getopt_long as GNU programs do: the program's
// options come before the command's name, the command's own options after it, in any order
// among its arguments; "--" ends the options.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "cli/clicommand.h"

namespace tidro {

struct TCliArgs {
  std::string ListFile;
  bool Yes = false;
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Rest;  // the command's name and what follows it
};

// The program's options. Prints the error and returns false on an unknown option or a
// missing value.
bool ParseProgramOptions(int Argc, char** Argv, TCliArgs& Args, std::ostream& Err);

// The command's options out of Args (its arguments after the name); the other arguments stay,
// in order. "help" is in Flags when --help was given; Options receives every option of the
// command with its value, in the order given. Prints the error and returns false on an
// unknown option or a missing value.
bool ParseCommandFlags(const TCliCommand& Command, std::vector<std::string>& Args,
                       std::set<std::string>& Flags, std::ostream& Err,
                       std::vector<std::pair<std::string, std::string>>* Options = nullptr);

// Text wrapped at spaces into lines of at most `Width` columns, the later ones indented by
// `Indent` spaces; the first continues a line already at column `Indent`. Ends the line.
void PutWrapped(std::ostream& Out, const std::string& Text, size_t Indent, size_t Width = 79);

// Usage, help and options of one command (tidro-cli COMMAND --help).
void PrintCommandHelp(const TCliCommand& Command, std::ostream& Out);

}  // namespace tidro

// The commands of tidro-cli. Each command lives in a file of its own and registers itself
// with a static TCliCommandRegistrar.
#pragma once

#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tidro {

class IPlatform;

// Exit codes of tidro-cli, one meaning each.
enum TCliExit : int {
  ceOk = 0,
  ceFilesFailed = 1,  // some file could not be removed (or an error cut the run short)
  ceUsage = 2,        // bad usage, or an unusable file named on the command line
  ceDamagedList = 3,  // the list is damaged or cannot be read, or a program file is unsafe
  ceStopped = 4,      // stopped by the user
  ceNothingRun = 5,   // nothing was run (Recycle Bin refused, no type checked, no log, locked)
};

struct TCliContext {
  IPlatform& Platform;
  std::vector<std::string> Args;  // the command's own arguments
  std::string ListFile;           // --list FILE, else empty (the program's own list)
  bool Yes = false;               // --yes: questions are answered Yes
  std::set<std::string> Flags;    // the command's own options that were given ("wait")
  bool Flag(const std::string& Name) const { return Flags.count(Name) > 0; }
  std::ostream& Out;
  std::ostream& Err;
  // The command's own options in the order given, with their values ("" for none).
  std::vector<std::pair<std::string, std::string>> Options = {};
};

// An option of one command, given after the command's name: --Name.
struct TCliFlag {
  TCliFlag(std::string FlagName, std::string FlagHelp, std::string ValueName = "")
      : Name(std::move(FlagName)), Help(std::move(FlagHelp)), Value(std::move(ValueName)) {}
  std::string Name;
  std::string Help;   // one line
  std::string Value;  // the name of its value ("TEXT"); empty for an option without one
};

struct TCliCommand {
  std::string Name;
  std::string Usage;  // "export FILE"
  std::string Help;   // one line
  std::function<int(TCliContext&)> Run;
  std::vector<TCliFlag> Flags;
};

std::vector<TCliCommand>& CliCommands();

struct TCliCommandRegistrar {
  explicit TCliCommandRegistrar(TCliCommand Command);
};

}  // namespace tidro

// The commands of tidro-cli. Each command lives in a file of its own and registers itself
// with a static TCliCommandRegistrar.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace tidro {

class IPlatform;

// Exit codes of tidro-cli.
enum TCliExit : int {
  ceOk = 0,
  ceFilesFailed = 1,
  ceUsage = 2,
  ceDamagedList = 3,
  ceStopped = 4,
  ceNothingRun = 5,
};

struct TCliContext {
  IPlatform& Platform;
  std::vector<std::string> Args;  // the command's own arguments
  std::string ListFile;           // --list FILE, else empty (the program's own list)
  bool Yes = false;               // --yes: questions are answered Yes
  std::ostream& Out;
  std::ostream& Err;
};

struct TCliCommand {
  std::string Name;
  std::string Usage;  // "export FILE"
  std::string Help;   // one line
  std::function<int(TCliContext&)> Run;
};

std::vector<TCliCommand>& CliCommands();

struct TCliCommandRegistrar {
  explicit TCliCommandRegistrar(TCliCommand command);
};

}  // namespace tidro

// tidro-cli: the command-line front end of Tidro.
#include <algorithm>
#include <clocale>
#include <exception>
#include <iostream>

#include "cli/clicommand.h"
#include "platform/platform.h"
#include "util/textutil.h"
#include "util/versioninfo.h"

namespace tidro {

std::vector<TCliCommand>& CliCommands() {
  static std::vector<TCliCommand> commands;
  return commands;
}

TCliCommandRegistrar::TCliCommandRegistrar(TCliCommand command) {
  CliCommands().push_back(std::move(command));
}

namespace {

void PrintHelp(std::ostream& out) {
  out << "Usage: tidro-cli [--list FILE] [--yes] COMMAND [ARGS]\n\n"
         "Finds and removes junk files by the list of junk file types kept beside the program\n"
         "(tidro.DAT), or by the list given with --list.\n\nCommands:\n";
  auto commands = CliCommands();
  std::sort(commands.begin(), commands.end(),
            [](const TCliCommand& a, const TCliCommand& b) { return a.Name < b.Name; });
  for (const auto& c : commands) {
    std::string usage = c.Usage.empty() ? c.Name : c.Usage;
    out << "  " << usage << std::string(usage.size() < 18 ? 18 - usage.size() : 1, ' ') << c.Help
        << "\n";
  }
  out << "\nOptions:\n"
         "  --list FILE       read and write FILE instead of the program's list\n"
         "  --yes             answer Yes to the program's questions\n"
         "  --help            show this help\n"
         "  --version         show the program's version\n\n"
         "Options of count, test and clean (after the command's name):\n"
         "  --defaults        run by the built-in junk file types instead of the list; clean\n"
         "                    runs them only when asked for so, even without a list\n"
         "  --wait            (test, clean) wait while another clean-up or test run of this\n"
         "                    user is in progress, instead of refusing to start\n\n"
         "Environment: TIDRO_DRIVES=C=/dir;D=/dir2 replaces the drive table; TIDRO_REGISTRY\n"
         "names the folder of the registry files.\n\n"
         "Names: in the logs and in what tidro-cli prints, each control character and each\n"
         "byte that is not UTF-8 in a name or path is written as \\x and two hex digits\n"
         "(\\x0a a line feed, \\x1b escape, \\xc2\\x9b U+009B). A backslash is written twice\n"
         "only where \\ or \\x and two hex digits follow it: C:\\\\x64 is the folder x64.\n";
}

// The file version from the version block the build embedded in the program.
int PrintVersion() {
  try {
    auto platform = CreatePosixPlatform(std::vector<std::pair<char, std::string>>{});
    const std::string version =
        GetVersionString(*platform, platform->ExePath(), VersionEntry::FileVersion);
    std::cout << "tidro-cli " << (version.empty() ? "(unknown version)" : version) << "\n";
    return ceOk;
  } catch (const std::exception& e) {
    std::cerr << "tidro-cli: " << EscapeControls(e.what()) << "\n";
    return ceUsage;
  }
}

}  // namespace
}  // namespace tidro

int main(int argc, char** argv) {
  using namespace tidro;
  std::setlocale(LC_ALL, "");
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string listFile;
  bool yes = false;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      PrintHelp(std::cout);
      return ceOk;
    } else if (a == "--version") {
      return PrintVersion();
    } else if (a == "--list") {
      if (i + 1 >= args.size()) {
        std::cerr << "tidro-cli: --list needs a file name\n";
        return ceUsage;
      }
      listFile = args[++i];
    } else if (a == "--yes") {
      yes = true;
    } else if (a.rfind("--", 0) == 0 && a != "--") {
      // Options of a command come after its name.
      break;
    } else {
      break;
    }
  }
  if (i >= args.size()) {
    PrintHelp(std::cerr);
    return ceUsage;
  }
  const std::string name = args[i];
  const auto& commands = CliCommands();
  auto it = std::find_if(commands.begin(), commands.end(),
                         [&](const TCliCommand& c) { return c.Name == name; });
  if (it == commands.end()) {
    std::cerr << "tidro-cli: unknown command '" << EscapeName(name) << "' (see tidro-cli --help)\n";
    return ceUsage;
  }
  try {
    auto platform = CreatePosixPlatform();
    TCliContext ctx{*platform, std::vector<std::string>(args.begin() + i + 1, args.end()),
                    listFile,  yes,
                    std::cout, std::cerr};
    return it->Run(ctx);
  } catch (const std::exception& e) {
    std::cerr << "tidro-cli: " << EscapeControls(e.what()) << "\n";
    return ceUsage;
  }
}

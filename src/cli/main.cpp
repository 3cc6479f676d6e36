// tidro-cli: the command-line front end of Tidro.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/clicommand.h"
#include "cli/cliopts.h"
#include "platform/platform.h"
#include "platform/syserror.h"
#include "platform/terminal.h"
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
  out << "Usage: tidro-cli [--list=FILE] [--yes] COMMAND [OPTIONS] [--] [ARGS]\n\n"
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
         "  --list=FILE       read the list from FILE instead of the program's list\n"
         "  --yes             answer Yes to the program's questions\n"
         "  -h, --help        show this help (COMMAND --help: the command's own)\n"
         "  -V, --version     show the program's version\n\n"
         "Options of count, test and clean (after the command's name):\n"
         "  --defaults        run by the built-in junk file types instead of the list; clean\n"
         "                    runs them only when asked for so, even without a list\n"
         "  --wait            (test, clean) wait while another clean-up or test run of this\n"
         "                    user is in progress, instead of refusing to start\n"
         "  --ignoresubst     (and describe) treat no drive as a substitute of another and\n"
         "                    list every fixed drive, as tidro /ignoresubst does\n"
         "  --json            (and list, describe, restore) print one JSON document; the\n"
         "                    form is in the man page (JSON OUTPUT)\n"
         "  --null            (test) print the host path of each file, each ended by a NUL\n"
         "                    byte, for xargs -0\n\n"
         "Exit status:\n"
         "  0  done\n"
         "  1  some file could not be removed (the failures are listed on standard error)\n"
         "  2  bad usage, or an unusable file named on the command line\n"
         "  3  the list is damaged or cannot be read, or a file of the program is refused\n"
         "     because another user could replace it\n"
         "  4  stopped by the user\n"
         "  5  nothing was run: the Recycle Bin question was answered No and no type was\n"
         "     left, no type is checked, the Recycle Bin settings cannot be read, the log\n"
         "     cannot be opened, or another run holds the lock\n"
         "restore: 0 all moved back, 1 some file stayed in the holding folder, 2 bad usage,\n"
         "  4 stopped, 5 another run holds the lock or the log cannot be opened, 6 nothing to\n"
         "  restore\n\n"
         "Environment: TIDRO_DRIVES=C=/dir;D=/dir2 replaces the drive table; TIDRO_REGISTRY\n"
         "names the folder of the registry files.\n\n"
         "Names: in the logs and in what tidro-cli prints, each control character and each\n"
         "byte that is not UTF-8 in a name or path is written as \\x and two hex digits\n"
         "(\\x0a a line feed, \\x1b escape, \\xc2\\x9b U+009B). A backslash is written twice\n"
         "only where \\ or \\x and two hex digits follow it: C:\\\\x64 is the folder x64.\n"
         "Files to act on (the failure list, --json, --null) are given by their host paths.\n";
}

// The file version from the version block the build embedded in the program.
int PrintVersion() {
  try {
    auto platform = CreateSystemPlatform(std::vector<std::pair<char, std::string>>{});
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

namespace tidro {
namespace {

int RunCli(int argc, char** argv) {
  TCliArgs args;
  if (!ParseProgramOptions(argc, argv, args, std::cerr)) return ceUsage;
  if (args.Help) {
    PrintHelp(std::cout);
    return ceOk;
  }
  if (args.Version) return PrintVersion();
  if (args.Rest.empty()) {
    PrintHelp(std::cerr);
    return ceUsage;
  }
  const std::string name = args.Rest[0];
  const auto& commands = CliCommands();
  auto it = std::find_if(commands.begin(), commands.end(),
                         [&](const TCliCommand& c) { return c.Name == name; });
  if (it == commands.end()) {
    std::cerr << "tidro-cli: unknown command '" << EscapeName(name) << "' (see tidro-cli --help)\n";
    return ceUsage;
  }
  std::vector<std::string> commandArgs(args.Rest.begin() + 1, args.Rest.end());
  std::set<std::string> flags;
  std::vector<std::pair<std::string, std::string>> options;
  if (!ParseCommandFlags(*it, commandArgs, flags, std::cerr, &options)) return ceUsage;
  if (flags.count("help")) {
    PrintCommandHelp(*it, std::cout);
    return ceOk;
  }
  try {
    auto platform = CreateSystemPlatform();
    TCliContext ctx{*platform, commandArgs, args.ListFile, args.Yes,
                    flags,     std::cout,   std::cerr,     options};
    return it->Run(ctx);
  } catch (const TUnsafeFileError& e) {
    // A file of the program that another user could replace ends the command as a list
    // that cannot be read does.
    std::cerr << "tidro-cli: " << e.what() << "\n";
    return ceDamagedList;
  } catch (const std::exception& e) {
    std::cerr << "tidro-cli: " << e.what() << "\n";
    return ceUsage;
  }
}

// What could not be written to standard output (a full disk, /dev/full) is an error too.
int CheckStandardOutput(int result) {
  errno = 0;
  std::cout.flush();
  int error = errno;
  if (std::fflush(stdout) != 0 && error == 0) error = errno;
  if (!std::ferror(stdout) && std::cout.good()) return result;
  std::cerr << "tidro-cli: standard output: " << SysErrorText(error != 0 ? error : EIO) << "\n";
  return result == ceOk ? ceUsage : result;
}

}  // namespace
}  // namespace tidro

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  tidro::PrepareStandardStreams();
  // The arguments in UTF-8, as the rest of the program speaks it.
  auto args = tidro::ProgramArguments(argc, argv);
  if (!args) {
    std::cerr << "tidro-cli: an argument holds characters that cannot be read\n";
    return tidro::ceUsage;
  }
  std::vector<char*> pointers;
  for (auto& arg : *args)
    pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return tidro::CheckStandardOutput(tidro::RunCli(int(args->size()), pointers.data()));
}

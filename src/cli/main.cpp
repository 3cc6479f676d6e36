// tidro-cli: the command-line front end of Tidro.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/clicommand.h"
#include "cli/cliopts.h"
#include "lists/listcommands.h"
#include "platform/platform.h"
#include "platform/syserror.h"
#include "platform/terminal.h"
#include "program/versioninfo.h"
#include "util/textutil.h"

namespace tidro {

// Turns a command line into one command's run and an exit status. Registrars at namespace scope in
// the command files, such as kCount, fill this list before main starts; the function-local static
// comes into being at the first call, so it does not matter which file's initializers run first.
// main hands the converted arguments to RunCli, which finds the command by name and calls its Run
// with a context that borrows the platform and the standard streams. The resulting status then
// passes through CheckStandardOutput, which also reads the write error PutOut may have left in
// gStdoutError.
std::vector<TCliCommand>& CliCommands() {
  static std::vector<TCliCommand> commands;
  return commands;
}

// Nothing here rejects a name registered twice; the lookup in RunCli would take whichever entry
// came first, and the order between source files is not fixed.
TCliCommandRegistrar::TCliCommandRegistrar(TCliCommand Command) {
  CliCommands().push_back(std::move(Command));
}

namespace {

void PrintHelp(std::ostream& Out) {
  Out << "Usage: tidro-cli [--list=FILE] [--yes] COMMAND [OPTIONS] [--] [ARGS]\n\n"
         "Finds and removes junk files by the list of junk file types: tidro.DAT beside\n"
         "the program when it may write there, else (an installed program) in\n"
         "$XDG_DATA_HOME/tidro, by default ~/.local/share/tidro; or the list given with\n"
         "--list. An installed program keeps its settings in $XDG_CONFIG_HOME/tidro\n"
         "(by default ~/.config/tidro), its logs in $XDG_STATE_HOME/tidro (by default\n"
         "~/.local/state/tidro).\n\nCommands:\n";
  // A copy, so that sorting leaves the registry as it is. Sorting by name makes the help
  // independent of the order in which the files registered their commands.
  auto commands = CliCommands();
  std::sort(commands.begin(), commands.end(),
            [](const TCliCommand& A, const TCliCommand& B) { return A.Name < B.Name; });
  // A long usage stands on its own line, its help below it.
  for (const auto& c : commands) {
    std::string usage = c.Usage.empty() ? c.Name : c.Usage;
    Out << "  " << usage;
    // The help text starts at column 20: two spaces of indent and 18 for the usage. A usage of 10
    // characters is padded with 8 spaces, while count's 45 go to the other branch. The test also
    // keeps the unsigned subtraction from wrapping round.
    if (usage.size() < 18) {
      Out << std::string(18 - usage.size(), ' ');
    } else {
      Out << "\n" << std::string(20, ' ');
    }
    PutWrapped(Out, c.Help, 20);
  }
  Out << "\nOptions:\n"
         "  --list=FILE       read the list from FILE instead of the program's list\n"
         "  --yes             answer Yes to the program's questions\n"
         "  -h, --help        show this help (COMMAND --help: the command's own)\n"
         "  -V, --version     show the program's version and licence\n\n"
         "Options of count, test and clean (after the command's name):\n"
         "  --defaults        run by the built-in junk file types instead of the list;\n"
         "                    clean runs them only when asked for so, even without a list\n"
         "  --type=N          (test, clean; repeatable) run only junk file type N,\n"
         "                    checked or not, and leave the list as it is\n"
         "  --wait            (test, clean) wait while another clean-up or test run of\n"
         "                    this user is in progress, instead of refusing to start\n"
         "  --ignoresubst     (and describe) treat no drive as a substitute of another\n"
         "                    and list every fixed drive, as tidro /ignoresubst does\n"
         "  --json            (and list, defaults, describe, restore) print one JSON\n"
         "                    document; the form is in the man page (JSON OUTPUT)\n"
         "  --null            (test) print the host path of each file, each ended by a\n"
         "                    NUL byte, for xargs -0\n\n"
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
         "restore: 0 all moved back, 1 some file stayed in the holding folder, 2 bad\n"
         "  usage, 4 stopped, 5 another run holds the lock or the log cannot be opened,\n"
         "  6 nothing to restore\n\n"
         "Environment: TIDRO_DRIVES=C=/dir;D=/dir2 replaces the drive table;\n"
         "TIDRO_REGISTRY names the folder of the registry files.\n\n"
         "Names: in the logs and in what tidro-cli prints, each control character and\n"
         "each byte that is not UTF-8 in a name or path is written as \\x and two hex\n"
         "digits (\\x0a a line feed, \\x1b escape, \\xc2\\x9b U+009B). A backslash is\n"
         "written twice only where \\ or \\x and two hex digits follow it: C:\\\\x64 is\n"
         "the folder x64. Files to act on (the failure list, --json, --null) are given by\n"
         "their host paths.\n";
}

// The file version from the version block the build embedded in the program.
int PrintVersion() {
  try {
    auto platform = CreateSystemPlatform(std::vector<std::pair<char, std::string>>{});
    const std::string version =
        GetVersionString(*platform, platform->ExePath(), VersionEntry::FileVersion);
    // A missing version string is not an error: the placeholder is printed and the status stays
    // ceOk.
    std::cout << "tidro-cli " << (version.empty() ? "(unknown version)" : version) << "\n"
              << AboutCopyrightLine(
                     GetVersionString(*platform, platform->ExePath(), VersionEntry::LegalCopyright))
              << "\n"
              << "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                 "This is free software: you are free to change and redistribute it.\n"
                 "There is NO WARRANTY, to the extent permitted by law.\n";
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

// The reason the first write of a long text to standard output failed; errno tells it only
// at once.
int gStdoutError = 0;

// Writes past std::cout straight to stdio, so std::cout is flushed first to keep earlier text in
// front. errno is cleared so that a stale value is not taken for the cause; a short write that
// sets none counts as EIO. Only the first failure is kept.
void PutOut(const std::string& Text) {
  std::cout.flush();
  errno = 0;
  if (std::fwrite(Text.data(), 1, Text.size(), stdout) != Text.size() && gStdoutError == 0)
    gStdoutError = errno != 0 ? errno : EIO;
}

int RunCli(int Argc, char** Argv) {
  TCliArgs args;
  if (!ParseProgramOptions(Argc, Argv, args, std::cerr)) return ceUsage;
  // Help is looked at before the version, and both before the check for a command, so neither
  // needs one.
  if (args.Help) {
    // The text is built in memory first, so that it goes out in a single write whose errno PutOut
    // can read at once.
    std::ostringstream help;
    PrintHelp(help);
    PutOut(help.str());
    return ceOk;
  }
  if (args.Version) return PrintVersion();
  if (args.Rest.empty()) {
    // Without a command the help is an error message: it goes to standard error and leaves
    // standard output empty.
    PrintHelp(std::cerr);
    return ceUsage;
  }
  const std::string name = args.Rest[0];
  const auto& commands = CliCommands();
  auto it = std::find_if(commands.begin(), commands.end(),
                         [&](const TCliCommand& C) { return C.Name == name; });
  if (it == commands.end()) {
    std::cerr << "tidro-cli: unknown command '" << EscapeName(name) << "' (see tidro-cli --help)\n";
    return ceUsage;
  }
  // Rest[0] is the command's name, so "count --json 3" leaves "--json" and "3" here. Once the
  // flags are parsed, only "3" may remain, as count insists on exactly one argument.
  std::vector<std::string> commandArgs(args.Rest.begin() + 1, args.Rest.end());
  std::set<std::string> flags;
  std::vector<std::pair<std::string, std::string>> options;
  if (!ParseCommandFlags(*it, commandArgs, flags, std::cerr, &options)) return ceUsage;
  // Answered before the platform is created, so a failure there cannot keep a command's help from
  // being shown.
  if (flags.count("help")) {
    PrintCommandHelp(*it, std::cout);
    return ceOk;
  }
  try {
    // Created inside the try block, so that its exceptions are reported like the command's. It
    // must outlive Run, because the context refers to it.
    auto platform = CreateSystemPlatform();
    // The values go in by position. The two streams have the same type, so swapping them would
    // still compile and send results to standard error.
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
    // Any other standard exception, from the platform or from the command itself, ends with the
    // same status as bad usage.
    return ceUsage;
  }
}

// What could not be written to standard output (a full disk, /dev/full) is an error too.
int CheckStandardOutput(int Result) {
  errno = 0;
  // The order matters: std::cout hands its buffer on first, then stdio's own buffer is flushed to
  // the system.
  std::cout.flush();
  int error = errno;
  if (std::fflush(stdout) != 0 && error == 0) error = errno;
  // The error PutOut saved when its write failed says more than the errno of these later flushes.
  if (gStdoutError != 0) error = gStdoutError;
  // Both error states stay set once raised, so a write that failed earlier in the command is
  // noticed here too, even if the last flushes succeed.
  if (!std::ferror(stdout) && std::cout.good()) return Result;
  std::cerr << "tidro-cli: standard output: " << SysErrorText(error != 0 ? error : EIO) << "\n";
  // Only a success is turned into a failure; a status such as ceStopped is kept, as it tells the
  // caller more.
  return Result == ceOk ? ceUsage : Result;
}

}  // namespace
}  // namespace tidro

int main(int argc, char** argv) {
  // Without this call the C library would stay in the "C" locale whatever the user's environment
  // says.
  std::setlocale(LC_ALL, "");
  tidro::PrepareStandardStreams();
  // The arguments in UTF-8, as the rest of the program speaks it.
  auto args = tidro::ProgramArguments(argc, argv);
  if (!args) {
    std::cerr << "tidro-cli: an argument holds characters that cannot be read\n";
    return tidro::ceUsage;
  }
  // These point into the strings of args, which must therefore stay alive and unchanged until
  // RunCli returns.
  std::vector<char*> pointers;
  for (auto& arg : *args)
    pointers.push_back(arg.data());
  // Ends the array with a null pointer, as argv does, but is not counted: three arguments give
  // four pointers and an Argc of 3.
  pointers.push_back(nullptr);
  return tidro::CheckStandardOutput(tidro::RunCli(int(args->size()), pointers.data()));
}

/*
 * Reads the command line in two passes of getopt_long and prints the help of one command.
 * ParseProgramOptions stops at the command's name and hands on the rest unread; ParseCommandFlags
 * scans a command's arguments against its own flag table. Both use getopt_long's global state, so
 * each resets it first and they must not run at the same time.
 */
#include "cli/cliopts.h"

#include <getopt.h>

#include <cctype>
#include <ostream>

namespace tidro {

namespace {

// The text of the option getopt_long has just refused.
std::string RefusedOption(char** Argv, int Argc) {
  // An unknown short option leaves its letter in optopt. For an unknown long one optopt stays 0,
  // and the argument just passed, at optind - 1, is shown whole.
  if (optopt != 0) return std::string("-") + char(optopt);
  return optind > 0 && optind <= Argc ? Argv[optind - 1] : "?";
}

}  // namespace

bool ParseProgramOptions(int Argc, char** Argv, TCliArgs& Args, std::ostream& Err) {
  static const option kOptions[] = {{"list", required_argument, nullptr, 'l'},
                                    {"yes", no_argument, nullptr, 'y'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  // "+": the first argument that is no option is the command; its options are its own.
  // ":": a missing value is told apart from an unknown option. Our messages replace
  // getopt_long's.
  opterr = 0;
  // Zero, not 1, makes glibc start afresh and forget an earlier scan of another argument array.
  optind = 0;
  for (;;) {
    optopt = 0;
    const int c = getopt_long(Argc, Argv, "+:hV", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'l':
        // An empty ListFile stands for the program's own list, so "--list=" must not pass as a
        // name.
        if (*optarg == '\0') {
          Err << "tidro-cli: --list needs a file name\n";
          return false;
        }
        Args.ListFile = optarg;
        break;
      case 'y':
        Args.Yes = true;
        break;
      case 'h':
        Args.Help = true;
        break;
      case 'V':
        Args.Version = true;
        break;
      case ':':
        Err << "tidro-cli: option '" << Argv[optind - 1] << "' needs a value\n";
        return false;
      default:
        Err << "tidro-cli: unknown option '" << RefusedOption(Argv, Argc)
            << "' (see tidro-cli --help)\n";
        return false;
    }
  }
  // For example, "tidro-cli --yes list --json" sets Yes and leaves "list" and "--json" in Rest.
  for (int i = optind; i < Argc; ++i)
    Args.Rest.push_back(Argv[i]);
  return true;
}

bool ParseCommandFlags(const TCliCommand& Command, std::vector<std::string>& Args,
                       std::set<std::string>& Flags, std::ostream& Err,
                       std::vector<std::pair<std::string, std::string>>* Options) {
  std::vector<option> longOptions;
  // Each flag comes back as 256 plus its index, above the character codes 'h', ':' and '?'; the
  // third flag is 258.
  for (size_t i = 0; i < Command.Flags.size(); ++i)
    longOptions.push_back({Command.Flags[i].Name.c_str(),
                           Command.Flags[i].Value.empty() ? no_argument : required_argument,
                           nullptr, int(256 + i)});
  longOptions.push_back({"help", no_argument, nullptr, 'h'});
  longOptions.push_back({nullptr, 0, nullptr, 0});
  std::string name = Command.Name;
  // getopt_long takes writable pointers and reorders them, so it works on a copy. The strings in
  // it must stay put while argv points into them, and Args changes only when the whole parse
  // succeeds.
  std::vector<std::string> store = Args;
  std::vector<char*> argv{name.data()};
  for (auto& a : store)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = int(argv.size() - 1);
  opterr = 0;
  optind = 0;
  for (;;) {
    optopt = 0;
    // Without "+" plain arguments are moved behind the options, so "describe 3 --json" ends with
    // optind at the 3.
    const int c = getopt_long(argc, argv.data(), ":h", longOptions.data(), nullptr);
    if (c == -1) break;
    if (c == 'h') {
      Flags.insert("help");
    } else if (c >= 256 && size_t(c - 256) < Command.Flags.size()) {
      const TCliFlag& flag = Command.Flags[size_t(c - 256)];
      Flags.insert(flag.Name);
      // optarg is null for a flag without a value, so it is read only when the flag names one.
      if (Options) Options->emplace_back(flag.Name, flag.Value.empty() ? "" : optarg);
    } else if (c == ':') {
      Err << "tidro-cli: " << Command.Name << ": option '" << argv[size_t(optind - 1)]
          << "' needs a value\n";
      return false;
    } else {
      Err << "tidro-cli: " << Command.Name << ": unknown option '"
          << RefusedOption(argv.data(), argc) << "' (see tidro-cli " << Command.Name
          << " --help)\n";
      return false;
    }
  }
  std::vector<std::string> rest;
  for (int i = optind; i < argc; ++i)
    rest.push_back(argv[size_t(i)]);
  Args = rest;
  return true;
}

void PutWrapped(std::ostream& Out, const std::string& Text, size_t Indent, size_t Width) {
  size_t column = Indent;
  size_t pos = 0;
  bool first = true;
  while (pos < Text.size()) {
    size_t end = Text.find(' ', pos);
    if (end == std::string::npos) end = Text.size();
    const std::string word = Text.substr(pos, end - pos);
    // The 1 is the space before the word: at column 76 of 79 a word of two letters still fits, one
    // of three starts a new line. A word longer than a line is never split.
    if (!first && column + 1 + word.size() > Width) {
      Out << "\n" << std::string(Indent, ' ');
      column = Indent;
    } else if (!first) {
      Out << ' ';
      ++column;
    }
    Out << word;
    column += word.size();
    first = false;
    pos = end + 1;
  }
  Out << "\n";
}

void PrintCommandHelp(const TCliCommand& Command, std::ostream& Out) {
  Out << "Usage: ";
  PutWrapped(
      Out,
      "tidro-cli [--list=FILE] [--yes] " + (Command.Usage.empty() ? Command.Name : Command.Usage),
      7);
  Out << "\n";
  PutWrapped(Out, char(std::toupper((unsigned char)Command.Help[0])) + Command.Help.substr(1) + ".",
             0);
  Out << "\nOptions:\n";
  std::vector<TCliFlag> flags = Command.Flags;
  flags.push_back({"help", "show this help"});
  for (const auto& f : flags) {
    const std::string option = "--" + f.Name + (f.Value.empty() ? "" : "=" + f.Value);
    // Help texts start at column 18: "--ignoresubst" has 13 characters and gets 3 spaces, while an
    // option of 16 or more takes a line of its own.
    if (option.size() < 16)
      Out << "  " << option << std::string(16 - option.size(), ' ');
    else
      Out << "  " << option << "\n" << std::string(18, ' ');
    PutWrapped(Out, f.Help, 18);
  }
}

}  // namespace tidro

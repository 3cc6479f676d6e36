#include "cli/cliopts.h"

#include <getopt.h>

#include <ostream>

#include "cli/clicommand.h"

namespace tidro {

bool ParseCommandFlags(TCliContext& ctx, const std::string& Command,
                       const std::vector<TCliFlag>& Flags) {
  std::vector<option> longOptions;
  for (size_t i = 0; i < Flags.size(); ++i)
    longOptions.push_back({Flags[i].Name, no_argument, nullptr, int(256 + i)});
  longOptions.push_back({nullptr, 0, nullptr, 0});
  std::string name = Command;
  std::vector<std::string> store = ctx.Args;
  std::vector<char*> argv{name.data()};
  for (auto& a : store)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  // getopt_long's own messages are replaced by ours; optind 0 starts a fresh parse.
  opterr = 0;
  optind = 0;
  const int argc = int(argv.size() - 1);
  for (;;) {
    const int c = getopt_long(argc, argv.data(), "", longOptions.data(), nullptr);
    if (c == -1) break;
    if (c >= 256 && size_t(c - 256) < Flags.size()) {
      *Flags[size_t(c - 256)].Set = true;
      continue;
    }
    const std::string bad = optind > 0 && optind <= argc ? argv[optind - 1] : "?";
    ctx.Err << "tidro-cli: " << Command << ": unknown option '" << bad << "'\n";
    return false;
  }
  std::vector<std::string> rest;
  for (int i = optind; i < argc; ++i)
    rest.push_back(argv[size_t(i)]);
  ctx.Args = rest;
  return true;
}

}  // namespace tidro

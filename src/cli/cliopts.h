// The options of one tidro-cli command, after its name: GNU long options (--name), in any
// order among the command's other arguments, "--" ending them.
#pragma once

#include <string>
#include <vector>

namespace tidro {

struct TCliContext;

struct TCliFlag {
  const char* Name;  // "wait" for --wait
  bool* Set;         // becomes true when the option is given
};

// Takes the flags out of ctx.Args; the other arguments stay, in order. An unknown option
// prints an error naming it and returns false (the command then exits with ceUsage).
bool ParseCommandFlags(TCliContext& ctx, const std::string& Command,
                       const std::vector<TCliFlag>& Flags);

}  // namespace tidro

/*
 * Hands argv over unconverted, so nullopt is never returned here, and asks isatty about standard
 * error.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace tidro {

bool StdErrIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

std::optional<std::vector<std::string>> ProgramArguments(int Argc, char** Argv) {
  return std::vector<std::string>(Argv, Argv + Argc);
}

void PrepareStandardStreams() {}

}  // namespace tidro

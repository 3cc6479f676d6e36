#include "platform/terminal.h"

#include <unistd.h>

namespace tidro {

bool StdErrIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

std::optional<std::vector<std::string>> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareStandardStreams() {}

}  // namespace tidro

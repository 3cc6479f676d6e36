/*
 * Asks isatty whether standard error is attached to a terminal.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace tidro {

bool StdErrIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace tidro

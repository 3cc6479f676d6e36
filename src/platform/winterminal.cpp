#include "platform/winapi.h"

#include "platform/terminal.h"

namespace tidro {

// A console: the progress line may be redrawn in place.
bool StdErrIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace tidro

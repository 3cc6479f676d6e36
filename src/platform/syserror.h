// The message for an error code as the program shows it: the program's own text for the
// results it names itself (kErrFileInUse, kErrNoRecycleBin, ...), else the system's.
#pragma once

#include <string>

namespace tidro {

// The message without trailing spaces, periods or line breaks (each backend has its own).
std::string SysErrorText(int Code);

// The program's own text for one of the results it names itself (platform.h), the same on
// every system; nullptr for any other code.
const char* ProgramErrorText(int Code);

}  // namespace tidro

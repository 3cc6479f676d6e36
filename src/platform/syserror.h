// The C library's message for an errno value, as the program shows it.
#pragma once

#include <string>

namespace tidro {

// The message without trailing spaces, periods or line breaks.
std::string SysErrorText(int code);

}  // namespace tidro

// Whether the program's standard error goes to a terminal (for tidro-cli's progress line).
#pragma once

namespace tidro {

bool StdErrIsTerminal();

}  // namespace tidro

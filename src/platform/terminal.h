// The program's terminal: its arguments and standard streams, and whether standard error
// goes to a terminal (for tidro-cli's progress line).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tidro {

bool StdErrIsTerminal();

// The program's arguments (the program's name first) in UTF-8. On Windows argv holds them in
// the ANSI code page, which cannot hold every name, so they are read from the wide command
// line; nullopt when one of them cannot be written in UTF-8 (a lone surrogate). On Linux
// argv as it is.
std::optional<std::vector<std::string>> ProgramArguments(int Argc, char** Argv);

// Makes the UTF-8 text the program writes to std::cout and std::cerr show as such in a
// console: on Windows a console is written in UTF-16 (a pipe or file still gets the bytes
// as they are); nothing to do on Linux.
void PrepareStandardStreams();

}  // namespace tidro

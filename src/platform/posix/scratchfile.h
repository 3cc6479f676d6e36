// Scratch files of the posix backend: files without a name that only this process reaches.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace tidro {

// A scratch file in the host folder (made when missing). Where the file system allows, the
// file never has a name; elsewhere it gets a unique one (mode 0600) that is removed at once.
// nullptr when it cannot be made; `Error` tells why.
std::unique_ptr<IScratchFile> CreateHostScratchFile(const std::string& HostFolder, int& Error);

}  // namespace tidro

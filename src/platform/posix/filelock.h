// Exclusive locks on lock files (flock): one holder at a time across processes; the lock
// goes with its holder, also when the holder is killed.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace tidro {

// IPlatform::TryLockHostFile of the posix backend: throws TUnsafeFileError for a lock file
// another user could replace (see ownfile.h).
std::unique_ptr<IHeldLock> TryLockFile(const std::string& HostPath, int& Error);

}  // namespace tidro

// The package database of a Debian system: the files that dpkg installed, from its lists
// (info/*.list, info/*.conffiles) and its diversions, grouped by the folder that holds them.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace tidro {

// The database folder: $TIDRO_PACKAGE_DB when it is set and not empty, else /var/lib/dpkg.
std::string PackageDatabaseRoot();

// Reads the database below `root`. nullptr when it has no info folder that can be read; a
// list that cannot be read is left out, a folder that does not exist (any more) too.
std::shared_ptr<const TPackageFiles> ReadDpkgFiles(const std::string& root);

}  // namespace tidro

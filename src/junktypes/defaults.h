// The junk file types the program ships with.
#pragma once

#include <memory>
#include <vector>

#include "junktypes/junkfileobj.h"

namespace tidro {

class IPlatform;

// Appends the built-in types, in their fixed order, after the rows List already holds.
// Types that would send files to the Recycle Bin move them to the holding folder instead
// when RecycleBinUnusable. Types over a system folder (the Internet cache, the temporary
// folder, the root of the Windows drive) are left out when the system has no such folder.
// Each row's caption is its record's Name and its check mark its Enabled.
void AddDefaultTypes(IPlatform& Platform, std::vector<std::unique_ptr<TJunkFileObj>>& List,
                     bool RecycleBinUnusable);

}  // namespace tidro

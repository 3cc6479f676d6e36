// File operations of the posix backend on host paths, with Windows-like results. Each acts
// on exactly the path given: a symbolic link in the last component is the link itself.
// Results are errno values, 0 = success.
#pragma once

#include <cstdint>
#include <string>

namespace tidro {

// Removes a file or link. A folder: EISDIR. A file without the owner write bit: EACCES
// (a read-only file is not deleted, as on Windows).
int DeleteHostEntry(const std::string& path);
// Renames without ever replacing an existing target (EEXIST). Across file systems a file
// or link is copied (times and mode kept) and then deleted; a folder cannot be moved there
// (EXDEV).
int MoveHostEntry(const std::string& from, const std::string& to);
// faReadOnly: removes every write bit; otherwise adds the owner write bit. A link keeps
// its (meaningless) mode; its target is never touched.
int SetHostAttributes(const std::string& path, uint32_t attributes);
// Creates the folder and every missing parent.
int ForceHostDirectories(const std::string& path);
// Something other than a folder exists at the path (a link counts, even a dangling one).
bool HostEntryIsFile(const std::string& path);
// Anything exists at the path.
bool HostEntryExists(const std::string& path);

// The same operations on the entry `name` of the open folder `dir` (a descriptor, O_PATH
// will do): nothing is ever reached through a link, the entry itself included.
int DeleteEntryAt(int dir, const std::string& name);
int MoveEntryAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName);
int SetAttributesAt(int dir, const std::string& name, uint32_t attributes);
bool EntryIsFileAt(int dir, const std::string& name);
bool EntryExistsAt(int dir, const std::string& name);

}  // namespace tidro

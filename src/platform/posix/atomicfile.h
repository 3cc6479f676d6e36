// Whole-file replacement that never leaves a half-written file behind.
#pragma once

#include <string>

namespace tidro {

// Writes the bytes to a temporary file beside `Path`, flushes it to disk and renames it over
// `Path` (a new file gets mode 0666 less the umask, an existing one keeps its mode and
// owner). A link this user or root made is written through: the file it leads to is
// replaced, beside itself. A file whose permission bits deny this user writing (also the
// superuser) is left as it is (EACCES). Returns errno, 0 = success; on failure `Path` is
// left as it was and no temporary file remains. Throws TUnsafeFileError for a file, link or
// folder another user could replace (see ownfile.h). An interrupted save leaves nothing
// behind either: the content is written to a file without a name, and temporary names of
// writers that died are removed by the next save.
int WriteFileAtomic(const std::string& Path, const std::string& Bytes);

// Writes all bytes to a descriptor (short writes and interruptions resumed); returns errno.
int WriteAllBytes(int Fd, const char* Data, size_t Size);

}  // namespace tidro

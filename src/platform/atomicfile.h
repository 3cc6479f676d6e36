// Whole-file replacement that never leaves a half-written file behind.
#pragma once

#include <string>

namespace tidro {

// Writes the bytes to a temporary file beside `path`, flushes it to disk and renames it over
// `path` (a new file gets mode 0666 less the umask, an existing one keeps its mode).
// Returns errno, 0 = success; on failure `path` is left as it was and no temporary file
// remains.
int WriteFileAtomic(const std::string& path, const std::string& bytes);

// Writes all bytes to a descriptor (short writes and interruptions resumed); returns errno.
int WriteAllBytes(int fd, const char* data, size_t size);

}  // namespace tidro

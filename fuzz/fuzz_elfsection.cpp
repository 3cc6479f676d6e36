// The ELF section reader: a damaged executable gives "" or the bytes of a section that lies
// wholly inside the file, never a crash or a read as large as a damaged size asks for.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/posix/elfsection.h"
#include "program/versioninfo.h"

using namespace tidro;

namespace {

// Memory-backed when the machine has it: every input is written to a file and flushed.
std::string ScratchFolder() {
  struct stat st;
  return stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
}

// A file of this process's own, removed at exit (the name is never destroyed, so the exit
// handler can still use it).
const std::string& FileName() {
  static const std::string& name = *[] {
    std::string pattern = ScratchFolder() + "/tidro-fuzz-elf-XXXXXX";
    char* path = pattern.data();
    const int fd = mkstemp(path);
    if (fd < 0) std::abort();
    close(fd);
    std::atexit([] { std::remove(FileName().c_str()); });
    return new std::string(path);
  }();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (const char* name : {".tidro_version", ".shstrtab", ""}) {
    const std::string section = ReadElfSection(FileName(), name);
    if (section.size() > size) std::abort();
    (void)GetVersionString(section, VersionEntry::FileVersion);
    (void)IsPreRelease(section);
  }
  return 0;
}

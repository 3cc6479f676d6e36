// The registry files: any text parses up to its first unsound line, what was read is written
// and read back unchanged, and a store over a damaged file keeps working.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/casefolding.h"
#include "platform/posix/regstore.h"

using namespace tidro;

namespace {

// Memory-backed when the machine has it: every input is written to a file and flushed.
std::string ScratchFolder() {
  struct stat st;
  return stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
}

bool SameHive(const TRegStore::THive& a, const TRegStore::THive& b) {
  if (a.Keys.size() != b.Keys.size()) return false;
  for (size_t i = 0; i < a.Keys.size(); ++i) {
    const auto& ka = a.Keys[i];
    const auto& kb = b.Keys[i];
    if (ka.Name != kb.Name || ka.Values.size() != kb.Values.size()) return false;
    for (size_t j = 0; j < ka.Values.size(); ++j)
      if (ka.Values[j].Name != kb.Values[j].Name || ka.Values[j].Type != kb.Values[j].Type ||
          ka.Values[j].Data != kb.Values[j].Data)
        return false;
  }
  return true;
}

// A folder of this process's own for the store, removed at exit (the name is never
// destroyed, so the exit handler can still use it).
const std::string& Folder() {
  static const std::string& folder = *[] {
    std::string pattern = ScratchFolder() + "/tidro-fuzz-reg-XXXXXX";
    char* name = pattern.data();
    if (!mkdtemp(name)) std::abort();
    std::atexit([] {
      for (const char* f : {"/HKEY_LOCAL_MACHINE.reg", "/HKEY_LOCAL_MACHINE.reg.bad"})
        std::remove((Folder() + f).c_str());
      rmdir(Folder().c_str());
    });
    return new std::string(name);
  }();
  return folder;
}

}  // namespace

// Names compare by the system's case tables, as in the program.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseSystemCaseFolding();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  for (TRegRoot root : {TRegRoot::CurrentUser, TRegRoot::LocalMachine}) {
    const std::string rootName = TRegStore::RootName(root);
    const TRegStore::THive hive = TRegStore::ParseHive(text, rootName);
    const std::string formatted = TRegStore::FormatHive(hive, rootName);
    const TRegStore::THive again = TRegStore::ParseHive(formatted, rootName);
    if (again.Damaged || !SameHive(hive, again)) std::abort();
  }

  // Through the store, as the program reads and writes its machine settings.
  TRegStore store(Folder());
  const std::string file = store.FileOf(TRegRoot::LocalMachine);
  std::remove((file + ".bad").c_str());
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket";
  (void)store.KeyExists(TRegRoot::LocalMachine, key);
  try {
    (void)store.ReadBinary(TRegRoot::LocalMachine, key, "PurgeInfo", 1024);
  } catch (const std::runtime_error&) {
    // a value of another type: the program reports it
  }
  const bool damaged = TRegStore::ParseHive(text, "HKEY_LOCAL_MACHINE").Damaged;
  store.WriteDword(TRegRoot::LocalMachine, key, "Percent", 10);
  const auto v = store.ReadValue(TRegRoot::LocalMachine, key, "Percent");
  if (!v || v->Type != uint32_t(TRegType::Dword) || v->Data != std::string("\x0a\0\0\0", 4))
    std::abort();
  // A damaged file's old content is kept beside it.
  if (damaged != (access((file + ".bad").c_str(), F_OK) == 0)) std::abort();
  return 0;
}

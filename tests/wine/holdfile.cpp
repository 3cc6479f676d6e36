// Holds files open without sharing them, as a program that has them in use does, until told
// to let go: the end-to-end case of files in use.
//   holdfile.exe READY RELEASE PATH...
// Opens every PATH with no sharing, then makes the file READY and waits (at most two
// minutes) until the file RELEASE exists. Exit 0 when every PATH was held.
#include <windows.h>

#include <cstdio>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fputs("usage: holdfile READY RELEASE PATH...\n", stderr);
    return 2;
  }
  std::vector<HANDLE> held;
  for (int i = 3; i < argc; ++i) {
    HANDLE file = CreateFileW(argv[i], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "holdfile: cannot open argument %d (error %lu)\n", i, GetLastError());
      return 1;
    }
    held.push_back(file);
  }
  HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  for (int i = 0; i < 2400 && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(50);
  for (HANDLE file : held)
    CloseHandle(file);
  return 0;
}

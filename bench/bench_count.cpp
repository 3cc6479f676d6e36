// Counts the "Temporary files" type over a generated tree and compares with find(1).
//
//   bench_count generate DIR FILES [SEED]   builds a deterministic tree of FILES files in DIR
//   bench_count count DIR                    counts the type over DIR (mapped as drive C:)
//
// bench/run-count-bench.sh runs both and times find on the same warm tree.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "junktypes/drives.h"
#include "platform/platform.h"
#include "runs/junkdelthread.h"
#include "util/dispatcher.h"
#include "util/stopevent.h"

namespace {

// Names of ordinary files and of junk files; the junk ones match the type's specifications
// under the Windows rules and find's -iname patterns alike.
const char* kPlain[] = {"report%d.txt", "Photo%d.JPG", "data%d.bin", "notes%d",    "lib%d.so.1",
                        "index%d.html", "Makefile%d",  "song%d.mp3", "a%d.tar.gz", "x%d.cfg"};
const char* kJunk[] = {"scratch%d.tmp", "SCRATCH%d.TMP", "~lock%d.docx", "draft%d.~ab",
                       "copy%d.^01",    "setup%d.ex$",   "~tmp%d",       "old%d.x.tmp"};
const char* kProtected[] = {"rcveak%d.cp$", "~desktop%d.ini"};

std::string Format(const char* pattern, unsigned n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, n);
  return buf;
}

int Generate(const std::string& root, long files, unsigned seed) {
  std::mt19937 rng(seed);
  mkdir(root.c_str(), 0755);
  // About 40 files per folder, folders up to 9 levels deep; one folder in ten hidden, one in
  // fifty with a link to the folder above (a loop), one in fifty with a link to a file, one
  // in a hundred unreadable (its content made first).
  std::vector<std::string> folders{root};
  std::vector<std::string> unreadable;
  long made = 0;
  unsigned serial = 0;
  while (made < files) {
    const std::string parent = folders[rng() % folders.size()];
    const size_t depth = static_cast<size_t>(std::count(parent.begin(), parent.end(), '/'));
    std::string dir =
        parent + "/" + (rng() % 10 == 0 ? "." : "") + "dir" + std::to_string(serial++);
    if (depth > 8 || mkdir(dir.c_str(), 0755) != 0)
      dir = parent;
    else
      folders.push_back(dir);
    if (rng() % 50 == 0) symlink("..", (dir + "/up" + std::to_string(serial)).c_str());
    const bool linkFile = rng() % 50 == 0;
    if (dir != root && rng() % 100 == 0) unreadable.push_back(dir);
    for (int k = 0; k < 40 && made < files; ++k, ++made) {
      const unsigned r = rng() % 100;
      std::string name;
      if (r < 10)
        name = Format(kJunk[rng() % std::size(kJunk)], serial * 64 + k);
      else if (r < 11)
        name = Format(kProtected[rng() % std::size(kProtected)], serial * 64 + k);
      else
        name = Format(kPlain[rng() % std::size(kPlain)], serial * 64 + k);
      std::ofstream(dir + "/" + name) << (r < 11 ? "junk" : "");
      if (linkFile && k == 0)
        symlink(name.c_str(), (dir + "/link" + std::to_string(serial)).c_str());
    }
  }
  for (const auto& dir : unreadable)
    chmod(dir.c_str(), 0);
  std::printf("generated %ld files in %zu folders (%zu unreadable) under %s\n", made,
              folders.size(), unreadable.size(), root.c_str());
  return 0;
}

int Count(const std::string& root) {
  using namespace tidro;
  auto platform = CreatePosixPlatform({{'C', root}});
  TDrives drives(*platform, false);
  TQueueDispatcher dispatcher;
  TSearchEnv env{*platform, drives, dispatcher};
  auto type = TJunkFileObj::CreateFromTexts("Temporary files", true, 0, "C:\\",
                                            "*.tmp\r\n*.~*\r\n~*.*\r\n*.^*\r\n*.??$",
                                            "rcveak*.cp$\r\n~desktop.*", 0);
  TStopEvent stop;
  bool finished = false;
  int32_t folders = 0, matched = 0, restricted = 0, protectedFiles = 0;
  int64_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  TJunkDelThread::StartSearch(
      env, *type, stop, "/nonexistent", nullptr,
      [&](int32_t f, int32_t m, int64_t b, int32_t r, int32_t p) {
        folders = f, matched = m, bytes = b, restricted = r, protectedFiles = p;
      },
      [&](TJunkDelThread&) { finished = true; });
  dispatcher.ProcessUntil([&] { return finished; });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("folders %d matched %d restricted %d protected %d bytes %lld\n", folders, matched,
              restricted, protectedFiles, static_cast<long long>(bytes));
  std::printf("tidro_seconds %.3f\npeak_rss_kb %ld\n", seconds, usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc >= 4)
    return Generate(argv[2], std::atol(argv[3]), argc > 4 ? std::atoi(argv[4]) : 1);
  if (mode == "count" && argc == 3) return Count(argv[2]);
  std::fprintf(stderr, "usage: bench_count generate DIR FILES [SEED] | count DIR\n");
  return 2;
}

// Makes the benchmarks' trees, and counts the "Temporary files" type over one in-process.
//
//   bench_count generate DIR FILES [SEED]   builds a seeded tree of FILES files in DIR, shaped
//                                            like a system disk (see Generate), and prints
//                                            its files-per-folder figures
//   bench_count count DIR                    counts the type over DIR (mapped as drive C:)
//
// The runners in bench/ time the count against find and fd on the same tree.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Files per folder, drawn from the folder sizes of a Debian 12 system's /usr (18,265 folders
// holding 158,488 files and links, counted with find on the machine that runs these
// benchmarks): about one folder in nine empty, six in ten with one to four files, a median
// of 3, a mean of 9 to 10, one folder in a thousand with more than 512. A folder's size is
// drawn from this table by weight (folders per 10,000), then evenly inside the range; the
// last range, whose largest folder held 18,168 files, is drawn log-evenly up to 8,192.
// Agrawal et al. ("A Five-Year Study of File-System Metadata", FAST 2007) found the same
// shape on desktop file systems: most folders hold a few files, a few hold very many.
struct TFolderSize {
  unsigned Low, High, Weight;
};
constexpr TFolderSize kFolderSizes[] = {
    {0, 0, 1166},  {1, 1, 1871},  {2, 2, 1713},  {3, 4, 2356},   {5, 8, 1499},   {9, 16, 725},
    {17, 32, 355}, {33, 64, 166}, {65, 128, 74}, {129, 256, 53}, {257, 512, 12}, {513, 8192, 10},
};
// The deepest folder, below the tree's root. /usr's folders lie 6.5 levels deep on average
// (the deepest 18); the random tree here lies 7 to 9 deep on average, a little deeper.
constexpr size_t kMaxDepth = 12;

unsigned DrawFolderSize(std::mt19937& rng) {
  unsigned total = 0;
  for (const auto& s : kFolderSizes)
    total += s.Weight;
  unsigned pick = rng() % total;
  for (const auto& s : kFolderSizes) {
    if (pick < s.Weight) {
      if (s.High > 1000) {
        const double lo = std::log(s.Low), hi = std::log(s.High);
        return static_cast<unsigned>(
            std::exp(lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(rng)));
      }
      return s.Low + rng() % (s.High - s.Low + 1);
    }
    pick -= s.Weight;
  }
  return 0;
}

bool WriteFile(const std::string& path, const char* content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const size_t n = std::strlen(content);
  const bool ok = write(fd, content, n) == static_cast<ssize_t>(n);
  return close(fd) == 0 && ok;
}

long Percentile(std::vector<long> sorted, double share) {
  if (sorted.empty()) return 0;
  std::sort(sorted.begin(), sorted.end());
  const size_t at = static_cast<size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(at, sorted.size() - 1)];
}

// A tree of FILES regular files: folders made one by one, each below a folder drawn at random
// from those made (so the tree is bushy near the root and thins out below), never deeper
// than kMaxDepth; each folder holds a drawn number of files. One folder in ten is hidden (its
// name starts with a dot), one in fifty holds a link to the folder above (a loop), one in
// twenty a link to one of its files, one in a hundred is made unreadable once filled (mode
// 0; root reads it all the same). About 10 % of the files have junk names of the "Temporary
// files" type, 1 % names that also match it, of which half are protected by its protect
// specifications, the rest ordinary names; the files of the 11 % hold 4 bytes, the others
// none.
int Generate(const std::string& root, long files, unsigned seed) {
  std::mt19937 rng(seed);
  if (mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(root.c_str());
    return 1;
  }
  struct TFolder {
    std::string Path;
    size_t Depth;
  };
  std::vector<TFolder> folders{{root, 0}};
  std::vector<long> perFolder;
  std::vector<std::string> unreadable;
  long made = 0, junk = 0, protectedNames = 0, loops = 0, fileLinks = 0, hidden = 0;
  unsigned serial = 0;
  size_t depthSum = 0, deepest = 0;
  auto fill = [&](const std::string& dir) -> bool {
    const long want = std::min<long>(DrawFolderSize(rng), files - made);
    if (rng() % 50 == 0 && dir != root) {
      if (symlink("..", (dir + "/up" + std::to_string(serial)).c_str()) != 0) return false;
      ++loops;
    }
    const bool linkFile = rng() % 20 == 0;
    for (long k = 0; k < want; ++k) {
      const unsigned r = rng() % 100;
      const unsigned n = serial * 16 + static_cast<unsigned>(k);
      std::string name;
      if (r < 10)
        name = Format(kJunk[rng() % std::size(kJunk)], n), ++junk;
      else if (r < 11)
        name = Format(kProtected[rng() % std::size(kProtected)], n), ++protectedNames;
      else
        name = Format(kPlain[rng() % std::size(kPlain)], n);
      if (!WriteFile(dir + "/" + name, r < 11 ? "junk" : "")) return false;
      if (linkFile && k == 0) {
        if (symlink(name.c_str(), (dir + "/link" + std::to_string(serial)).c_str()) != 0)
          return false;
        ++fileLinks;
      }
    }
    made += want;
    perFolder.push_back(want);
    return true;
  };
  if (!fill(root)) {
    std::perror(root.c_str());
    return 1;
  }
  while (made < files) {
    size_t parent = rng() % folders.size();
    while (folders[parent].Depth >= kMaxDepth)
      parent = rng() % folders.size();
    const bool isHidden = rng() % 10 == 0;
    std::string dir =
        folders[parent].Path + "/" + (isHidden ? "." : "") + "dir" + std::to_string(++serial);
    if (mkdir(dir.c_str(), 0755) != 0 || !fill(dir)) {
      std::perror(dir.c_str());
      return 1;
    }
    const size_t depth = folders[parent].Depth + 1;
    folders.push_back({dir, depth});
    hidden += isHidden;
    depthSum += depth;
    deepest = std::max(deepest, depth);
    if (rng() % 100 == 0) unreadable.push_back(dir);
  }
  for (const auto& dir : unreadable)
    chmod(dir.c_str(), 0);
  double sum = 0;
  for (long n : perFolder)
    sum += static_cast<double>(n);
  std::printf(
      "generated %ld files in %zu folders under %s (seed %u): %ld junk names (%.1f %%), %ld "
      "names like the protected ones, %zu hidden folders, %zu unreadable folders, %ld loops, %ld "
      "file "
      "links\n",
      made, folders.size(), root.c_str(), seed, junk,
      100.0 * static_cast<double>(junk) / static_cast<double>(std::max(made, 1L)), protectedNames,
      static_cast<size_t>(hidden), unreadable.size(), loops, fileLinks);
  std::printf(
      "files per folder: mean %.1f, median %ld, p90 %ld, max %ld, folders %zu; depth mean "
      "%.1f, max %zu\n",
      sum / static_cast<double>(perFolder.size()), Percentile(perFolder, 0.5),
      Percentile(perFolder, 0.9), Percentile(perFolder, 1.0), perFolder.size(),
      static_cast<double>(depthSum) / static_cast<double>(std::max<size_t>(folders.size() - 1, 1)),
      deepest);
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
  // The worker still posts its end to the dispatcher after the finish above: the dispatcher
  // on this stack must outlive it.
  dispatcher.ProcessUntil([] { return TJunkDelThread::RunningWorkers() == 0; });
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

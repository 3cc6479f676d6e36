// The cost of sparing the files of installed packages: one read of the system's package
// database (time, paths, folders, memory), a search's second ask while the database is
// unchanged, what a new run pays when the summary of names an earlier one left still tells
// the database (the whole cost for a search that meets no package file's name), and the
// look-ups a search makes with them.
//
//   bench_packages [ROUNDS]   reads $TIDRO_PACKAGE_DB (default /var/lib/dpkg) ROUNDS times
//
// Nothing is searched: the platform has one sandbox drive that nothing is read from.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "selection/packageprotection.h"

namespace {

long RssKb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  char sandbox[] = "/tmp/tidro-pkgbench-XXXXXX";
  if (!mkdtemp(sandbox)) return 1;
  double best = 1e9, total = 0;
  size_t paths = 0, folders = 0, names = 0, bytes = 0;
  const long before = RssKb();
  long held = 0;
  for (int i = 0; i < rounds; ++i) {
    // A new backend has read nothing yet, as a new run.
    auto fresh = tidro::CreatePosixPlatform({{'C', sandbox}});
    const auto start = std::chrono::steady_clock::now();
    tidro::TPackageProtection packages(*fresh);
    const tidro::TPackageFiles* files = packages.Files();
    const double s = Seconds(start);
    best = std::min(best, s);
    total += s;
    if (!files) {
      std::printf("no package database\n");
      rmdir(sandbox);
      return 0;
    }
    paths = files->PathsRead;
    folders = files->Folders.size();
    names = files->Names.size();
    bytes = files->Text.capacity() + files->Names.capacity() * sizeof(uint32_t) +
            files->Folders.capacity() * sizeof(tidro::TPackageFiles::TFolder);
    held = std::max(held, RssKb() - before);
  }
  // The next search of the same program while the database is unchanged.
  auto platform = tidro::CreatePosixPlatform({{'C', sandbox}});
  platform->ReadPackageFiles();
  auto start = std::chrono::steady_clock::now();
  tidro::TPackageProtection packages(*platform);
  const tidro::TPackageFiles* files = packages.Files();
  const double again = Seconds(start);
  // A search asks once per file that passes its other tests: time a folder that holds
  // package files and one that holds none.
  const tidro::TFileIdentity miss = *platform->HostIdentity(sandbox);
  const tidro::TFileIdentity hit = files->Folders[files->Folders.size() / 2].Identity;
  const std::string name(files->Text.data() +
                         files->Names[files->Folders[files->Folders.size() / 2].First]);
  constexpr int kAsks = 1000000;
  int found = 0;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < kAsks; ++i)
    found += packages.Covers(miss, "scratch.tmp");
  const double missNs = Seconds(start) * 1e9 / kAsks;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < kAsks; ++i)
    found += packages.Covers(hit, name);
  const double hitNs = Seconds(start) * 1e9 / kAsks;
  // A new run with the summary the first read left: the names only.
  const std::string summary = std::string(sandbox) + "/names";
  {
    auto writer = tidro::CreatePosixPlatform({{'C', sandbox}});
    tidro::TPackageProtection first(*writer, summary);
    first.Files();
  }
  double namesBest = 1e9;
  size_t hashes = 0;
  for (int i = 0; i < rounds; ++i) {
    auto fresh = tidro::CreatePosixPlatform({{'C', sandbox}});
    start = std::chrono::steady_clock::now();
    tidro::TPackageProtection later(*fresh, summary);
    found += later.Covers(miss, "scratch.tmp");
    namesBest = std::min(namesBest, Seconds(start));
    const auto names = fresh->ReadPackageNames({{}, summary});
    hashes = names ? names->Hashes.size() : 0;
  }
  struct stat st {};
  stat(summary.c_str(), &st);
  unlink(summary.c_str());
  rmdir(sandbox);
  std::printf("summary_bytes %lld\nsummary_names %zu\n", (long long)st.st_size, hashes);
  std::printf("summary_run_seconds_best %.4f\n", namesBest);
  std::printf("paths_read %zu\nfolders %zu\nfiles %zu\n", paths, folders, names);
  std::printf("read_seconds_best %.4f\nread_seconds_mean %.4f\n", best, total / rounds);
  std::printf("data_bytes %zu\nrss_growth_kb %ld\n", bytes, held);
  std::printf("unchanged_again_seconds %.4f\n", again);
  std::printf("ask_ns_other_folder %.1f\nask_ns_package_folder %.1f\nfound %d\n", missNs, hitNs,
              found);
  return 0;
}

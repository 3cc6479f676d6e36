// What the checks a clean-up run makes at the moment of acting cost per file, per method:
// the second look at a file before its type hands it on, and the in-use test on the claimed
// file (a write lease held while the method acts, or the scan of the processes where no
// lease can be had). Each removal is timed with the run's checks (BeginRemovals) and
// without them; the difference is what the checks cost.
//
//   bench_removalchecks [Google Benchmark options]
//
// Everything happens in a temporary folder mapped as drive C:, with HOME and XDG_DATA_HOME
// inside it (the trash of the Recycle Bin method lies there): no real drive is touched.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/openfiles.h"

namespace {

std::string gRoot;  // the temporary folder
// A file at the depth of a typical junk file (five folders below the drive root).
const std::string kFolder = "/c/home/user/.cache/app/tmp";
const std::string kDriveFolder = "C:\\home\\user\\.cache\\app\\tmp";

std::unique_ptr<tidro::IPlatform> Platform() {
  return tidro::CreatePosixPlatform({{'C', gRoot + "/c"}});
}

void MakeFile(const std::string& host) {
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, "junk", 4) != 4) std::abort();
  close(fd);
}

// The second look at a file: its find record, read beneath the held drive root.
void LookAgain(benchmark::State& state) {
  auto p = Platform();
  MakeFile(gRoot + kFolder + "/x.tmp");
  p->BeginRemovals();
  for (auto _ : state)
    benchmark::DoNotOptimize(p->FindFile(kDriveFolder + "\\x.tmp"));
  p->EndRemovals();
}
BENCHMARK(LookAgain);

enum TMethod { kRecycleBin = 0, kHoldingFolder = 1, kDelete = 2 };

// One removal by the method; with `checks` as in a clean-up run (the in-use test included).
void Remove(benchmark::State& state) {
  const auto method = TMethod(state.range(0));
  const bool checks = state.range(1) != 0;
  auto p = Platform();
  p->ForceDirectories("C:\\held");
  if (checks) p->BeginRemovals();
  // A name of its own each time: the trash and the holding folder keep what they took.
  long serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string name = "x" + std::to_string(++serial) + ".tmp";
    const std::string path = kDriveFolder + "\\" + name;
    MakeFile(gRoot + kFolder + "/" + name);
    state.ResumeTiming();
    int error = 0;
    if (method == kRecycleBin)
      error = p->TrashFiles({{path, {}}}).at(0);
    else if (method == kHoldingFolder)
      error = p->MoveFile(path, "C:\\held\\" + name, {}, true);
    else
      error = p->DeleteFile(path);
    if (error != 0) state.SkipWithError(p->SysErrorMessage(error).c_str());
  }
  if (checks) p->EndRemovals();
  state.SetLabel(std::string(method == kRecycleBin      ? "Recycle Bin"
                             : method == kHoldingFolder ? "holding folder"
                                                        : "delete") +
                 (checks ? ", in-use test" : ", no checks"));
}
BENCHMARK(Remove)->ArgsProduct({{kRecycleBin, kHoldingFolder, kDelete}, {0, 1}});

// The in-use test where no lease can be had: every process's descriptors and memory maps,
// read at the moment (arg 1: the maps only, as on an overlay file system).
void ScanProcesses(benchmark::State& state) {
  const auto what = state.range(0) ? tidro::TProcessHold::MapsOnly : tidro::TProcessHold::All;
  struct stat st;
  if (stat("/", &st) != 0) std::abort();
  for (auto _ : state)  // a file nobody holds: every process is read
    benchmark::DoNotOptimize(tidro::ProcessHoldsFile(uint64_t(st.st_dev), 1, what));
  state.SetLabel(state.range(0) ? "memory maps only" : "descriptors and memory maps");
}
BENCHMARK(ScanProcesses)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/tidro-removalchecks-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  gRoot = pattern;
  std::filesystem::create_directories(gRoot + kFolder);
  std::filesystem::create_directories(gRoot + "/c/home/user/.local/share");
  setenv("HOME", (gRoot + "/c/home/user").c_str(), 1);
  setenv("XDG_DATA_HOME", (gRoot + "/c/home/user/.local/share").c_str(), 1);
  setenv("TIDRO_DRIVES", ("C=" + gRoot + "/c").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(gRoot);
  return 0;
}

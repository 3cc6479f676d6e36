/*
 * Works out a thread count by taking the CPUs of the affinity mask and lowering them to the
 * tightest control group quota. CgroupCpuLimit picks the group paths out of the /proc text,
 * LimitOfPath climbs each path and LimitOfFolder reads one folder's quota files. Throughout, a
 * limit of 0 means no limit, so each minimum has to skip it instead of comparing it.
 */
#include "platform/posix/usablecpus.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace tidro {

namespace {

std::string ReadSmallFile(const std::string& Path) {
  std::ifstream in(Path);
  std::stringstream text;
  // A file that cannot be opened inserts nothing, so the result is empty and the parsing in
  // LimitOfFolder fails into its next case.
  text << in.rdbuf();
  return text.str();
}

// The limit of one group folder: cpu.max ("max 100000", "200000 100000"), or v1's pair.
unsigned LimitOfFolder(const std::string& Folder) {
  std::istringstream max(ReadSmallFile(Folder + "/cpu.max"));
  std::string quota;
  long long period = 0;
  if (max >> quota >> period) {
    if (quota == "max") return 0;
    try {
      return CpusOfQuota(std::stoll(quota), period);
    } catch (...) {
      return 0;
    }
  }
  std::istringstream q(ReadSmallFile(Folder + "/cpu.cfs_quota_us"));
  std::istringstream p(ReadSmallFile(Folder + "/cpu.cfs_period_us"));
  long long v1quota = 0, v1period = 0;
  if (q >> v1quota && p >> v1period) return CpusOfQuota(v1quota, v1period);
  return 0;
}

// The group folder and each of its parents up to the mount, the tightest limit of all.
unsigned LimitOfPath(const std::string& Mount, std::string Path) {
  unsigned best = 0;
  for (;;) {
    const unsigned limit = LimitOfFolder(Mount + Path);
    if (limit != 0 && (best == 0 || limit < best)) best = limit;
    if (Path.empty() || Path == "/") break;
    const size_t slash = Path.rfind('/');
    // "/a/b" is read as "/a/b", "/a" and then "", which is the mount itself; the empty path ends
    // the loop.
    Path = slash == std::string::npos || slash == 0 ? std::string() : Path.substr(0, slash);
  }
  return best;
}

}  // namespace

unsigned CpusOfQuota(long long Quota, long long Period) {
  if (Quota <= 0 || Period <= 0) return 0;
  // Rounds up: 150000 over 100000 gives 249999 / 100000 = 2, and 50000 gives 1.
  return unsigned(std::max(1LL, (Quota + Period - 1) / Period));
}

unsigned CgroupCpuLimit(const std::string& CgroupRoot, std::string_view ProcSelfCgroup) {
  unsigned best = 0;
  auto take = [&](unsigned Limit) {
    if (Limit != 0 && (best == 0 || Limit < best)) best = Limit;
  };
  std::istringstream lines{std::string(ProcSelfCgroup)};
  std::string line;
  while (std::getline(lines, line)) {
    // "0::/user.slice/x.scope" (v2), "4:cpu,cpuacct:/docker/abc" (v1).
    const size_t a = line.find(':');
    // Only the first two colons split the line, so a path may contain further ones.
    const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    if (path == "/") path.clear();
    if (controllers.empty()) {
      take(LimitOfPath(CgroupRoot, path));
      continue;
    }
    std::istringstream names(controllers);
    std::string name;
    bool cpu = false;
    // Compares whole names, so "cpuset" or "cpuacct" alone does not count as "cpu".
    while (std::getline(names, name, ','))
      cpu = cpu || name == "cpu";
    if (!cpu) continue;
    // A container sees its own group at the mount itself; elsewhere it lies below it.
    for (const std::string& mount : {CgroupRoot + "/" + controllers, CgroupRoot + "/cpu"}) {
      take(LimitOfPath(mount, path));
      take(LimitOfFolder(mount));
    }
  }
  return best;
}

unsigned UsableCpus() {
  unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t set;
  CPU_ZERO(&set);
  // When the call fails, the hardware count stays in place.
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = std::max(1, CPU_COUNT(&set));
  const unsigned limit = CgroupCpuLimit("/sys/fs/cgroup", ReadSmallFile("/proc/self/cgroup"));
  if (limit != 0) cpus = std::min(cpus, limit);
  return cpus;
}

}  // namespace tidro

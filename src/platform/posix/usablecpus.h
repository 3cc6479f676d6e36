// The CPUs this process may run on: those of its affinity mask, fewer when its control
// group's CPU quota allows less (a container or a systemd unit given two CPUs' worth of time
// on a larger machine runs best with two threads, not one per core of the machine).
#pragma once

#include <string>
#include <string_view>

namespace tidro {

// The CPUs a quota allows: quota / period rounded up; 0 for no quota (cgroup v2's "max" or
// v1's -1) or a value that cannot be read.
unsigned CpusOfQuota(long long Quota, long long Period);

// The tightest CPU quota of the process's control group and its parents, read below
// `cgroupRoot` (/sys/fs/cgroup) for the groups that `procSelfCgroup` (the text of
// /proc/self/cgroup) names, in cgroup v2 (cpu.max) and v1 (cpu.cfs_quota_us,
// cpu.cfs_period_us) form. 0: no quota.
unsigned CgroupCpuLimit(const std::string& CgroupRoot, std::string_view ProcSelfCgroup);

// The CPUs the calling thread may use: its affinity mask, bounded by the control group's
// quota; at least 1.
unsigned UsableCpus();

}  // namespace tidro

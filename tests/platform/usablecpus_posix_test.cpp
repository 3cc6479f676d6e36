#include "platform/posix/usablecpus.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

#include "platform/platform.h"
#include "support/envguard.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TSandbox;

TEST(CgroupCpuLimit, TheTightestQuotaOfTheGroupAndItsParents) {
  TSandbox box;
  // cgroup v2: a slice with two CPUs' worth of time, a service below it with 1.5.
  box.WriteFile("v2/cpu.max", "max 100000\n");
  box.WriteFile("v2/work.slice/cpu.max", "200000 100000\n");
  box.WriteFile("v2/work.slice/run.service/cpu.max", "150000 100000\n");
  box.WriteFile("v2/free.slice/cpu.max", "max 100000\n");
  // cgroup v1, as a container sees it: its own group at the mount itself.
  box.WriteFile("v1/cpu,cpuacct/cpu.cfs_quota_us", "300000\n");
  box.WriteFile("v1/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
  box.WriteFile("v1none/cpu/cpu.cfs_quota_us", "-1\n");
  box.WriteFile("v1none/cpu/cpu.cfs_period_us", "100000\n");
  struct TCase {
    const char* Root;
    const char* SelfCgroup;
    unsigned Limit;
  };
  const TCase cases[] = {
      {"v2", "0::/work.slice/run.service\n", 2},
      {"v2", "0::/work.slice\n", 2},
      {"v2", "0::/free.slice\n", 0},
      {"v2", "0::/missing.slice\n", 0},
      {"v1", "4:cpu,cpuacct:/docker/abc\n1:name=systemd:/\n", 3},
      {"v1none", "3:cpu:/\n0::/\n", 0},
      {"v2", "", 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(CgroupCpuLimit(box.Path(c.Root), c.SelfCgroup), c.Limit)
        << c.Root << " " << c.SelfCgroup;
  }
  EXPECT_EQ(CpusOfQuota(50000, 100000), 1u);
  EXPECT_EQ(CpusOfQuota(-1, 100000), 0u);
}

// A thread pinned to one CPU walks with one thread, unless the setting asks for more.
TEST(WalkThreads, FollowTheAffinityMaskAndTheSetting) {
  auto platform = CreatePosixPlatform({{'C', "/nonexistent"}});
  unsigned pinned = 0, set = 0;
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return;
    {
      test::TEnvGuard env;
      env.Unset("TIDRO_THREADS");
      pinned = platform->WalkThreads();
    }
    test::TEnvGuard env;
    env.Set("TIDRO_THREADS", "5");
    set = platform->WalkThreads();
  }).join();
  EXPECT_EQ(pinned, 1u);
  EXPECT_EQ(set, 5u);
}

}  // namespace
}  // namespace tidro

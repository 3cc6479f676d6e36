// A removal refuses a file that any process holds at the moment it would act: opened after
// the run began, mapped into memory and closed, held by another user's process that the
// remover cannot look at, or opened while the removal acts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/fileops.h"
#include "support/localusers.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TSandbox;

// The three ways a clean-up run removes a file; each gives its result code.
const std::vector<std::pair<const char*, std::function<int(IPlatform&, const std::string&)>>>
    kMethods = {
        {"delete", [](IPlatform& p, const std::string& path) { return p.DeleteFile(path); }},
        {"hold",
         [](IPlatform& p, const std::string& path) {
           p.ForceDirectories("C:\\held");
           return p.MoveFile(path, "C:\\held\\" + path.substr(3), {}, true);
         }},
        {"trash",
         [](IPlatform& p, const std::string& path) {
           return p.TrashFiles({{path, {}}}).at(0);
         }},
};

class InUse : public ::testing::Test {
 protected:
  InUse() {
    Box.MakeDir("c");
    P = CreatePosixPlatform({{'C', Box.Path("c")}});
  }
  TSandbox Box;
  std::unique_ptr<IPlatform> P;
};

TEST_F(InUse, AFileOpenedOrMappedAfterTheRunBeganStays) {
  for (const auto& [method, remove] : kMethods) {
    for (const bool mapped : {false, true}) {
      SCOPED_TRACE(std::string(method) + (mapped ? ", mapped and closed" : ", open"));
      const std::string host = Box.WriteFile("c/x.tmp", "in use");
      P->BeginRemovals();
      const int fd = open(host.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      void* map = mapped ? mmap(nullptr, 6, PROT_READ, MAP_SHARED, fd, 0) : nullptr;
      ASSERT_NE(map, MAP_FAILED);
      if (mapped) close(fd);
      EXPECT_EQ(remove(*P, "C:\\x.tmp"), kErrFileInUse);
      EXPECT_EQ(Box.ReadFile("c/x.tmp"), "in use");
      if (mapped)
        munmap(map, 6);
      else
        close(fd);
      // Let go, it goes.
      EXPECT_EQ(remove(*P, "C:\\x.tmp"), 0);
      EXPECT_FALSE(Box.Exists("c/x.tmp"));
      P->EndRemovals();
    }
  }
}

// What a removal run as `user` gave, as RunAsUser reports it.
enum : int { kTaken = 0, kStayedInUse = 1, kOther = 2 };

TEST_F(InUse, AFileAnotherUsersProcessHoldsStays) {
  TIDRO_REQUIRE_LOCAL_USERS();
  // Alice's file, which Bob may read, in a folder of hers.
  chmod(Box.Root().c_str(), 0755);
  test::ChownTo(Box.Path("c"), alice);
  for (const auto& method : {kMethods[0], kMethods[1]}) {
    SCOPED_TRACE(method.first);
    const std::string host = Box.WriteFile("c/x.tmp", "bob reads it");
    test::ChownTo(host, alice);
    // Bob's process holds it open until the test lets go; Alice may not look into it.
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    test::RunAsUser(bob, [&] {
      if (fork() == 0) {
        close(hold[1]);
        const int fd = open(host.c_str(), O_RDONLY);
        char c = fd >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(hold[0], &c, 1);
        _exit(0);
      }
      return 0;
    });
    close(ready[1]);
    close(hold[0]);
    char opened = 0;
    ASSERT_EQ(read(ready[0], &opened, 1), 1);
    close(ready[0]);
    ASSERT_EQ(opened, 'y');
    const std::string drive = Box.Path("c");
    const int result = test::RunAsUser(alice, [&] {
      auto platform = CreatePosixPlatform({{'C', drive}});
      platform->BeginRemovals();
      const int error = method.second(*platform, "C:\\x.tmp");
      platform->EndRemovals();
      return error == 0 ? kTaken : error == kErrFileInUse ? kStayedInUse : kOther;
    });
    close(hold[1]);
    EXPECT_EQ(result, kStayedInUse);
    EXPECT_EQ(Box.ReadFile("c/x.tmp"), "bob reads it");
    unlink(host.c_str());
  }
}

TEST_F(InUse, AFileOpenedWhileTheRemovalActsIsRefused) {
  Box.WriteFile("c/x.tmp", "claimed");
  const int dir = open(Box.Path("c").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  {
    TActGuard guard;
    guard.RefuseInUse = true;
    std::string claimed;
    ASSERT_EQ(ClaimEntryAt(dir, "x.tmp", guard, claimed), 0);
    EXPECT_EQ(LeaseHolds(guard), 0);
    // Another open of the file breaks the claim's lease (without waiting here for it).
    const int fd = open(Box.Path("c/" + claimed).c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_LT(fd, 0);
    EXPECT_EQ(LeaseHolds(guard), kErrFileInUse);
    ReleaseEntryAt(dir, claimed, "x.tmp", guard);
  }
  close(dir);
  EXPECT_EQ(Box.ReadFile("c/x.tmp"), "claimed");
}

TEST_F(InUse, AFreeFileMovesAcrossFileSystemsUnderItsLease) {
  test::TTmpfsDrive other(Box.Path("d"), 0755);
  if (!other.Ok()) GTEST_SKIP() << "needs root to mount a tmpfs: " << other.Why();
  P = CreatePosixPlatform({{'C', Box.Path("c")}, {'D', other.Path()}});
  Box.WriteFile("c/x.tmp", "moved");
  P->BeginRemovals();
  // The copy reads through the lease: an open of its own would break it and wait.
  EXPECT_EQ(P->MoveFile("C:\\x.tmp", "D:\\x.tmp"), 0);
  P->EndRemovals();
  EXPECT_FALSE(Box.Exists("c/x.tmp"));
  EXPECT_EQ(Box.ReadFile("d/x.tmp"), "moved");
}

// The lease of each deleted file is closed beside the next deletes; none is left open once
// the removals end, so the space of every deleted file is free then.
int OpenDescriptorsBelow(const std::string& folder) {
  int count = 0;
  for (int fd = 0; fd < 4096; ++fd) {
    char target[4096];
    const ssize_t n =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, size_t(n)).rfind(folder + "/", 0) == 0) ++count;
  }
  return count;
}

TEST_F(InUse, NoDeletedFileStaysOpenOnceTheRemovalsEnd) {
  // More files than the closer takes in one batch, and not a whole number of batches.
  for (const int files : {1, 45}) {
    SCOPED_TRACE(std::to_string(files) + " files");
    P->BeginRemovals();
    for (int i = 0; i < files; ++i) {
      const std::string name = "f" + std::to_string(i) + ".tmp";
      Box.WriteFile("c/" + name, "junk");
      EXPECT_EQ(P->DeleteFile("C:\\" + name), 0);
      EXPECT_FALSE(Box.Exists("c/" + name));
    }
    P->EndRemovals();
    EXPECT_EQ(OpenDescriptorsBelow(Box.Path("c")), 0);
  }
}

}  // namespace
}  // namespace tidro

// Real local accounts for the tests of a shared machine: a second user who plants links,
// pre-makes folders and swaps them while the user's run goes on, and a user whose run root
// makes with her environment. Only root can make the accounts and change to them (CI runs as
// root); anyone else gets a reason to skip with. Linux only.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace tidro::test {

struct TLocalUser {
  std::string Name;
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::string Home;
};

// The accounts "tidroalice" (0) and "tidrobob" (1), made once with useradd and kept for the
// next runs. Null when this process is not root or cannot make them; `why` says why.
const TLocalUser* LocalUser(int which, std::string* why = nullptr);

// Runs `fn` in a forked child with the user's uid and gid and no supplementary groups.
// Returns what fn returns, 128 + the signal when the child died. No gtest assertion may be
// used inside fn: it reports through its result.
int RunAsUser(const TLocalUser& user, const std::function<int()>& fn);

// Gives an entry to the user (never following a link); throws when it cannot.
void ChownTo(const std::string& hostPath, const TLocalUser& user);

// A tmpfs mounted on `folder` (made when missing) with `mode` at its root: a world-writable,
// sticky shared drive by default. Unmounted, and the folder removed, when the object goes.
class TTmpfsDrive {
 public:
  explicit TTmpfsDrive(const std::string& folder, mode_t mode = 01777);
  ~TTmpfsDrive();
  TTmpfsDrive(const TTmpfsDrive&) = delete;
  TTmpfsDrive& operator=(const TTmpfsDrive&) = delete;

  bool Ok() const { return Why_.empty(); }
  const std::string& Why() const { return Why_; }
  const std::string& Path() const { return Path_; }

 private:
  std::string Path_;
  std::string Why_;
  bool Mounted_ = false;
};

// A small ext4 file system of its own (an image file on a loop device) mounted on `folder`
// with `mode` at its root: a second disk, whose top folder holds trash folders as a real
// shared or removable disk does. Unmounted, and the folder and image removed, when it goes.
class TExt4Drive {
 public:
  explicit TExt4Drive(const std::string& folder, mode_t mode = 01777);
  ~TExt4Drive();
  TExt4Drive(const TExt4Drive&) = delete;
  TExt4Drive& operator=(const TExt4Drive&) = delete;

  bool Ok() const { return Why_.empty(); }
  const std::string& Why() const { return Why_; }
  const std::string& Path() const { return Path_; }

 private:
  std::string Path_;
  std::string Image_;
  std::string Why_;
  bool Mounted_ = false;
};

}  // namespace tidro::test

// Skips the test with the reason unless both accounts can be had; then `alice` and `bob`
// name them in the test body.
#define TIDRO_REQUIRE_LOCAL_USERS()                                              \
  std::string tidroLocalUsersWhy_;                                               \
  const ::tidro::test::TLocalUser* tidroAlice_ =                                 \
      ::tidro::test::LocalUser(0, &tidroLocalUsersWhy_);                         \
  const ::tidro::test::TLocalUser* tidroBob_ =                                   \
      tidroAlice_ ? ::tidro::test::LocalUser(1, &tidroLocalUsersWhy_) : nullptr; \
  if (!tidroAlice_ || !tidroBob_)                                                \
    GTEST_SKIP() << "needs two real local users: " << tidroLocalUsersWhy_;       \
  const ::tidro::test::TLocalUser& alice = *tidroAlice_;                         \
  const ::tidro::test::TLocalUser& bob = *tidroBob_;                             \
  (void)alice, (void)bob

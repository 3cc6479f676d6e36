/*
 * Picks one of the three permission classes by comparing the entry's owner and group with the
 * process's effective ids, then tests the wanted bits in that class alone.
 */
#include "platform/posix/accessbits.h"

#include <unistd.h>

#include <vector>

namespace tidro {

namespace {

bool InGroup(gid_t Gid) {
  // Checked first because getgroups need not list the effective group.
  if (Gid == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == Gid) return true;
  return false;
}

}  // namespace

bool ModeGrantsThisUser(const struct stat& St, mode_t OwnerBits) {
  // S_IWUSR is 0200, so others are tested for 0002 and the group for 0020.
  mode_t needed = OwnerBits >> 6;  // others
  if (St.st_uid == geteuid())
    needed = OwnerBits;
  else if (InGroup(St.st_gid))
    needed = OwnerBits >> 3;
  return (St.st_mode & needed) == needed;
}

}  // namespace tidro

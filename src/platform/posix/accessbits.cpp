#include "platform/posix/accessbits.h"

#include <unistd.h>

#include <vector>

namespace tidro {

namespace {

bool InGroup(gid_t gid) {
  if (gid == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == gid) return true;
  return false;
}

}  // namespace

bool ModeGrantsThisUser(const struct stat& st, mode_t ownerBits) {
  mode_t needed = ownerBits >> 6;  // others
  if (st.st_uid == geteuid())
    needed = ownerBits;
  else if (InGroup(st.st_gid))
    needed = ownerBits >> 3;
  return (st.st_mode & needed) == needed;
}

}  // namespace tidro

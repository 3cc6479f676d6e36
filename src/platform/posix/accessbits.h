// Whether the permission bits of an entry grant this user an access, read by the class
// (owner, group, others) that applies to the user, as the kernel does for everyone but the
// superuser.
#pragma once

#include <sys/stat.h>

namespace tidro {

// `OwnerBits` names the access in the owner's bits (S_IWUSR | S_IXUSR, say); the bits of the
// class that applies to the effective user must grant all of it. The superuser is judged
// like anyone else, so that an entry made read-only stays unwritten by it too.
bool ModeGrantsThisUser(const struct stat& St, mode_t OwnerBits);

}  // namespace tidro

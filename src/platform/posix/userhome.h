// The running user's own folders: her home and the XDG data, configuration, state and cache
// folders and her runtime folder, taken from the environment only as far as they belong to
// the user the process runs as. A HOME or XDG folder of another user (root started with
// `sudo -E`, or `su` without `-`) is ignored, with a note on standard error, and that user's
// own folders are used instead.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace tidro {

struct TUserFolders {
  std::string Home;        // "" when none is known
  std::string DataHome;    // XDG_DATA_HOME, else Home/.local/share
  std::string ConfigHome;  // XDG_CONFIG_HOME, else Home/.config
  std::string CacheHome;   // XDG_CACHE_HOME, else Home/.cache
  std::string StateHome;   // XDG_STATE_HOME, else Home/.local/state
  // XDG_RUNTIME_DIR when it is an existing folder of the user's own that nobody else may
  // enter (mode 0700); "" otherwise: there is no folder below the home to stand in for it.
  std::string RuntimeDir;
};

// What ChooseUserFolders asks of an existing folder (a link followed).
struct TFolderFacts {
  uid_t Owner = 0;
  mode_t Mode = 0;  // with its file type bits
};

// The environment's folders as far as they are `Uid`'s: an absolute path whose folder (a
// link followed) is `Uid`'s; a folder not made yet counts when the nearest folder above it
// that exists is `Uid`'s or root's. `AccountHome` (the password database's home of `Uid`)
// stands in for a HOME that does not count; an XDG folder that does not count falls back to
// its place below the home. XDG_RUNTIME_DIR counts only as a folder that exists, is `Uid`'s
// and has the mode 0700. `FactsOf` gives the owner and mode of an existing entry (nullopt:
// none there). `Notes` receives one line per variable ignored because of its owner or mode.
TUserFolders ChooseUserFolders(
    const std::function<std::optional<std::string>(const char*)>& Env, uid_t Uid,
    const std::string& AccountHome,
    const std::function<std::optional<TFolderFacts>(const std::string&)>& FactsOf,
    std::string* Notes);

// This process's folders (its effective uid, its home from the password database), worked
// out again when the environment changes; the notes go to standard error each time they are
// worked out (once in a process that leaves its environment alone).
TUserFolders UserFolders();

}  // namespace tidro

#include "platform/posix/userhome.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "util/textutil.h"

namespace tidro {

namespace {

// Whether the folder at `path` counts as `uid`'s (see ChooseUserFolders).
bool FolderIsOwn(const std::string& path, uid_t uid,
                 const std::function<std::optional<TFolderFacts>(const std::string&)>& factsOf) {
  if (path.empty() || path[0] != '/') return false;
  if (const auto facts = factsOf(path)) return facts->Owner == uid;
  std::string above = path;
  while (!above.empty()) {
    const size_t slash = above.rfind('/');
    above = slash == 0 ? (above == "/" ? "" : "/") : above.substr(0, slash);
    if (above.empty()) break;
    if (const auto facts = factsOf(above)) return facts->Owner == uid || facts->Owner == 0;
  }
  return false;
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

std::string UserNameOf(uid_t uid) {
  if (const passwd* pw = getpwuid(uid); pw && pw->pw_name) return pw->pw_name;
  return "uid " + std::to_string(uid);
}

}  // namespace

TUserFolders ChooseUserFolders(
    const std::function<std::optional<std::string>(const char*)>& env, uid_t uid,
    const std::string& accountHome,
    const std::function<std::optional<TFolderFacts>(const std::string&)>& factsOf,
    std::string* notes) {
  auto note = [&](const char* name, const std::string& value) {
    if (!notes) return;
    std::string owner = "another user";
    if (const auto o = factsOf(value)) owner = UserNameOf(o->Owner);
    *notes += std::string(name) + "=" + EscapeName(value) + " is not the folder of " +
              UserNameOf(uid) + " (it is " + owner + "'s): it is ignored\n";
  };
  TUserFolders out;
  const auto home = env("HOME");
  if (home && !home->empty() && FolderIsOwn(*home, uid, factsOf)) {
    out.Home = *home;
  } else {
    if (home && !home->empty() && (*home)[0] == '/') note("HOME", *home);
    out.Home = accountHome;
  }
  const std::string base = out.Home == "/" ? "" : out.Home;
  auto pick = [&](const char* name, const char* below) {
    const auto value = env(name);
    // A relative XDG folder is invalid and ignored without a note.
    if (value && !value->empty() && (*value)[0] == '/') {
      if (FolderIsOwn(*value, uid, factsOf)) return *value;
      note(name, *value);
    }
    return out.Home.empty() ? std::string() : base + below;
  };
  out.DataHome = pick("XDG_DATA_HOME", "/.local/share");
  out.ConfigHome = pick("XDG_CONFIG_HOME", "/.config");
  out.CacheHome = pick("XDG_CACHE_HOME", "/.cache");
  out.StateHome = pick("XDG_STATE_HOME", "/.local/state");
  // The runtime folder is made by the login, never by the program: one that is missing, not
  // a folder or open to others is passed over (the caller keeps its files elsewhere).
  if (const auto run = env("XDG_RUNTIME_DIR"); run && !run->empty() && (*run)[0] == '/') {
    if (const auto facts = factsOf(*run); facts && S_ISDIR(facts->Mode)) {
      if (facts->Owner != uid)
        note("XDG_RUNTIME_DIR", *run);
      else if ((facts->Mode & 07777) == 0700)
        out.RuntimeDir = *run;
      else if (notes)
        *notes += "XDG_RUNTIME_DIR=" + EscapeName(*run) + " is open to other users (mode " +
                  ModeText(facts->Mode) + ", not 0700): it is ignored\n";
    }
  }
  return out;
}

TUserFolders UserFolders() {
  // Worked out again only when the environment or the identity changed since the last time.
  static std::mutex mutex;
  static std::string lastKey;
  static TUserFolders last;
  const uid_t uid = geteuid();
  std::string key = std::to_string(uid);
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                           "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    const char* v = std::getenv(name);
    key += v ? "\1" + std::string(v) : std::string("\2");
  }
  std::lock_guard<std::mutex> lock(mutex);
  if (key == lastKey) return last;
  std::string accountHome;
  if (const passwd* pw = getpwuid(uid); pw && pw->pw_dir) accountHome = pw->pw_dir;
  std::string notes;
  last = ChooseUserFolders(
      [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
      },
      uid, accountHome,
      [](const std::string& path) -> std::optional<TFolderFacts> {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return std::nullopt;
        return TFolderFacts{st.st_uid, st.st_mode};
      },
      &notes);
  lastKey = std::move(key);
  // One note per variable ignored; the folders of this user are used instead.
  size_t start = 0;
  while (start < notes.size()) {
    const size_t end = notes.find('\n', start);
    std::cerr << program_invocation_short_name << ": " << notes.substr(start, end - start)
              << "; the folders of " << UserNameOf(uid) << " are used\n";
    start = end + 1;
  }
  return last;
}

}  // namespace tidro

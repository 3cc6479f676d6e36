/*
 * Decides which home, XDG and runtime folders the process may use, by comparing the owner of each
 * folder the environment names with the effective uid. UserFolders supplies the real environment,
 * password entry and stat results to ChooseUserFolders, which sees variables and folders only
 * through its callbacks, then prints the collected notes and caches the answer under a mutex. Home
 * is settled first because the XDG fallbacks are built below it.
 */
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

// Whether the folder at `Path` counts as `Uid`'s (see ChooseUserFolders).
bool FolderIsOwn(const std::string& Path, uid_t Uid,
                 const std::function<std::optional<TFolderFacts>(const std::string&)>& FactsOf) {
  if (Path.empty() || Path[0] != '/') return false;
  if (const auto facts = FactsOf(Path)) return facts->Owner == Uid;
  std::string above = Path;
  while (!above.empty()) {
    const size_t slash = above.rfind('/');
    // "/a/b" climbs to "/a", then "/", then "", which ends the loop; the root needs its own case
    // because the substring before a slash at 0 would be empty.
    above = slash == 0 ? (above == "/" ? "" : "/") : above.substr(0, slash);
    if (above.empty()) break;
    if (const auto facts = FactsOf(above)) return facts->Owner == Uid || facts->Owner == 0;
  }
  return false;
}

std::string ModeText(mode_t Mode) {
  char text[8];
  // The mask drops the file type bits, so 040755 prints as "0755" and the four digits fit the
  // buffer.
  std::snprintf(text, sizeof text, "%04o", unsigned(Mode & 07777));
  return text;
}

std::string UserNameOf(uid_t Uid) {
  // getpwuid returns storage that a later call may overwrite, so the name is copied out at once.
  if (const passwd* pw = getpwuid(Uid); pw && pw->pw_name) return pw->pw_name;
  return "uid " + std::to_string(Uid);
}

}  // namespace

TUserFolders ChooseUserFolders(
    const std::function<std::optional<std::string>(const char*)>& Env, uid_t Uid,
    const std::string& AccountHome,
    const std::function<std::optional<TFolderFacts>(const std::string&)>& FactsOf,
    std::string* Notes) {
  auto note = [&](const char* Name, const std::string& Value) {
    if (!Notes) return;
    // Stays when the folder does not exist and was refused for the owner of a folder above it.
    std::string owner = "another user";
    if (const auto o = FactsOf(Value)) owner = UserNameOf(o->Owner);
    *Notes += std::string(Name) + "=" + EscapeName(Value) + " is not the folder of " +
              UserNameOf(Uid) + " (it is " + owner + "'s): it is ignored\n";
  };
  TUserFolders out;
  const auto home = Env("HOME");
  if (home && !home->empty() && FolderIsOwn(*home, Uid, FactsOf)) {
    out.Home = *home;
  } else {
    // A relative HOME is passed over without a note.
    if (home && !home->empty() && (*home)[0] == '/') note("HOME", *home);
    out.Home = AccountHome;
  }
  // Keeps a home of "/" from giving "//.config".
  const std::string base = out.Home == "/" ? "" : out.Home;
  auto pick = [&](const char* Name, const char* Below) {
    const auto value = Env(Name);
    // A relative XDG folder is invalid and ignored without a note.
    if (value && !value->empty() && (*value)[0] == '/') {
      if (FolderIsOwn(*value, Uid, FactsOf)) return *value;
      note(Name, *value);
    }
    // Without a known home there is no fallback, and the caller gets "" instead of a path below
    // the root.
    return out.Home.empty() ? std::string() : base + Below;
  };
  out.DataHome = pick("XDG_DATA_HOME", "/.local/share");
  out.ConfigHome = pick("XDG_CONFIG_HOME", "/.config");
  out.CacheHome = pick("XDG_CACHE_HOME", "/.cache");
  out.StateHome = pick("XDG_STATE_HOME", "/.local/state");
  // The runtime folder is made by the login, never by the program: one that is missing, not
  // a folder or open to others is passed over (the caller keeps its files elsewhere).
  if (const auto run = Env("XDG_RUNTIME_DIR"); run && !run->empty() && (*run)[0] == '/') {
    if (const auto facts = FactsOf(*run); facts && S_ISDIR(facts->Mode)) {
      if (facts->Owner != Uid)
        note("XDG_RUNTIME_DIR", *run);
      else if ((facts->Mode & 07777) == 0700)
        out.RuntimeDir = *run;
      else if (Notes)
        *Notes += "XDG_RUNTIME_DIR=" + EscapeName(*run) + " is open to other users (mode " +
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
    // The prefixes tell an unset variable from an empty one. The key begins with the uid's digits,
    // so it never equals the empty lastKey of the first call.
    key += v ? "\1" + std::string(v) : std::string("\2");
  }
  std::lock_guard<std::mutex> lock(mutex);
  if (key == lastKey) return last;
  std::string accountHome;
  // Copied before ChooseUserFolders runs, as its notes call getpwuid again.
  if (const passwd* pw = getpwuid(uid); pw && pw->pw_dir) accountHome = pw->pw_dir;
  std::string notes;
  last = ChooseUserFolders(
      [](const char* Name) -> std::optional<std::string> {
        const char* v = std::getenv(Name);
        return v ? std::optional<std::string>(v) : std::nullopt;
      },
      uid, accountHome,
      [](const std::string& Path) -> std::optional<TFolderFacts> {
        struct stat st;
        if (stat(Path.c_str(), &st) != 0) return std::nullopt;
        return TFolderFacts{st.st_uid, st.st_mode};
      },
      &notes);
  // Set only after last is filled, so an exception on the way leaves the old key in place and the
  // next call works the folders out again.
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

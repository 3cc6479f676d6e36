/*
 * Gives a test a folder of its own under the system's temporary directory and small helpers to
 * fill and inspect it. The constructor settles Root_, the path helpers build on it, and the
 * destructor makes the tree deletable before removing it. The free functions at the end take host
 * paths and work without a sandbox.
 */
#include "support/sandbox.h"

#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace tidro::test {

TSandbox::TSandbox() {
  // A new folder of a random name (the way mkdtemp makes one, on every system).
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937_64 random(seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "tidro-test-";
    // sizeof counts the terminating zero, so 1 is taken off: 37 - 1 leaves the indexes 0 to 35.
    for (int i = 0; i < 6; ++i)
      name += kLetters[random() % (sizeof kLetters - 1)];
    std::error_code ec;
    // Returns false without throwing when the name is already taken, and the next attempt draws
    // another one.
    if (fs::create_directory(base / name, ec)) {
      fs::permissions(base / name, fs::perms::owner_all, fs::perm_options::replace, ec);
      Root_ = (base / name).string();
      return;
    }
  }
  throw std::runtime_error("cannot create a sandbox folder");
}

TSandbox::~TSandbox() {
  // The error_code overloads report failures without a filesystem_error, which must not leave a
  // destructor; removal is best effort.
  std::error_code ec;
  // Tests may leave folders without write or execute permission behind, and on Windows
  // read-only files, which it does not delete.
  for (auto it = fs::recursive_directory_iterator(
           Root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Changing permissions follows a link and would reach its target, perhaps outside the sandbox.
    if (it->is_symlink(ec)) continue;
    // This has to happen before the iterator advances, because advancing is what opens the folder
    // and steps into it.
    if (it->is_directory(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
#ifdef _WIN32
    else
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
#endif
  }
  // The iterator yields the entries below Root_, not Root_ itself.
  fs::permissions(Root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(Root_, ec);
}

std::string TSandbox::Path(const std::string& relative) const {
  return Root_ + "/" + relative;
}

std::string TSandbox::WriteFile(const std::string& relative, const std::string& content) const {
  const std::string p = Path(relative);
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + p);
  return p;
}

std::string TSandbox::MakeDir(const std::string& relative) const {
  const std::string p = Path(relative);
  fs::create_directories(p);
  return p;
}

// A file that cannot be opened reads as "", the same as an empty one; Exists() tells the two apart
// when the file is missing.
std::string TSandbox::ReadFile(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TSandbox::Exists(const std::string& relative) const {
  std::error_code ec;
  // Looks at the entry itself, so a link whose target is missing still counts as existing.
  return fs::exists(fs::symlink_status(Path(relative), ec));
}

void SetFileTimes(const std::string& hostPath, int64_t unixSeconds) {
  struct utimbuf times {};
  times.actime = time_t(unixSeconds);
  times.modtime = time_t(unixSeconds);
  if (utime(hostPath.c_str(), &times) != 0)
    throw std::runtime_error("cannot set the times of " + hostPath);
}

void MakeReadOnly(const std::string& hostPath) {
  fs::permissions(hostPath, fs::perms(0444), fs::perm_options::replace);
}

bool MakeLink(const std::string& target, const std::string& linkPath) {
#ifdef _WIN32
  (void)target, (void)linkPath;
  return false;
#else
  std::error_code ec;
  fs::create_symlink(target, linkPath, ec);
  if (ec) throw std::runtime_error("cannot make the link " + linkPath);
  return true;
#endif
}

}  // namespace tidro::test

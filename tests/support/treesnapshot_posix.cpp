/*
 * Records, builds, probes and removes directory trees by stepping from one open folder to the next
 * with the *at calls, so no single call needs the full path. SnapshotAt and RemoveAt recurse over
 * the list that Names() returns and hold one folder descriptor open for each level they are in.
 * MakeDeepFile and DeepExists walk down in a loop instead and close the parent as soon as the
 * child is open.
 */
#include "support/treesnapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tidro::test {

namespace {

std::vector<std::string> Names(int dirFd) {
  std::vector<std::string> names;
  // Opening "." gives a descriptor with its own read position. closedir() closes it, while dirFd
  // stays open for the caller.
  const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return names;
  }
  // The list is complete before the caller acts on it, so RemoveAt can delete entries without
  // disturbing a running readdir.
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  closedir(dir);
  return names;
}

std::string ReadAt(int dirFd, const std::string& name) {
  const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // The error number becomes part of the recorded text, so an unreadable file still has an entry
  // that can be compared.
  if (fd < 0) return "<unreadable " + std::to_string(errno) + ">";
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0)
    out.append(buf, size_t(n));
  close(fd);
  return out;
}

void SnapshotAt(int dirFd, const std::string& prefix, TTreeSnapshot& out) {
  for (const std::string& name : Names(dirFd)) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string rel = prefix + name;
    // st_mode is written in decimal and includes the file type: a regular file of mode 0644
    // (0100644 in octal) reads "mode 33188".
    std::string desc = "mode " + std::to_string(st.st_mode) + " uid " + std::to_string(st.st_uid);
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = readlinkat(dirFd, name.c_str(), target, sizeof target);
      // readlinkat adds no terminating zero, so the length comes from its result; a failure gives
      // an empty target.
      desc += " link " + std::string(target, n > 0 ? size_t(n) : 0);
    } else if (S_ISREG(st.st_mode)) {
      // Size and time are recorded for regular files alone. A new entry therefore shows up as
      // itself and does not also mark its parent folder as changed.
      desc += " size " + std::to_string(st.st_size) + " mtime " +
              std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
      // Root reads any file; others read what they can.
      desc += " data " + ReadAt(dirFd, name);
    }
    // Stored before the folder is opened, so a folder that cannot be entered is still listed,
    // without its contents.
    out[rel] = desc;
    if (S_ISDIR(st.st_mode)) {
      const int sub = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      SnapshotAt(sub, rel + "/", out);
      close(sub);
    }
  }
}

void RemoveAt(int dirFd) {
  for (const std::string& name : Names(dirFd)) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // Reading, entering and emptying a folder need its owner permissions, so they are restored
      // before it is opened.
      fchmodat(dirFd, name.c_str(), 0700, 0);
      const int sub = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        RemoveAt(sub);
        close(sub);
      }
      unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(dirFd, name.c_str(), 0);
    }
  }
}

}  // namespace

TTreeSnapshot SnapshotTree(const std::string& folder) {
  TTreeSnapshot out;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + folder);
  SnapshotAt(fd, "", out);
  close(fd);
  return out;
}

std::string MakeDeepFile(const std::string& folder, const std::string& name, int levels,
                         const std::string& fileName, const std::string& content) {
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) throw std::runtime_error("cannot open " + folder);
  std::string rel;
  for (int i = 0; i < levels; ++i) {
    // A level that already exists is reused, so several deep files can share the same chain.
    if (mkdirat(dir, name.c_str(), 0755) != 0 && errno != EEXIST)
      throw std::runtime_error("cannot make a deep folder");
    const int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(dir);
    if (sub < 0) throw std::runtime_error("cannot open a deep folder");
    dir = sub;
    // With name "d", levels 3 and fileName "f" the result is "d/d/d/f".
    rel += name + "/";
  }
  const int fd = openat(dir, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  close(dir);
  if (fd < 0 || write(fd, content.data(), content.size()) != ssize_t(content.size()))
    throw std::runtime_error("cannot write a deep file");
  close(fd);
  return rel + fileName;
}

bool DeepExists(const std::string& folder, const std::string& relative) {
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t pos = 0;
  while (dir >= 0) {
    const size_t slash = relative.find('/', pos);
    // For "a/b" the first round takes "a" and steps into it, the second finds no slash and takes
    // "b". Without a slash the length is huge and substr stops at the end of the string.
    const std::string name = relative.substr(pos, slash - pos);
    if (slash == std::string::npos) {
      struct stat st;
      const bool found = fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      close(dir);
      return found;
    }
    const int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(dir);
    // A missing, unreadable or linked folder on the way leaves -1 here, which ends the loop with
    // false.
    dir = sub;
    pos = slash + 1;
  }
  return false;
}

void RemoveTree(const std::string& folder) {
  chmod(folder.c_str(), 0700);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // O_DIRECTORY and O_NOFOLLOW refuse a plain file or a link, which is then removed as a single
  // entry.
  if (fd < 0) {
    unlink(folder.c_str());
    return;
  }
  RemoveAt(fd);
  close(fd);
  rmdir(folder.c_str());
}

}  // namespace tidro::test

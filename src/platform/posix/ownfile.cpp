#include "platform/posix/ownfile.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "util/textutil.h"

namespace tidro {

namespace {

std::string FolderOf(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : Path.substr(0, slash);
}

std::string NameOf(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::string Join(const std::string& Folder, const std::string& Name) {
  return Folder == "/" ? "/" + Name : Folder + "/" + Name;
}

std::string UserName(uid_t Uid) {
  std::vector<char> buf(16384);
  passwd pw{}, *found = nullptr;
  if (getpwuid_r(Uid, &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_name)
    return pw.pw_name;
  return "uid " + std::to_string(Uid);
}

std::string ModeText(mode_t Mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(Mode & 07777));
  return text;
}

bool PrivateGroup(gid_t Gid) {
  return GroupIsPrivateTo(Gid, geteuid());
}

}  // namespace

TOwnFileProblem JudgeOwnFile(const struct stat& Folder, const struct stat* File, uid_t Uid,
                             const std::function<bool(gid_t)>& GroupIsPrivate) {
  auto trusted = [Uid](uid_t Owner) { return Owner == Uid || Owner == 0; };
  auto othersWrite = [&](const struct stat& St) {
    if (St.st_mode & S_IWOTH) return true;
    return (St.st_mode & S_IWGRP) != 0 && !(GroupIsPrivate && GroupIsPrivate(St.st_gid));
  };
  if (!trusted(Folder.st_uid)) return {true, Folder.st_uid, Folder.st_mode, "it is another user's"};
  // In a sticky folder only a file's owner (and the folder's) may rename or remove it.
  if (othersWrite(Folder) && !(Folder.st_mode & S_ISVTX))
    return {true, Folder.st_uid, Folder.st_mode, "others may write in it, and it is not sticky"};
  if (!File) return {};
  if (!trusted(File->st_uid)) return {false, File->st_uid, File->st_mode, "it is another user's"};
  // A device of root's (/dev/null) passes on nothing another user wrote into it.
  if (S_ISCHR(File->st_mode) && File->st_uid == 0) return {};
  if (othersWrite(*File)) return {false, File->st_uid, File->st_mode, "others may write it"};
  return {};
}

bool GroupIsPrivateTo(gid_t Gid, uid_t Uid) {
  std::vector<char> pbuf(16384), gbuf(65536);
  passwd pw{}, *pwFound = nullptr;
  group gr{}, *grFound = nullptr;
  if (getpwuid_r(Uid, &pw, pbuf.data(), pbuf.size(), &pwFound) != 0 || !pwFound) return false;
  if (getgrgid_r(Gid, &gr, gbuf.data(), gbuf.size(), &grFound) != 0 || !grFound) return false;
  if (pw.pw_gid != Gid || std::string(gr.gr_name) != pw.pw_name) return false;
  for (char** member = gr.gr_mem; member && *member; ++member)
    if (std::string(*member) != pw.pw_name) return false;
  return true;
}

void ThrowUnsafeFile(const std::string& Path, const TOwnFileProblem& Problem,
                     const std::string& FolderPath) {
  const std::string what = Problem.InFolder ? FolderPath : Path;
  const std::string owner = UserName(Problem.Owner);
  std::string text = "Bad owner or permissions on \"" + EscapeName(what) + "\" (owner " +
                     EscapeName(owner) + ", mode " + ModeText(Problem.Mode) + ")";
  if (Problem.InFolder) text += ", the folder of \"" + EscapeName(Path) + "\"";
  text += ": " + Problem.Reason +
          ". The program uses its own files only where no other user can replace them: a "
          "file and its folder must be " +
          (geteuid() == 0 ? std::string("root's")
                          : "yours (" + EscapeName(UserName(geteuid())) + ") or root's") +
          ", and nobody else may write them (others may write the folder only when it is "
          "sticky).";
  throw TUnsafeFileError(what, owner, text);
}

TFd OpenOwnFolder(const std::string& Folder, const std::string& ForFile) {
  TFd fd(open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  if (!fd) {
    // A folder of another user that this user may not even open is reported for what it
    // is (nothing was opened, so the entry's own data serve).
    const int err = errno;
    if ((err != EACCES && err != EPERM) || stat(Folder.c_str(), &st) != 0) {
      errno = err;
      return fd;
    }
  } else if (fstat(fd.Get(), &st) != 0) {
    return TFd();
  }
  const TOwnFileProblem problem = JudgeOwnFile(st, nullptr, geteuid(), PrivateGroup);
  if (!problem.Reason.empty()) {
    TOwnFileProblem shown = problem;
    shown.InFolder = !ForFile.empty();
    ThrowUnsafeFile(ForFile.empty() ? Folder : ForFile, shown, Folder);
  }
  if (!fd) errno = EACCES;
  return fd;
}

int ResolveOwnFile(const std::string& Path, TFd& Folder, std::string& FolderPath,
                   std::string& Name) {
  std::string current = Path;
  for (int hops = 0; hops < 40; ++hops) {
    FolderPath = FolderOf(current);
    Name = NameOf(current);
    if (Name.empty() || Name == "." || Name == "..") return EISDIR;
    Folder = OpenOwnFolder(FolderPath, current);
    if (!Folder) return errno;
    struct stat st;
    if (fstatat(Folder.Get(), Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    // A link is as good as the user who made it: one of another user's is never followed.
    if (st.st_uid != geteuid() && st.st_uid != 0)
      ThrowUnsafeFile(current, {false, st.st_uid, st.st_mode, "it is a link another user made"},
                      FolderPath);
    std::vector<char> buf(PATH_MAX);
    const ssize_t n = readlinkat(Folder.Get(), Name.c_str(), buf.data(), buf.size());
    if (n < 0) return errno;
    if (size_t(n) >= buf.size()) return ENAMETOOLONG;
    const std::string link(buf.data(), size_t(n));
    if (link.empty()) return ENOENT;
    current = link[0] == '/' ? link : Join(FolderPath, link);
  }
  return ELOOP;
}

int OpenOwnFile(const std::string& Path, int Flags, mode_t Mode) {
  TFd folder;
  std::string folderPath, name;
  if (int err = ResolveOwnFile(Path, folder, folderPath, name)) {
    errno = err;
    return -1;
  }
  // Neither a link nor a pipe put in the file's place since it was looked at is followed or
  // waited for; the file is emptied only once it is known to be the user's.
  const int fd = openat(folder.Get(), name.c_str(),
                        (Flags & ~O_TRUNC) | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, Mode);
  if (fd < 0) {
    // A file of another user that this user may not even open (his lock of mode 0600, say)
    // is reported for what it is; nothing was opened, so the entry's own data serve.
    const int err = errno;
    struct stat entry, dir;
    if ((err == EACCES || err == EPERM) &&
        fstatat(folder.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        fstat(folder.Get(), &dir) == 0) {
      const TOwnFileProblem problem = JudgeOwnFile(dir, &entry, geteuid(), PrivateGroup);
      if (!problem.Reason.empty()) ThrowUnsafeFile(Join(folderPath, name), problem, folderPath);
    }
    errno = err;
    return -1;
  }
  struct stat file, dir;
  int err = fstat(fd, &file) == 0 && fstat(folder.Get(), &dir) == 0 ? 0 : errno;
  if (!err) {
    const TOwnFileProblem problem = JudgeOwnFile(dir, &file, geteuid(), PrivateGroup);
    if (!problem.Reason.empty()) {
      close(fd);
      ThrowUnsafeFile(Join(folderPath, name), problem, folderPath);
    }
  }
  if (!err && (Flags & O_TRUNC) && S_ISREG(file.st_mode) && ftruncate(fd, 0) != 0) err = errno;
  if (!err && !(Flags & O_NONBLOCK)) {
    const int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err) {
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace tidro

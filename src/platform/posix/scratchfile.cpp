#include "platform/posix/scratchfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix/ownfile.h"
#include "platform/programlocation.h"

namespace tidro {

namespace {

class TScratchFile : public IScratchFile {
 public:
  explicit TScratchFile(int Fd) : Fd_(Fd) {}
  ~TScratchFile() override { close(Fd_); }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  int Append(std::string_view Bytes) override {
    if (Failed_) return Failed_;
    size_t done = 0;
    while (done < Bytes.size()) {
      const ssize_t n = pwrite(Fd_, Bytes.data() + done, Bytes.size() - done, off_t(Size_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // What follows the last whole append is unknown now: the file takes no more.
        Failed_ = n < 0 ? errno : ENOSPC;
        return Failed_;
      }
      done += size_t(n);
    }
    Size_ += Bytes.size();
    return 0;
  }

  int ReadAt(uint64_t Offset, size_t Size, std::string& Out) override {
    if (Offset + Size > Size_) return EINVAL;
    Out.resize(Size);
    size_t done = 0;
    while (done < Size) {
      const ssize_t n = pread(Fd_, Out.data() + done, Size - done, off_t(Offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return EIO;
      done += size_t(n);
    }
    return 0;
  }

 private:
  int Fd_;
  uint64_t Size_ = 0;
  int Failed_ = 0;
};

}  // namespace

std::unique_ptr<IScratchFile> CreateHostScratchFile(const std::string& HostFolder, int& Error) {
  Error = 0;
  CreateHostFolder(HostFolder);
  // Called on a search worker: a folder another user could replace is a plain failure here
  // (the run lock beside it has refused it with its reason already).
  TFd folder;
  try {
    folder = OpenOwnFolder(HostFolder);
  } catch (const TUnsafeFileError&) {
    Error = EACCES;
    return nullptr;
  }
  if (!folder) {
    Error = errno;
    return nullptr;
  }
  int fd = openat(folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a new name that nothing else holds, gone at once.
    std::string name = HostFolder + "/.tidro-scratch-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd >= 0) unlink(buffer.data());
  }
  if (fd < 0) {
    Error = errno;
    return nullptr;
  }
  fchmod(fd, 0600);
  return std::make_unique<TScratchFile>(fd);
}

}  // namespace tidro

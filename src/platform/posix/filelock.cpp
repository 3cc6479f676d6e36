#include "platform/posix/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/ownfile.h"
#include "platform/programlocation.h"

namespace tidro {

namespace {

class TFileLock : public IHeldLock {
 public:
  explicit TFileLock(int Fd) : Fd_(Fd) {}
  ~TFileLock() override { close(Fd_); }
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  int Fd_;
};

}  // namespace

std::unique_ptr<IHeldLock> TryLockFile(const std::string& HostPath, int& Error) {
  Error = 0;
  const size_t slash = HostPath.rfind('/');
  if (slash != std::string::npos && slash > 0) CreateHostFolder(HostPath.substr(0, slash));
  // A lock another user made, or one in a folder others may write, is refused: it would let
  // that user hold this user's runs.
  const int fd = OpenOwnFile(HostPath, O_RDWR | O_CREAT, 0600);
  if (fd < 0) {
    Error = errno;
    return nullptr;
  }
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    Error = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
    close(fd);
    return nullptr;
  }
  return std::make_unique<TFileLock>(fd);
}

}  // namespace tidro

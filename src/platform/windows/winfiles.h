// File operations of the Windows backend on host paths. Each acts on the entry itself,
// never on a link's target (reparse points are opened as themselves), and checks the entry
// through the same handle it then acts with, so the entry checked is the entry acted on.
// Results are errno values (see winerror.h), 0 = success.
#pragma once

#include "platform/windows/winapi.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tidro {

// An open handle, closed with the object.
class TWinHandle {
 public:
  TWinHandle() = default;
  explicit TWinHandle(HANDLE Handle) : Handle_(Handle) {}
  TWinHandle(TWinHandle&& Other) noexcept : Handle_(Other.Release()) {}
  TWinHandle& operator=(TWinHandle&& Other) noexcept;
  ~TWinHandle();
  explicit operator bool() const { return Handle_ != INVALID_HANDLE_VALUE && Handle_ != nullptr; }
  HANDLE Get() const { return Handle_; }
  HANDLE Release();

 private:
  HANDLE Handle_ = INVALID_HANDLE_VALUE;
};

// File times as 100-ns ticks since 1601.
uint64_t TicksOf(const FILETIME& Time);

// Opens the entry at `HostPath` itself with `Access`, sharing everything; `Error` receives
// the errno value when it fails (kErrFileInUse when a program holds it unshared).
TWinHandle OpenWinEntry(const std::string& HostPath, DWORD Access, int& Error);
// The identity and find record of an open entry (FileName and AlternateName left empty).
std::optional<TFindData> RecordOfHandle(HANDLE Handle);
std::optional<TFileIdentity> IdentityOfHost(const std::string& HostPath);

// The checks before a found file is removed: a file (EISDIR for a folder), with the
// expected identity when it is known (kErrFileChanged).
int CheckFoundFile(const TFindData& Record, const TFileIdentity& Expect);

// Deletes a file; a read-only file is refused (EACCES), as the system refuses it.
int DeleteWinFile(const std::string& HostPath, const TFileIdentity& Expect);
// Renames a file; never over an existing entry unless `ReplaceExisting` (then over a file only,
// in one step). Across volumes the system copies and deletes. The entry replaced must be
// named by the last `ExactNames` components of `To` (at least its own name) byte for byte,
// else kErrOtherCaseInTheWay: where a folder ignores case, "a.tmp" reaches A.TMP as well,
// another file, which the replace would destroy.
int MoveWinFile(const std::string& From, const std::string& To, const TFileIdentity& Expect,
                bool ReplaceExisting, size_t ExactNames = 1);
// Creates the folder and its missing parents.
int ForceWinDirectories(const std::string& HostPath);
// The whole record of one entry, short name included; nullopt when it is missing. Names
// that UTF-8 cannot write come back as nullopt as well.
std::optional<TFindData> FindWinEntry(const std::string& HostPath);

// One read of a folder through FindFirstFileW/FindNextFileW: every entry but "." and "..",
// with long and short names. nullptr when the folder cannot be read.
std::unique_ptr<IFolderListing> ListWinFolder(const std::string& HostPath);

}  // namespace tidro

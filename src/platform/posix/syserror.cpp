#include "platform/syserror.h"

#include <cstring>

#include "platform/platform.h"

namespace tidro {

std::string SysErrorText(int code) {
  // The two results that Linux has no errno value for, in the words Windows uses.
  if (code == kErrFileInUse)
    return "The process cannot access the file because it is being used by another process";
  if (code == kErrFileChanged) return "The file was replaced by another entry after it was found";
  if (code == kErrNoRecycleBin)
    return "The drive has no Recycle Bin: the file would be deleted permanently";
  if (code == kErrBinDeletesAtOnce)
    return "The drive's Recycle Bin deletes files immediately: the file would be deleted "
           "permanently";
  if (code == kErrFileLargerThanBin)
    return "The file is larger than the drive's Recycle Bin: it would be deleted permanently";
  if (code == kErrHoldingNotOwned)
    return "The holding folder or a folder in it belongs to another user or others can write it";
  if (code == kErrNotOwnFile) return "The file belongs to another user";
  if (code == kErrFileRewritten) return "The file was written to after it was found";
  if (code == kErrTrashUnsafe)
    return "The trash folder is a link, another user's folder or open to other users: the file "
           "stays where it is";
  if (code == kErrNameEndsInDotOrSpace)
    return "The name of the file or of a folder on its path ends in a period or a space, "
           "which the Recycle Bin cannot take";
  if (code == kErrOtherCaseInTheWay)
    return "Another file whose name differs only in case is there already; it is not replaced";
  char buf[256];
  // GNU strerror_r returns the text (possibly not in buf).
  std::string text = strerror_r(code, buf, sizeof buf);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '.' || text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  return text;
}

}  // namespace tidro

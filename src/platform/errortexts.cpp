/*
 * Turns the program's own error codes into fixed English sentences, one switch case per code. The
 * texts are string literals: they live as long as the program and must not be freed.
 */
#include "platform/syserror.h"

#include "platform/platform.h"

namespace tidro {

const char* ProgramErrorText(int Code) {
  switch (Code) {
    case kErrFileInUse:
      return "The process cannot access the file because it is being used by another process";
    case kErrFileChanged:
      return "The file was replaced by another entry after it was found";
    case kErrNoRecycleBin:
      return "The drive has no Recycle Bin: the file would be deleted permanently";
    case kErrBinDeletesAtOnce:
      return "The drive's Recycle Bin deletes files immediately: the file would be deleted "
             "permanently";
    case kErrFileLargerThanBin:
      return "The file is larger than the drive's Recycle Bin: it would be deleted permanently";
    case kErrHoldingNotOwned:
      return "The holding folder or a folder in it belongs to another user or others can write "
             "it";
    case kErrNotOwnFile:
      return "The file belongs to another user";
    case kErrFileRewritten:
      return "The file was written to after it was found";
    case kErrTrashUnsafe:
      return "The trash folder is a link, another user's folder or open to other users: the "
             "file stays where it is";
    case kErrNameEndsInDotOrSpace:
      return "The name of the file or of a folder on its path ends in a period or a space, "
             "which the Recycle Bin cannot take";
    case kErrOtherCaseInTheWay:
      return "Another file whose name differs only in case is there already; it is not "
             "replaced";
    default:
      // A code without a case here, such as an ordinary errno value, yields a null pointer and no
      // generic text. The caller has to test the result before making a string of it, and a newly
      // added code stays without a text until it gets its own case.
      return nullptr;
  }
}

}  // namespace tidro

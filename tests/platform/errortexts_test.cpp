/*
 * Pins the wording of the program's own error codes and the border between them and system errors.
 * ProgramErrorText knows only the program's codes and returns null otherwise, while SysErrorText
 * has words for both kinds. The first test compares the two functions with fixed texts and with
 * each other, the second covers codes left to the system.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "platform/syserror.h"

namespace tidro {
namespace {

// The results the program names itself read the same on every system; the file in use
// alone may take the system's own words where the system has them.
TEST(ErrorTexts, TheProgramsOwnResultsReadTheSameOnEverySystem) {
  const struct {
    int Code;
    const char* Text;
  } cases[] = {
      {kErrFileChanged, "The file was replaced by another entry after it was found"},
      {kErrNoRecycleBin, "The drive has no Recycle Bin: the file would be deleted permanently"},
      {kErrNotOwnFile, "The file belongs to another user"},
      {kErrFileRewritten, "The file was written to after it was found"},
      {kErrOtherCaseInTheWay,
       "Another file whose name differs only in case is there already; it is not replaced"},
      {kErrTrashUnsafe,
       "The trash folder is a link, another user's folder or open to other users: the file "
       "stays where it is"},
  };
  for (const auto& c : cases) {
    // Must stop on null, because building a std::string from a null pointer is undefined.
    ASSERT_NE(ProgramErrorText(c.Code), nullptr) << c.Code;
    EXPECT_EQ(std::string(ProgramErrorText(c.Code)), c.Text);
    EXPECT_EQ(SysErrorText(c.Code), c.Text);
  }
  for (const int code : {kErrNoRecycleBin, kErrBinDeletesAtOnce, kErrFileLargerThanBin,
                         kErrHoldingNotOwned, kErrNameEndsInDotOrSpace})
    EXPECT_EQ(SysErrorText(code), ProgramErrorText(code)) << code;
  EXPECT_FALSE(SysErrorText(kErrFileInUse).empty());
}

TEST(ErrorTexts, ASystemErrorIsTheSystemsToSay) {
  EXPECT_EQ(ProgramErrorText(0), nullptr);
  EXPECT_EQ(ProgramErrorText(ENOENT), nullptr);
  // Wrapping a system error with TrashFault does not turn it into one of the program's own.
  EXPECT_EQ(ProgramErrorText(TrashFault(ENOSPC)), nullptr);
  EXPECT_FALSE(SysErrorText(ENOENT).empty());
}

}  // namespace
}  // namespace tidro

// The real backend of the system the tests are built for (posix or Windows), on a sandbox
// drive: what holds for both, whatever the system calls underneath.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

class SystemBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    Box.MakeDir("c");
    P = CreateSystemPlatform({{'C', Box.Path("c")}});
  }
  test::TSandbox Box;
  std::unique_ptr<IPlatform> P;
};

TEST_F(SystemBackend, PathsOutsideTheDrivesAreNotFound) {
  Box.WriteFile("outside", "x");  // beside the drive's root, not in it
  EXPECT_EQ(P->DeleteFile("D:\\outside"), ENOENT);
  EXPECT_EQ(P->MoveFile("D:\\outside", "C:\\in"), ENOENT);
  EXPECT_EQ(P->MoveFile("C:\\..\\outside", "C:\\in"), ENOENT);  // ".." stops at the root
  EXPECT_EQ(P->SetFileAttributes("Q:\\x", faNormal), ENOENT);
  EXPECT_EQ(P->ForceDirectories("Q:\\x"), ENOENT);
  EXPECT_EQ(P->TrashFiles({{"Q:\\x", {}}}), std::vector<int>{ENOENT});
  EXPECT_FALSE(P->FileExists("Q:\\x"));
  EXPECT_TRUE(Box.Exists("outside"));
  EXPECT_EQ(P->ToDrivePath(Box.Path("outside")), std::nullopt);
}

TEST_F(SystemBackend, ProgramFilesReadWriteAndDelete) {
  const std::string log = Box.Path("run.LOG.TXT");
  {
    auto out = P->OpenOutFile(log, false);
    out->Write("one\n");
    out->Close();
  }
  {
    auto out = P->OpenOutFile(log, true);
    out->Write("two\n");
    out->Flush();
  }
  EXPECT_EQ(P->ReadHostFile(log), "one\ntwo\n");
  P->OpenOutFile(log, false)->Write("three\n");
  EXPECT_EQ(P->ReadHostFile(log), "three\n");
  EXPECT_TRUE(P->HostFileExists(log));
  EXPECT_EQ(P->DeleteHostFile(log), 0);
  EXPECT_FALSE(P->HostFileExists(log));
  EXPECT_EQ(P->DeleteHostFile(log), 0);  // missing: no error
  try {
    P->ReadHostFile(log);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), P->SysErrorMessage(ENOENT));
  }
  EXPECT_THROW(P->OpenOutFile(Box.Path("missing/x.txt"), false), std::runtime_error);
  EXPECT_NE(P->ExePath().find("tidro_tests_platform"), std::string::npos);
  EXPECT_EQ(P->ReadVersionBlock(Box.WriteFile("no-version-block", "text")), "");
}

}  // namespace
}  // namespace tidro

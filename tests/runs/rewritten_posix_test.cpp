// A file written to after its type judged it, at the very moment of its removal: every
// method leaves it where it is, as a file its type did not take, with no line in the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "runs/removal.h"
#include "runs/runlog.h"
#include "support/envguard.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

TEST(RemovalOfAJudgedFile, AFileWrittenToSinceItWasJudgedStaysWithEveryMethod) {
  for (int method = 0; method < 3; ++method) {
    for (const bool written : {false, true}) {
      SCOPED_TRACE("method " + std::to_string(method) + (written ? ", written to" : ""));
      test::TSandbox box;
      test::TEnvGuard env;
      env.Set("HOME", box.Path("home"));
      env.Set("XDG_DATA_HOME", box.Path("home/.local/share"));
      box.MakeDir("home/.local/share");
      box.WriteFile("c/w/a.sml", "small");
      auto platform = CreatePosixPlatform({{'C', box.Path("c")}});
      std::array<TDriveBinInfo, 26> bins{};
      TRemoval removal(*platform, bins, nullptr);
      TRunLog log(platform->OpenOutFile(box.Path("run.log"), false));
      removal.LogFile = &log;
      removal.BeginRun();
      removal.CurrentMethod = method;

      // What the type judged it by.
      const auto found = platform->FindFile("C:\\w\\a.sml");
      ASSERT_TRUE(found);
      TFileIdentity id = found->Identity;
      id.Size = int64_t(found->Size());
      id.WriteTime = found->LastWriteTime;
      if (written) {
        const int fd = open(box.Path("c/w/a.sml").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, std::string(5000, 'x').data(), 5000), 5000);
        close(fd);
      }
      removal.CleanFileProc("C:\\w\\a.sml", id.Size, id);
      removal.CleanFileProc("", 0);  // the Recycle Bin's batch goes now
      log.Flush();
      EXPECT_EQ(box.Exists("c/w/a.sml"), written);
      EXPECT_EQ(removal.FilesRemoved, written ? 0 : 1);
      EXPECT_EQ(removal.FilesFailed, 0);
      EXPECT_EQ(removal.BytesRemoved, written ? 0 : 5);
      EXPECT_EQ(box.ReadFile("run.log"), written ? "" : "\tC:\\w\\a.sml\r\n");
    }
  }
}

}  // namespace
}  // namespace tidro

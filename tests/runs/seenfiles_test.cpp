// The set of files a test run has listed: a path is seen only when its bytes equal one
// stored (drive letter aside), wherever the stored paths wait: in memory, in the scratch
// file, or in memory again after the scratch file filled up.
#include "runs/seenfiles.h"

#include <gtest/gtest.h>

#include "failingscratch.h"
#include "platform/fake/fakeplatform.h"
#include "runs/walkstore.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TFailingScratch;

class SeenFilesTest : public ::testing::Test {
 protected:
  TSeenFiles::TMakeScratch Scratch(size_t Room = SIZE_MAX, bool FailReads = false) {
    return [this, Room, FailReads]() -> std::unique_ptr<IScratchFile> {
      ++Made;
      int error = 0;
      auto file = Platform.CreateScratchFile(Box.Path("user/tidro"), error);
      EXPECT_TRUE(file) << error;
      return std::make_unique<TFailingScratch>(std::move(file), Room, FailReads);
    };
  }

  test::TSandbox Box;
  TFakePlatform Platform;
  int Made = 0;
};

TEST_F(SeenFilesTest, OnlyTheSamePathIsSeenAgain) {
  TSeenFiles seen;
  ASSERT_TRUE(seen.Insert("C:\\data\\a.tmp"));
  struct TCase {
    const char* Path;
    bool Seen;
  } const cases[] = {
      {"C:\\data\\a.tmp", true},   {"c:\\data\\a.tmp", true},
      {"C:\\data\\A.tmp", false},  {"C:\\DATA\\a.tmp", false},
      {"D:\\data\\a.tmp", false},  {"C:\\data\\a.tm", false},
      {"C:\\data\\a.tmpx", false}, {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(seen.Contains(c.Path), c.Seen) << c.Path;
  EXPECT_FALSE(seen.Insert("c:\\data\\a.tmp"));
  seen.Erase("C:\\data\\a.tmp");
  EXPECT_FALSE(seen.Contains("C:\\data\\a.tmp"));
  EXPECT_TRUE(seen.Insert("C:\\data\\a.tmp"));
  seen.Clear();
  EXPECT_FALSE(seen.Contains("C:\\data\\a.tmp"));
  EXPECT_EQ(seen.Size(), 0u);
}

// Many paths, so that hashes share their stored bits and the table grows several times:
// every path is new once and seen ever after, wherever it waits.
TEST_F(SeenFilesTest, ManyPathsAreEachNewOnceWhereverTheyWait) {
  struct TCase {
    const char* Name;
    bool WithScratch;
    size_t Room;
    int ScratchFiles;
  } const cases[] = {
      {"in memory", false, 0, 0},
      {"in the scratch file", true, SIZE_MAX, 1},
      {"in memory after the scratch file filled up", true, 300 << 10, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Made = 0;
    TSeenFiles seen;
    if (c.WithScratch) seen.SetMakeScratch(Scratch(c.Room));
    constexpr int kFiles = 300000;
    const auto path = [](int i) {
      return "C:\\d" + std::to_string(i / 1000) + "\\f" + std::to_string(i) + ".k" +
             std::to_string(i % 100);
    };
    int added = 0;
    for (int i = 0; i < kFiles; ++i)
      added += seen.Insert(path(i));
    EXPECT_EQ(added, kFiles);
    int again = 0, near = 0;
    for (int i = 0; i < kFiles; ++i) {
      again += seen.Contains(path(i));
      near += seen.Contains(path(i) + "x");
    }
    EXPECT_EQ(again, kFiles);
    EXPECT_EQ(near, 0);
    EXPECT_EQ(seen.Size(), size_t(kFiles));
    EXPECT_EQ(Made, c.ScratchFiles);
  }
}

TEST_F(SeenFilesTest, AScratchFileThatDoesNotGiveBackEndsTheLookUp) {
  TSeenFiles seen;
  seen.SetMakeScratch(Scratch(SIZE_MAX, true));
  std::vector<std::string> paths;
  for (int i = 0; i < 20000; ++i)
    paths.push_back("C:\\f" + std::to_string(i));
  // The first paths went to the scratch file: a path seen before cannot be told from a new
  // one, nor can the table grow.
  EXPECT_THROW(
      {
        for (const auto& p : paths)
          seen.Insert(p);
        seen.Insert(paths[0]);
      },
      TScratchReadError);
}

}  // namespace
}  // namespace tidro

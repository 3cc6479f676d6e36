// The store of what a walk found: streams come back whole and in order, whether they stayed
// in memory, went to the scratch file, or the scratch file failed on the way.
#include "runs/walkstore.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>

#include "failingscratch.h"
#include "platform/fake/fakeplatform.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TFailingScratch;

std::vector<std::string> FolderEntries(const std::string& Folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(Folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(dir);
  }
  return names;
}

std::string ReadAll(const TWalkStore& Store, size_t Stream) {
  std::string all;
  Store.Read(Stream, [&](std::string_view part) {
    all.append(part);
    return true;
  });
  return all;
}

class WalkStoreTest : public ::testing::Test {
 protected:
  // Scratch files in the per-user folder of the sandbox; `Room` and `FailReads` as above.
  TWalkStore::TMakeScratch Scratch(size_t Room = SIZE_MAX, bool FailReads = false) {
    return [this, Room, FailReads]() -> std::unique_ptr<IScratchFile> {
      ++Made;
      int error = 0;
      auto file = Platform.CreateScratchFile(Box.Path("user/tidro"), error);
      EXPECT_TRUE(file) << error;
      return std::make_unique<TFailingScratch>(std::move(file), Room, FailReads);
    };
  }

  // Appends records of random size to five streams in random turns; returns what each
  // stream must give back.
  std::vector<std::string> Fill(TWalkStore& Store, size_t Bytes) {
    std::mt19937 rng(7);
    std::vector<std::string> expected(5);
    for (auto& e : expected)
      (void)e, Store.Add();
    for (size_t total = 0; total < Bytes;) {
      const size_t stream = rng() % 5;
      const std::string record(1 + rng() % 300, char('a' + rng() % 26));
      Store.Append(stream, record);
      expected[stream] += record;
      total += record.size();
      MaxInMemory = std::max(MaxInMemory, Store.InMemory());
    }
    return expected;
  }

  test::TSandbox Box;
  TFakePlatform Platform;
  int Made = 0;
  size_t MaxInMemory = 0;
};

TEST_F(WalkStoreTest, StreamsComeBackWholeAndInOrderWhereverTheyWaited) {
  struct TCase {
    const char* Name;
    bool HasScratch;
    size_t Room;  // of the scratch file
    bool StaysBounded;
  };
  const TCase cases[] = {
      {"spilled", true, SIZE_MAX, true},
      {"no scratch file", false, 0, false},
      {"disk full after 20000 bytes", true, 20000, false},
      {"disk full at once", true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MaxInMemory = 0;
    TWalkStore store(c.HasScratch ? Scratch(c.Room) : nullptr, 4096);
    const auto expected = Fill(store, 300000);
    for (size_t s = 0; s < expected.size(); ++s)
      EXPECT_EQ(ReadAll(store, s), expected[s]) << s;
    // The bound holds while the scratch file takes the records: one record may pass it.
    if (c.StaysBounded)
      EXPECT_LE(MaxInMemory, 4096u + 300u);
    else
      EXPECT_GT(MaxInMemory, 100000u);
  }
}

TEST_F(WalkStoreTest, TheScratchFileIsMadeOnlyPastTheBoundAndNeverHasAName) {
#ifdef _WIN32
  GTEST_SKIP() << "the scratch file's folder and its permission bits are the posix backend's";
#endif
  TWalkStore store(Scratch(), 1 << 20);
  Fill(store, 100000);
  EXPECT_EQ(Made, 0);
  EXPECT_FALSE(Box.Exists("user/tidro"));
  Fill(store, 2 << 20);
  EXPECT_EQ(Made, 1);
  // Made for this user only, and nothing in it bears a name.
  struct stat st;
  ASSERT_EQ(stat(Box.Path("user/tidro").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(FolderEntries(Box.Path("user/tidro")), std::vector<std::string>{});
}

TEST_F(WalkStoreTest, APartTheScratchFileDoesNotGiveBackIsAnErrorNeverAGap) {
  TWalkStore store(Scratch(SIZE_MAX, true), 4096);
  Fill(store, 100000);
  EXPECT_THROW(ReadAll(store, 0), TScratchReadError);
}

}  // namespace
}  // namespace tidro

// The files a clean-up handed on: a file counts as touched only when its device and its file
// number are both those of one added, whatever the table grew through meanwhile.
#include "runs/touchedfiles.h"

#include <gtest/gtest.h>

namespace tidro {
namespace {

TEST(TouchedFiles, OnlyTheSameDeviceAndNumberAreTouched) {
  TTouchedFiles touched;
  EXPECT_FALSE(touched.Contains(1, 5));
  EXPECT_TRUE(touched.Insert(1, 5));
  EXPECT_TRUE(touched.Insert(2, 0));
  EXPECT_FALSE(touched.Insert(1, 5));
  EXPECT_FALSE(touched.Insert(2, 0));
  struct TCase {
    uint64_t Device, Inode;
    bool Touched;
  };
  const TCase cases[] = {
      {1, 5, true}, {2, 0, true}, {2, 5, false}, {1, 0, false}, {1, 6, false}, {0, 5, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(touched.Contains(c.Device, c.Inode), c.Touched) << c.Device << ":" << c.Inode;
  EXPECT_EQ(touched.Size(), 2u);
}

TEST(TouchedFiles, EveryFileAddedStaysFoundAsTheTableGrows) {
  // Runs of neighbouring numbers, as a file system hands them out, on two devices; the
  // numbers in between are never added.
  TTouchedFiles touched;
  for (uint64_t i = 1; i <= 100000; ++i) {
    ASSERT_TRUE(touched.Insert(7, i * 2));
    if (i % 3 == 0) {
      ASSERT_TRUE(touched.Insert(9, i * 2));
    }
  }
  EXPECT_EQ(touched.Size(), 100000u + 33333u);
  for (uint64_t i = 1; i <= 100000; ++i) {
    ASSERT_TRUE(touched.Contains(7, i * 2)) << i;
    ASSERT_FALSE(touched.Contains(7, i * 2 + 1)) << i;
    ASSERT_EQ(touched.Contains(9, i * 2), i % 3 == 0) << i;
  }
}

}  // namespace
}  // namespace tidro

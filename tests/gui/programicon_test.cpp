// The windows' icon is the installed one, at every size the theme gets.
#include "app/programicon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "app/aboutform.h"

namespace tidro {
namespace {

TEST(ProgramIcon, CarriesEveryInstalledRendering) {
  ASSERT_EQ(kTidroIconImageCount, 6u);
  std::set<int> sizes;
  for (size_t i = 0; i < kTidroIconImageCount; ++i) {
    const TIconImage& image = kTidroIconImages[i];
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(image.Data, static_cast<int>(image.Length), "PNG"))
        << image.Size;
    EXPECT_EQ(decoded.size(), QSize(image.Size, image.Size));
    // Drawn on a clear background: the corners are transparent, the middle is not.
    EXPECT_EQ(qAlpha(decoded.pixel(0, image.Size - 1)), 0) << image.Size;
    EXPECT_GT(qAlpha(decoded.pixel(image.Size / 2, image.Size * 3 / 4)), 200) << image.Size;
    sizes.insert(image.Size);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 64, 128, 256}));
  const QIcon icon = ProgramIcon();
  EXPECT_EQ(icon.availableSizes().size(), 6);
  EXPECT_EQ(icon.pixmap(48, 48).size(), QSize(48, 48));
}

}  // namespace
}  // namespace tidro

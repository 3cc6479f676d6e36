// The program's own icon: the picture installed into the hicolor theme (a waste bin with a
// sparkle), built into the program at every size it ships.
#pragma once

#include <QIcon>
#include <cstddef>

namespace tidro {

// One PNG rendering of the icon.
struct TIconImage {
  int Size;  // width and height in pixels
  const unsigned char* Data;
  size_t Length;
};
// Made by the build from data/icons/hicolor/<size>/apps/tidro.png.
extern const TIconImage kTidroIconImages[];
extern const size_t kTidroIconImageCount;

// The icon with every rendering; Qt picks the nearest size where it is drawn.
QIcon TidroIcon();

}  // namespace tidro

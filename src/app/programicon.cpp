/*
 * Decodes the built-in PNG images into one icon; an image that fails to load is left out.
 */
#include "app/programicon.h"

#include <QPixmap>

namespace tidro {

QIcon TidroIcon() {
  QIcon icon;
  for (size_t i = 0; i < kTidroIconImageCount; ++i) {
    const TIconImage& image = kTidroIconImages[i];
    QPixmap pixmap;
    if (pixmap.loadFromData(image.Data, static_cast<unsigned>(image.Length), "PNG"))
      icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace tidro

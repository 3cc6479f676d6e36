// The folder picker's image list: eight 16-by-16 pictures drawn in code at start-up.
// 0 green folder with a plus sign, 1 red folder with a plus sign, 2 green folder, 3 yellow
// folder, 4 grey folder (the subfolder marks), 5 ticked box, 6 empty box, 7 the picture of 0
// again (for use as a state icon, where index 0 cannot be shown).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <array>

namespace tidro {

class TPickImages {
 public:
  // Draws the pictures (at 16 and 32 pixels, so they stay sharp on high-density screens).
  TPickImages();

  static constexpr int Size = 16;
  const QIcon& Icon(int Index) const { return Icons_.at(Index); }
  QPixmap Pixmap(int Index) const { return Icons_.at(Index).pixmap(Size, Size); }

 private:
  std::array<QIcon, 8> Icons_;
};

}  // namespace tidro

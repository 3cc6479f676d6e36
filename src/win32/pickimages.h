// The folder picker's pictures as Win32 image lists, drawn with GDI at the window's size:
// the eight pictures of the subfolder marks and check boxes (indices as the core numbers
// them), and the tree view's state list (0 none, 1 empty box, 2 ticked box).
#pragma once

#include "platform/windows/winapi.h"

#include <commctrl.h>

namespace tidro::win32 {

class TPickImages {
 public:
  // Side: the pictures' width and height in pixels.
  explicit TPickImages(int Side);
  ~TPickImages();
  TPickImages(const TPickImages&) = delete;
  TPickImages& operator=(const TPickImages&) = delete;

  HIMAGELIST Images() const { return Images_; }
  HIMAGELIST States() const { return States_; }
  // The state image indices of the tree view.
  static constexpr int kStateNone = 0, kStateUnticked = 1, kStateTicked = 2;

 private:
  HIMAGELIST Images_ = nullptr;
  HIMAGELIST States_ = nullptr;
};

}  // namespace tidro::win32

// The three pictures of the wizard's folder list as a Win32 image list, drawn with GDI: a
// ticked check box over a green folder (folder and subfolders), over a red folder (folder
// only), and an empty check box over a green folder (subfolders only).
#pragma once

#include "platform/windows/winapi.h"

#include <commctrl.h>

namespace tidro::win32 {

class TWizImages {
 public:
  // Side: the pictures' width and height in pixels.
  explicit TWizImages(int Side);
  ~TWizImages();
  TWizImages(const TWizImages&) = delete;
  TWizImages& operator=(const TWizImages&) = delete;

  HIMAGELIST Images() const { return Images_; }

 private:
  HIMAGELIST Images_ = nullptr;
};

}  // namespace tidro::win32

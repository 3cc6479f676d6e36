// Pictures of the windows under test: with TIDRO_SCREENSHOT_DIR set (a Windows path), a
// window is saved there as NAME.bmp, as the screen shows it; without it nothing is saved.
#pragma once

#include <string>

#include "platform/windows/winapi.h"

namespace tidro::test {

void SaveScreenshot(HWND Window, const std::string& Name);

}  // namespace tidro::test

// Window placements of the Windows program's windows in the settings file, through the
// core's placement rules and the system's placement record.
#pragma once

#include <string>

#include "platform/windows/winapi.h"

namespace tidro {
class IPlatform;
}

namespace tidro::win32 {

// Applies the placement stored in the section "<ObjectName> Settings" (or the centred
// one) to the hidden window; never minimized or maximized. Throws when the file cannot be
// read.
void LoadFormPlacement(HWND Window, IPlatform& Platform, const std::string& IniFileName,
                       const std::string& ObjectName, bool Sizable, int MinWidth, int MinHeight);
// Stores the window's placement record there. Throws when the file cannot be written.
void SaveFormPlacement(HWND Window, IPlatform& Platform, const std::string& IniFileName,
                       const std::string& ObjectName, bool Sizable);

}  // namespace tidro::win32

/*
 * Moves a window's placement between the live window and the settings file, converting between the
 * Win32 structure and the core's TWindowPlacement. LoadFormPlacement reads the current placement
 * first, lets LoadPlacement work out the new one, then applies it with the window hidden.
 * SaveFormPlacement goes the other way.
 */
#include "win32/formplacement.h"

#include <algorithm>

#include "program/inifile.h"
#include "program/placement.h"

namespace tidro::win32 {

namespace {

TRect ToRect(const RECT& R) {
  return TRect{int(R.left), int(R.top), int(R.right), int(R.bottom)};
}

}  // namespace

void LoadFormPlacement(HWND Window, IPlatform& Platform, const std::string& IniFileName,
                       const std::string& ObjectName, bool Sizable, int MinWidth, int MinHeight) {
  // Placements are in workspace coordinates: the work area's corner is their origin.
  RECT area{0, 0, 1024, 768};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // Only the size of the work area counts here: one from x = 60 to 1920 becomes 0 to 1860.
  const TRect work{0, 0, int(area.right - area.left), int(area.bottom - area.top)};
  WINDOWPLACEMENT wp{};
  // The length must be set before the call, or Windows may reject the structure.
  wp.length = sizeof wp;
  GetWindowPlacement(Window, &wp);
  TWindowPlacement current;
  current.NormalPosition = ToRect(wp.rcNormalPosition);
  const TRect& now = current.NormalPosition;
  const TIniFile ini(Platform, IniFileName);
  const TWindowPlacement p =
      LoadPlacement(ini, ObjectName, work, now.Width(), now.Height(), current, Sizable);
  const TRect& r = p.NormalPosition;
  wp.flags = 0;
  wp.showCmd = SW_HIDE;  // shown by its owner once it is ready; never minimized
  // A size below the minimum grows to the right and downwards while the corner stays: width 150
  // with a minimum of 236 ends at Left + 236.
  wp.rcNormalPosition = RECT{r.Left, r.Top, r.Left + std::max(r.Width(), MinWidth),
                             r.Top + std::max(r.Height(), MinHeight)};
  SetWindowPlacement(Window, &wp);
}

void SaveFormPlacement(HWND Window, IPlatform& Platform, const std::string& IniFileName,
                       const std::string& ObjectName, bool Sizable) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  GetWindowPlacement(Window, &wp);
  TWindowPlacement p;
  p.Flags = int(wp.flags);
  p.ShowCmd = int(wp.showCmd);
  p.MinPosition = TPoint{int(wp.ptMinPosition.x), int(wp.ptMinPosition.y)};
  p.MaxPosition = TPoint{int(wp.ptMaxPosition.x), int(wp.ptMaxPosition.y)};
  // This is the restored rectangle even while the window is maximized, so the normal size is not
  // lost.
  p.NormalPosition = ToRect(wp.rcNormalPosition);
  TIniFile ini(Platform, IniFileName);
  SavePlacement(ini, ObjectName, p, Sizable);
}

}  // namespace tidro::win32

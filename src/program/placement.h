// Window placements kept in the settings file: the arithmetic of restoring and storing them,
// on plain values (the GUI reads and applies the real window's placement record).
#pragma once

#include <string>

#include "platform/platform.h"
#include "program/inifile.h"

namespace tidro {

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

// The members of a window's placement record (coordinates are workspace coordinates).
struct TWindowPlacement {
  int Flags = 0;
  int ShowCmd = 0;
  TPoint MinPosition;
  TPoint MaxPosition;
  TRect NormalPosition;  // the restored rectangle
  bool operator==(const TWindowPlacement&) const = default;
};

// Top-left corner that centres a window of the given size in the work area (integer
// division truncating toward zero). The window is moved there before its placement is read.
TPoint CentredPosition(const TRect& WorkArea, int WindowWidth, int WindowHeight);

// True when the settings file holds a placement for the window (its section
// "<objectName> Settings" has a position).
bool HasStoredPlacement(const TIniFile& Ini, const std::string& ObjectName);

// Top-left corner for a window of the given size opened beside its owner for the first
// time: right of the owner where the work area has room, else left of it, else on the side
// with more room pulled inside the work area; level with the owner's top, moved up when it
// would reach below the work area.
TPoint BesidePosition(const TRect& WorkArea, const TRect& Owner, int WindowWidth, int WindowHeight);

// The frame the window system draws around a window's client area (title bar on top).
struct TFrameMargins {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// The client rectangle moved so that the window with its frame lies inside the work area:
// pulled back from the right and bottom edges first, then from the left and top edges, so
// that a window larger than the work area keeps its title bar on the screen. A sizable
// window larger than the work area is made smaller to fit (never below one pixel).
TRect FitFrameInWorkArea(const TRect& Client, const TFrameMargins& Frame, const TRect& WorkArea,
                         bool Sizable);

// The placement to apply to a window from its section "<objectName> Settings".
// `CurrentPlacement` is the window's placement record; its restored rectangle is taken as
// moved to the centre of `WorkArea` (so it may be read before or after that move). A fixed
// size window (`Sizable` false) keeps its designed size and gets only its position; a
// sizable window is pulled back inside the work area's right and bottom edges and off
// negative coordinates. The show command is always 0 (normal).
TWindowPlacement LoadPlacement(const TIniFile& Ini, const std::string& ObjectName,
                               const TRect& WorkArea, int WindowWidth, int WindowHeight,
                               const TWindowPlacement& CurrentPlacement, bool Sizable);

// Writes Left, Top, [Right, Bottom,] MinX, MinY, MaxX, MaxY, ShowCmd and flags in this order.
// A failed write throws (see TIniFile) and the later keys are not written.
void SavePlacement(TIniFile& Ini, const std::string& ObjectName, const TWindowPlacement& Placement,
                   bool Sizable);

// The same, with the settings file named after the program (its extension replaced by
// ".INI").
TWindowPlacement LoadPlacement(IPlatform& Platform, const std::string& ProgramFileName,
                               const std::string& ObjectName, const TRect& WorkArea,
                               int WindowWidth, int WindowHeight,
                               const TWindowPlacement& CurrentPlacement, bool Sizable);
void SavePlacement(IPlatform& Platform, const std::string& ProgramFileName,
                   const std::string& ObjectName, const TWindowPlacement& Placement, bool Sizable);

}  // namespace tidro

#include "program/placement.h"

#include <algorithm>

#include "util/programfiles.h"

namespace tidro {

namespace {

std::string SectionOf(const std::string& ObjectName) {
  return ObjectName + " Settings";
}

std::string IniFileOf(const std::string& ProgramFileName) {
  return ChangeFileExt(ProgramFileName, ".INI");
}

}  // namespace

bool HasStoredPlacement(const TIniFile& Ini, const std::string& ObjectName) {
  int left = 0;
  return ParseIniInteger(Ini.ReadString(SectionOf(ObjectName), "Left", ""), left);
}

TPoint BesidePosition(const TRect& WorkArea, const TRect& Owner, int WindowWidth,
                      int WindowHeight) {
  TPoint p;
  const int roomRight = WorkArea.Right - Owner.Right;
  const int roomLeft = Owner.Left - WorkArea.Left;
  if (roomRight >= WindowWidth)
    p.X = Owner.Right;
  else if (roomLeft >= WindowWidth)
    p.X = Owner.Left - WindowWidth;
  else
    p.X = roomRight >= roomLeft ? WorkArea.Right - WindowWidth : WorkArea.Left;
  if (p.X < WorkArea.Left) p.X = WorkArea.Left;
  p.Y = Owner.Top;
  if (p.Y + WindowHeight > WorkArea.Bottom) p.Y = WorkArea.Bottom - WindowHeight;
  if (p.Y < WorkArea.Top) p.Y = WorkArea.Top;
  return p;
}

TPoint CentredPosition(const TRect& WorkArea, int WindowWidth, int WindowHeight) {
  // C++ integer division truncates toward zero, as the placement rules want.
  return {WorkArea.Left + (WorkArea.Width() - WindowWidth) / 2,
          WorkArea.Top + (WorkArea.Height() - WindowHeight) / 2};
}

TRect FitFrameInWorkArea(const TRect& Client, const TFrameMargins& Frame, const TRect& WorkArea,
                         bool Sizable) {
  TRect r = Client;
  if (Sizable) {
    const int roomX = WorkArea.Width() - Frame.Left - Frame.Right;
    const int roomY = WorkArea.Height() - Frame.Top - Frame.Bottom;
    if (r.Width() > roomX) r.Right = r.Left + std::max(roomX, 1);
    if (r.Height() > roomY) r.Bottom = r.Top + std::max(roomY, 1);
  }
  // One axis at a time: the far edge first, then the near edge, which wins.
  const auto shift = [](int& NearEdge, int& FarEdge, int NearMargin, int FarMargin, int WorkNear,
                        int WorkFar) {
    int by = 0;
    if (FarEdge + FarMargin > WorkFar) by = WorkFar - (FarEdge + FarMargin);
    if (NearEdge - NearMargin + by < WorkNear) by = WorkNear - (NearEdge - NearMargin);
    NearEdge += by;
    FarEdge += by;
  };
  shift(r.Left, r.Right, Frame.Left, Frame.Right, WorkArea.Left, WorkArea.Right);
  shift(r.Top, r.Bottom, Frame.Top, Frame.Bottom, WorkArea.Top, WorkArea.Bottom);
  return r;
}

TWindowPlacement LoadPlacement(const TIniFile& Ini, const std::string& ObjectName,
                               const TRect& WorkArea, int WindowWidth, int WindowHeight,
                               const TWindowPlacement& CurrentPlacement, bool Sizable) {
  const TPoint centre = CentredPosition(WorkArea, WindowWidth, WindowHeight);
  TWindowPlacement current = CurrentPlacement;
  current.NormalPosition = {centre.X, centre.Y, centre.X + WindowWidth, centre.Y + WindowHeight};

  const std::string section = SectionOf(ObjectName);
  TWindowPlacement p;
  TRect& r = p.NormalPosition;
  r.Left = Ini.ReadInteger(section, "Left", centre.X);
  r.Top = Ini.ReadInteger(section, "Top", centre.Y);
  if (Sizable) {
    r.Right = Ini.ReadInteger(section, "Right", current.NormalPosition.Right);
    r.Bottom = Ini.ReadInteger(section, "Bottom", current.NormalPosition.Bottom);
  } else {
    r.Right = r.Left + WindowWidth;
    r.Bottom = r.Top + WindowHeight;
  }
  p.MinPosition.X = Ini.ReadInteger(section, "MinX", current.MinPosition.X);
  p.MinPosition.Y = Ini.ReadInteger(section, "MinY", current.MinPosition.Y);
  p.MaxPosition.X = Ini.ReadInteger(section, "MaxX", current.MaxPosition.X);
  p.MaxPosition.Y = Ini.ReadInteger(section, "MaxY", current.MaxPosition.Y);
  // The stored show command is not read: the window opens in its normal state.
  p.ShowCmd = 0;
  p.Flags = Ini.ReadInteger(section, "flags", current.Flags);

  if (Sizable) {
    if (r.Right > WorkArea.Right) {
      const int shift = r.Right - WorkArea.Right;
      r.Left -= shift;
      r.Right -= shift;
    }
    if (r.Bottom > WorkArea.Bottom) {
      const int shift = r.Bottom - WorkArea.Bottom;
      r.Top -= shift;
      r.Bottom -= shift;
    }
    // Right and bottom stay, so a window larger than the work area becomes smaller.
    if (r.Left < 0) r.Left = 0;
    if (r.Top < 0) r.Top = 0;
  }
  return p;
}

void SavePlacement(TIniFile& Ini, const std::string& ObjectName, const TWindowPlacement& Placement,
                   bool Sizable) {
  const std::string section = SectionOf(ObjectName);
  const TRect& r = Placement.NormalPosition;
  Ini.WriteInteger(section, "Left", r.Left);
  Ini.WriteInteger(section, "Top", r.Top);
  if (Sizable) {
    Ini.WriteInteger(section, "Right", r.Right);
    Ini.WriteInteger(section, "Bottom", r.Bottom);
  }
  Ini.WriteInteger(section, "MinX", Placement.MinPosition.X);
  Ini.WriteInteger(section, "MinY", Placement.MinPosition.Y);
  Ini.WriteInteger(section, "MaxX", Placement.MaxPosition.X);
  Ini.WriteInteger(section, "MaxY", Placement.MaxPosition.Y);
  Ini.WriteInteger(section, "ShowCmd", Placement.ShowCmd);
  Ini.WriteInteger(section, "flags", Placement.Flags);
}

TWindowPlacement LoadPlacement(IPlatform& Platform, const std::string& ProgramFileName,
                               const std::string& ObjectName, const TRect& WorkArea,
                               int WindowWidth, int WindowHeight,
                               const TWindowPlacement& CurrentPlacement, bool Sizable) {
  const TIniFile ini(Platform, IniFileOf(ProgramFileName));
  return LoadPlacement(ini, ObjectName, WorkArea, WindowWidth, WindowHeight, CurrentPlacement,
                       Sizable);
}

void SavePlacement(IPlatform& Platform, const std::string& ProgramFileName,
                   const std::string& ObjectName, const TWindowPlacement& Placement, bool Sizable) {
  TIniFile ini(Platform, IniFileOf(ProgramFileName));
  SavePlacement(ini, ObjectName, Placement, Sizable);
}

}  // namespace tidro

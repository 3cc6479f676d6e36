#include "program/placement.h"

#include <algorithm>

#include "util/programfiles.h"

namespace tidro {

namespace {

std::string SectionOf(const std::string& objectName) {
  return objectName + " Settings";
}

std::string IniFileOf(const std::string& programFileName) {
  return ChangeFileExt(programFileName, ".INI");
}

}  // namespace

bool HasStoredPlacement(const TIniFile& ini, const std::string& objectName) {
  int left = 0;
  return ParseIniInteger(ini.ReadString(SectionOf(objectName), "Left", ""), left);
}

TPoint BesidePosition(const TRect& workArea, const TRect& owner, int windowWidth,
                      int windowHeight) {
  TPoint p;
  const int roomRight = workArea.Right - owner.Right;
  const int roomLeft = owner.Left - workArea.Left;
  if (roomRight >= windowWidth)
    p.X = owner.Right;
  else if (roomLeft >= windowWidth)
    p.X = owner.Left - windowWidth;
  else
    p.X = roomRight >= roomLeft ? workArea.Right - windowWidth : workArea.Left;
  if (p.X < workArea.Left) p.X = workArea.Left;
  p.Y = owner.Top;
  if (p.Y + windowHeight > workArea.Bottom) p.Y = workArea.Bottom - windowHeight;
  if (p.Y < workArea.Top) p.Y = workArea.Top;
  return p;
}

TPoint CentredPosition(const TRect& workArea, int windowWidth, int windowHeight) {
  // C++ integer division truncates toward zero, as the placement rules want.
  return {workArea.Left + (workArea.Width() - windowWidth) / 2,
          workArea.Top + (workArea.Height() - windowHeight) / 2};
}

TRect FitFrameInWorkArea(const TRect& client, const TFrameMargins& frame, const TRect& workArea,
                         bool sizable) {
  TRect r = client;
  if (sizable) {
    const int roomX = workArea.Width() - frame.Left - frame.Right;
    const int roomY = workArea.Height() - frame.Top - frame.Bottom;
    if (r.Width() > roomX) r.Right = r.Left + std::max(roomX, 1);
    if (r.Height() > roomY) r.Bottom = r.Top + std::max(roomY, 1);
  }
  // One axis at a time: the far edge first, then the near edge, which wins.
  const auto shift = [](int& nearEdge, int& farEdge, int nearMargin, int farMargin, int workNear,
                        int workFar) {
    int by = 0;
    if (farEdge + farMargin > workFar) by = workFar - (farEdge + farMargin);
    if (nearEdge - nearMargin + by < workNear) by = workNear - (nearEdge - nearMargin);
    nearEdge += by;
    farEdge += by;
  };
  shift(r.Left, r.Right, frame.Left, frame.Right, workArea.Left, workArea.Right);
  shift(r.Top, r.Bottom, frame.Top, frame.Bottom, workArea.Top, workArea.Bottom);
  return r;
}

TWindowPlacement LoadPlacement(const TIniFile& ini, const std::string& objectName,
                               const TRect& workArea, int windowWidth, int windowHeight,
                               const TWindowPlacement& currentPlacement, bool sizable) {
  const TPoint centre = CentredPosition(workArea, windowWidth, windowHeight);
  TWindowPlacement current = currentPlacement;
  current.NormalPosition = {centre.X, centre.Y, centre.X + windowWidth, centre.Y + windowHeight};

  const std::string section = SectionOf(objectName);
  TWindowPlacement p;
  TRect& r = p.NormalPosition;
  r.Left = ini.ReadInteger(section, "Left", centre.X);
  r.Top = ini.ReadInteger(section, "Top", centre.Y);
  if (sizable) {
    r.Right = ini.ReadInteger(section, "Right", current.NormalPosition.Right);
    r.Bottom = ini.ReadInteger(section, "Bottom", current.NormalPosition.Bottom);
  } else {
    r.Right = r.Left + windowWidth;
    r.Bottom = r.Top + windowHeight;
  }
  p.MinPosition.X = ini.ReadInteger(section, "MinX", current.MinPosition.X);
  p.MinPosition.Y = ini.ReadInteger(section, "MinY", current.MinPosition.Y);
  p.MaxPosition.X = ini.ReadInteger(section, "MaxX", current.MaxPosition.X);
  p.MaxPosition.Y = ini.ReadInteger(section, "MaxY", current.MaxPosition.Y);
  // The stored show command is not read: the window opens in its normal state.
  p.ShowCmd = 0;
  p.Flags = ini.ReadInteger(section, "flags", current.Flags);

  if (sizable) {
    if (r.Right > workArea.Right) {
      const int shift = r.Right - workArea.Right;
      r.Left -= shift;
      r.Right -= shift;
    }
    if (r.Bottom > workArea.Bottom) {
      const int shift = r.Bottom - workArea.Bottom;
      r.Top -= shift;
      r.Bottom -= shift;
    }
    // Right and bottom stay, so a window larger than the work area becomes smaller.
    if (r.Left < 0) r.Left = 0;
    if (r.Top < 0) r.Top = 0;
  }
  return p;
}

void SavePlacement(TIniFile& ini, const std::string& objectName, const TWindowPlacement& placement,
                   bool sizable) {
  const std::string section = SectionOf(objectName);
  const TRect& r = placement.NormalPosition;
  ini.WriteInteger(section, "Left", r.Left);
  ini.WriteInteger(section, "Top", r.Top);
  if (sizable) {
    ini.WriteInteger(section, "Right", r.Right);
    ini.WriteInteger(section, "Bottom", r.Bottom);
  }
  ini.WriteInteger(section, "MinX", placement.MinPosition.X);
  ini.WriteInteger(section, "MinY", placement.MinPosition.Y);
  ini.WriteInteger(section, "MaxX", placement.MaxPosition.X);
  ini.WriteInteger(section, "MaxY", placement.MaxPosition.Y);
  ini.WriteInteger(section, "ShowCmd", placement.ShowCmd);
  ini.WriteInteger(section, "flags", placement.Flags);
}

TWindowPlacement LoadPlacement(IPlatform& platform, const std::string& programFileName,
                               const std::string& objectName, const TRect& workArea,
                               int windowWidth, int windowHeight,
                               const TWindowPlacement& currentPlacement, bool sizable) {
  const TIniFile ini(platform, IniFileOf(programFileName));
  return LoadPlacement(ini, objectName, workArea, windowWidth, windowHeight, currentPlacement,
                       sizable);
}

void SavePlacement(IPlatform& platform, const std::string& programFileName,
                   const std::string& objectName, const TWindowPlacement& placement, bool sizable) {
  TIniFile ini(platform, IniFileOf(programFileName));
  SavePlacement(ini, objectName, placement, sizable);
}

}  // namespace tidro

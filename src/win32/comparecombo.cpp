/*
 * Paints one item of an owner-drawn comparison list: background, word, then a small red number
 * line picture. ComparePicture decides which lines and markers item Index gets and where they lie.
 * DrawLine and DrawMarker only turn that into GDI calls, each creating and deleting its own pen.
 */
#include "win32/comparecombo.h"

#include "junktypes/typewizrules.h"
#include "win32/guitext.h"

namespace tidro::win32 {

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

void DrawLine(HDC Dc, const TCompareLine& Line, int Y) {
  // An empty or reversed span draws nothing.
  if (Line.X2 <= Line.X1) return;
  if (Line.Thick) {
    HPEN pen = CreatePen(PS_SOLID, 2, kRed);
    HGDIOBJ old = SelectObject(Dc, pen);
    MoveToEx(Dc, Line.X1, Y, nullptr);
    LineTo(Dc, Line.X2, Y);
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(Dc, old);
    DeleteObject(pen);
    return;
  }
  // A dotted line of single pixels: every other pixel, from the line's start.
  for (int x = Line.X1; x < Line.X2; x += 2)
    SetPixel(Dc, x, Y, kRed);
}

void DrawMarker(HDC Dc, const TCompareMarker& Marker, int B) {
  const int x = Marker.X;
  // The first corner is repeated at the end because Polyline, unlike Polygon, does not close the
  // figure. With B = 18 the square runs from y = 13 to y = 17.
  const POINT corners[5] = {{x, B - 5}, {x + 4, B - 5}, {x + 4, B - 1}, {x, B - 1}, {x, B - 5}};
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ oldPen = SelectObject(Dc, pen);
  if (Marker.Filled) {
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ oldBrush = SelectObject(Dc, brush);
    Polygon(Dc, corners, 5);
    SelectObject(Dc, oldBrush);
    DeleteObject(brush);
  } else {
    Polyline(Dc, corners, 5);
  }
  SelectObject(Dc, oldPen);
  DeleteObject(pen);
}

}  // namespace

void cbDateTypeDrawItem(HDC Dc, const RECT& Rect, int Index, const std::string& Word, bool Selected,
                        bool Enabled) {
  // Saved so that the text colour and background mode set below do not leak into the caller's
  // device context.
  const int saved = SaveDC(Dc);
  FillRect(Dc, &Rect, GetSysColorBrush(Selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, GetSysColor(!Enabled   ? COLOR_GRAYTEXT
                               : Selected ? COLOR_HIGHLIGHTTEXT
                                          : COLOR_WINDOWTEXT));
  RECT text = Rect;
  text.left += 2;
  const std::wstring word = W(Word);
  DrawTextW(Dc, word.c_str(), int(word.size()), &text,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  const TComparePicture picture = ComparePicture(Index, Rect.left, Rect.right, Rect.bottom);
  // Lines and markers in the order the picture reads, left to right.
  size_t line = 0, marker = 0;
  // Takes one line and one marker in turn until both lists are used up; two lines and one marker
  // give line, marker, line. A marker is thus painted over the line before it.
  while (line < picture.Lines.size() || marker < picture.Markers.size()) {
    if (line < picture.Lines.size()) DrawLine(Dc, picture.Lines[line++], picture.LineY);
    if (marker < picture.Markers.size()) DrawMarker(Dc, picture.Markers[marker++], Rect.bottom);
  }
  RestoreDC(Dc, saved);
}

}  // namespace tidro::win32

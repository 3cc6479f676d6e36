/*
 * Draws three small pictures with GDI and keeps them in an image list that lives as long as the
 * object. The constructor paints each picture into its own screen-compatible bitmap and adds it
 * with a mask colour, so the order of drawing is the order of the list's indexes.
 */
#include "win32/wizimages.h"

namespace tidro::win32 {

namespace {

constexpr COLORREF kMask = RGB(255, 0, 255);

// Drawing works on a 16-unit grid scaled to the picture's side.
void DrawPicture(HDC Dc, int Side, int Index) {
  // Integer division rounds down: 9 units give 9 pixels at side 16 and 13 at side 24.
  const auto u = [Side](int Units) { return Units * Side / 16; };
  RECT all{0, 0, Side, Side};
  HBRUSH mask = CreateSolidBrush(kMask);
  FillRect(Dc, &all, mask);
  DeleteObject(mask);
  const bool red = Index == 1;
  const COLORREF fill = red ? RGB(229, 57, 53) : RGB(76, 175, 80);
  const COLORREF line = red ? RGB(127, 0, 0) : RGB(27, 94, 32);
  HPEN pen = CreatePen(PS_SOLID, 1, line);
  HBRUSH body = CreateSolidBrush(fill);
  HGDIOBJ oldPen = SelectObject(Dc, pen), oldBrush = SelectObject(Dc, body);
  // The folder, lower right, with its tab.
  Rectangle(Dc, u(4), u(5), u(9), u(7) + 1);
  Rectangle(Dc, u(3), u(6), u(16), u(15));
  // A pen or brush must be out of the device context before it is deleted, so the old ones go back
  // first.
  SelectObject(Dc, oldPen);
  SelectObject(Dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(body);
  // The check box, upper left, in front.
  HPEN boxPen = CreatePen(PS_SOLID, 1, RGB(64, 64, 64));
  oldPen = SelectObject(Dc, boxPen);
  oldBrush = SelectObject(Dc, GetStockObject(WHITE_BRUSH));
  Rectangle(Dc, 0, 0, u(9), u(9));
  SelectObject(Dc, oldBrush);
  SelectObject(Dc, oldPen);
  DeleteObject(boxPen);
  if (Index != 2) {
    HPEN tick = CreatePen(PS_SOLID, Side >= 24 ? 2 : 1, RGB(0, 0, 0));
    oldPen = SelectObject(Dc, tick);
    const POINT points[3] = {{u(2), u(4)}, {u(4), u(6)}, {u(7), u(2)}};
    Polyline(Dc, points, 3);
    SelectObject(Dc, oldPen);
    DeleteObject(tick);
  }
}

}  // namespace

TWizImages::TWizImages(int Side) {
  Images_ = ImageList_Create(Side, Side, ILC_COLOR24 | ILC_MASK, 3, 0);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  for (int index = 0; index < 3; ++index) {
    // Made from the screen's context, because a fresh memory context holds a monochrome bitmap and
    // would yield a bitmap without colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, Side, Side);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DrawPicture(dc, Side, index);
    // The image list needs the bitmap free of any device context, so it is deselected before it is
    // added.
    SelectObject(dc, old);
    // Pixels of the mask colour become transparent; no other part of the picture may use that
    // colour.
    ImageList_AddMasked(Images_, bitmap, kMask);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TWizImages::~TWizImages() {
  if (Images_) ImageList_Destroy(Images_);
}

}  // namespace tidro::win32

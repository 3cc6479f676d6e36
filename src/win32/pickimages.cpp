/*
 * Draws the folder and check box pictures with GDI calls and collects them in two image lists, one
 * for marks and one for check box states. Add paints a picture over a mask colour, which becomes
 * transparent in the list. Pictures get their index from the order in which the constructor adds
 * them, so that order must match the constants used to select them.
 */
#include "win32/pickimages.h"

#include "junktypes/foldertree.h"

namespace tidro::win32 {

namespace {

// A picture must not draw with this colour, or those pixels would turn transparent.
constexpr COLORREF kMask = RGB(255, 0, 255);

struct TFolderColours {
  COLORREF Fill, Tab, Line;
};

const TFolderColours kGreen{RGB(76, 175, 80), RGB(56, 142, 60), RGB(27, 94, 32)};
const TFolderColours kRed{RGB(229, 57, 53), RGB(198, 40, 40), RGB(127, 0, 0)};
const TFolderColours kYellow{RGB(253, 216, 53), RGB(249, 168, 37), RGB(150, 110, 0)};
const TFolderColours kGrey{RGB(189, 189, 189), RGB(158, 158, 158), RGB(97, 97, 97)};

// Drawing works on a 16-unit grid scaled to the picture's side.
struct TCanvas {
  HDC Dc;
  int Side;
  // Multiplying before dividing keeps precision: at Side 20, U(5) is 100 / 16 = 6, where dividing
  // first would give 5.
  int U(int Units) const { return Units * Side / 16; }
  void Box(int L, int T, int R, int B, COLORREF Fill, COLORREF Line) const {
    HBRUSH brush = CreateSolidBrush(Fill);
    HPEN pen = CreatePen(PS_SOLID, 1, Line);
    HGDIOBJ oldBrush = SelectObject(Dc, brush), oldPen = SelectObject(Dc, pen);
    Rectangle(Dc, U(L), U(T), U(R), U(B));
    // GDI objects must be out of the device context before they are deleted, so the old ones go
    // back first.
    SelectObject(Dc, oldBrush);
    SelectObject(Dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
  }
  void Fill(int L, int T, int R, int B, COLORREF Colour) const {
    HBRUSH brush = CreateSolidBrush(Colour);
    RECT r{U(L), U(T), U(R), U(B)};
    FillRect(Dc, &r, brush);
    DeleteObject(brush);
  }
};

void DrawFolder(const TCanvas& C, const TFolderColours& F) {
  C.Box(1, 2, 8, 5, F.Tab, F.Line);
  // Drawn after the tab and starting one unit above its end, so the body covers the tab's lower
  // edge.
  C.Box(1, 4, 15, 14, F.Fill, F.Line);
}

void DrawPlus(const TCanvas& C) {
  C.Box(8, 8, 16, 16, RGB(255, 255, 255), RGB(40, 40, 40));
  C.Fill(11, 9, 13, 15, RGB(0, 0, 0));
  C.Fill(9, 11, 15, 13, RGB(0, 0, 0));
}

void DrawCheckBox(const TCanvas& C, bool Ticked) {
  C.Box(1, 1, 15, 15, RGB(255, 255, 255), RGB(64, 64, 64));
  if (!Ticked) return;
  // The width is at least 2: U(2) is 2 at Side 16, but would be 1 at Side 8.
  HPEN pen = CreatePen(PS_SOLID, C.U(2) > 1 ? C.U(2) : 2, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(C.Dc, pen);
  MoveToEx(C.Dc, C.U(4), C.U(8), nullptr);
  LineTo(C.Dc, C.U(7), C.U(11));
  LineTo(C.Dc, C.U(12), C.U(5));
  SelectObject(C.Dc, old);
  DeleteObject(pen);
}

// Marks and kImage values share one numbering here. Add passes -1 for the empty picture, which
// falls to the default.
void DrawPicture(const TCanvas& C, int Index) {
  switch (Index) {
    case fmAllSubs:
    case kImageAllSubsState:
      DrawFolder(C, kGreen);
      DrawPlus(C);
      break;
    case fmNoSubs:
      DrawFolder(C, kRed);
      DrawPlus(C);
      break;
    case fmListedSubs:
      DrawFolder(C, kGreen);
      break;
    case fmSomeSubs:
      DrawFolder(C, kYellow);
      break;
    case fmNoSubfolders:
      DrawFolder(C, kGrey);
      break;
    case kImageTicked:
      DrawCheckBox(C, true);
      break;
    case kImageUnticked:
      DrawCheckBox(C, false);
      break;
    default:  // an empty picture
      break;
  }
}

// Adds the picture (or an empty one for Index -1) to List.
void Add(HIMAGELIST List, int Side, int Index) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context because a new memory context holds a monochrome bitmap, and one
  // compatible with that would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, Side, Side);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const TCanvas canvas{dc, Side};
  canvas.Fill(0, 0, 16, 16, kMask);
  DrawPicture(canvas, Index);
  // The bitmap must not be selected in a context while the image list reads it. The list keeps its
  // own copy, so the bitmap can be deleted afterwards.
  SelectObject(dc, old);
  ImageList_AddMasked(List, bitmap, kMask);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace

TPickImages::TPickImages(int Side) {
  Images_ = ImageList_Create(Side, Side, ILC_COLOR24 | ILC_MASK, kImageCount, 0);
  for (int i = 0; i < kImageCount; ++i)
    Add(Images_, Side, i);
  States_ = ImageList_Create(Side, Side, ILC_COLOR24 | ILC_MASK, 3, 0);
  // The order fixes the state indexes: 0 empty, 1 unticked, 2 ticked. A tree view takes state
  // image 0 to mean none, so the first slot holds no check box.
  Add(States_, Side, -1);
  Add(States_, Side, kImageUnticked);
  Add(States_, Side, kImageTicked);
}

TPickImages::~TPickImages() {
  if (Images_) ImageList_Destroy(Images_);
  if (States_) ImageList_Destroy(States_);
}

}  // namespace tidro::win32

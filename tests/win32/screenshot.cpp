/*
 * Redraws a window, copies its rectangle off the screen into an in-memory 24-bit bitmap and writes
 * that to disk as an uncompressed BMP file.
 */
#include "screenshot.h"

#include <cstdio>
#include <cstdlib>

namespace tidro::test {

void SaveScreenshot(HWND Window, const std::string& Name) {
  const char* dir = std::getenv("TIDRO_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  RedrawWindow(Window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r;
  GetWindowRect(Window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A positive height makes the rows run bottom-up, which is the order a BMP file keeps them in,
  // so they are written out unchanged.
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // What the screen shows there, the window manager's frame included.
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  // Rows are padded to whole groups of four bytes: 5 pixels take 15 bytes, and (15 + 3) / 4 * 4
  // gives 16.
  const int stride = ((w * 3 + 3) / 4) * 4;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + DWORD(stride * h);
  const std::string path = std::string(dir) + "\\" + Name + ".bmp";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(&fh, sizeof fh, 1, f);
    std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
    std::fwrite(bits, size_t(stride) * size_t(h), 1, f);
    std::fclose(f);
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace tidro::test

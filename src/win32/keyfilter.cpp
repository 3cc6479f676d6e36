/*
 * Swallows chosen characters by subclassing an edit box; the filter function itself travels as the
 * subclass data, so nothing needs freeing.
 */
#include "win32/keyfilter.h"

#include <commctrl.h>

#include "win32/guitext.h"

namespace tidro::win32 {

namespace {

LRESULT CALLBACK FilterProc(HWND Window, UINT Message, WPARAM W, LPARAM L, UINT_PTR,
                            DWORD_PTR Data) {
  if (Message == WM_CHAR) {
    auto filtered = reinterpret_cast<bool (*)(char32_t)>(Data);
    // A character outside the basic plane arrives as two surrogates; neither is filtered.
    if (filtered(char32_t(W))) return 0;
  }
  // The subclass must be gone before the window is, and the message still goes on to the next
  // procedure.
  if (Message == WM_NCDESTROY) RemoveWindowSubclass(Window, FilterProc, 1);
  return DefSubclassProc(Window, Message, W, L);
}

}  // namespace

void FilterTypedKeys(HWND Edit, bool (*Filtered)(char32_t)) {
  SetWindowSubclass(Edit, FilterProc, 1, reinterpret_cast<DWORD_PTR>(Filtered));
}

void PutCleanedText(HWND Edit, const std::string& Text) {
  SetWindowTextW(Edit, W(Text).c_str());
  const int end = GetWindowTextLengthW(Edit);
  // Equal start and end set the caret without selecting text.
  SendMessageW(Edit, EM_SETSEL, WPARAM(end), LPARAM(end));
}

}  // namespace tidro::win32

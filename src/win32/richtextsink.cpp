#include "win32/richtextsink.h"

#include <richedit.h>

#include "win32/guitext.h"

namespace tidro::win32 {

const wchar_t* TRichTextSink::ClassName() {
  static const wchar_t* name = [] {
    if (LoadLibraryW(L"Msftedit.dll")) return L"RICHEDIT50W";
    LoadLibraryW(L"Riched20.dll");
    return L"RichEdit20W";
  }();
  return name;
}

void TRichTextSink::Clear() {
  SetWindowTextW(Control_, L"");
}

void TRichTextSink::SetReadOnly(bool ReadOnly) {
  SendMessageW(Control_, EM_SETREADONLY, ReadOnly, 0);
}

void TRichTextSink::Append(const TTextRun& Run) {
  const int end = GetWindowTextLengthW(Control_);
  SendMessageW(Control_, EM_SETSEL, WPARAM(end), LPARAM(end));
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_SIZE;
  format.dwEffects = (Run.Bold ? CFE_BOLD : 0) | (Run.Italic ? CFE_ITALIC : 0) |
                     (Run.Underline ? CFE_UNDERLINE : 0);
  format.yHeight = Run.Size * 20;  // twips
  SendMessageW(Control_, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
  std::wstring text = W(Run.Text);
  text.append(size_t(Run.LineBreaks), L'\r');
  SendMessageW(Control_, EM_REPLACESEL, FALSE, LPARAM(text.c_str()));
}

void TRichTextSink::ScrollToTop() {
  SendMessageW(Control_, EM_SETSEL, 0, 0);
  SendMessageW(Control_, EM_SCROLLCARET, 0, 0);
}

}  // namespace tidro::win32

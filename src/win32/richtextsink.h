// The description of a junk file type written into a rich-text control (RichEdit), run by
// run in its styles.
#pragma once

#include "junktypes/describe.h"
#include "platform/windows/winapi.h"

namespace tidro::win32 {

class TRichTextSink : public IRichTextSink {
 public:
  explicit TRichTextSink(HWND Control) : Control_(Control) {}
  void Clear() override;
  void SetReadOnly(bool ReadOnly) override;
  void Append(const TTextRun& Run) override;
  void ScrollToTop() override;

  // The class of the rich-text controls (the library is loaded on first use).
  static const wchar_t* ClassName();

 private:
  HWND Control_;
};

}  // namespace tidro::win32

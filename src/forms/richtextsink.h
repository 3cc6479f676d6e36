// The description of a junk file type written into a read-only text edit.
#pragma once

#include "junktypes/describe.h"

class QTextEdit;

namespace tidro {

class TTextEditSink : public IRichTextSink {
 public:
  explicit TTextEditSink(QTextEdit* Edit) : Edit_(Edit) {}
  void Clear() override;
  void SetReadOnly(bool ReadOnly) override;
  void Append(const TTextRun& Run) override;
  void ScrollToTop() override;

 private:
  QTextEdit* Edit_;
};

}  // namespace tidro

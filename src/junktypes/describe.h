// The readable account of one junk file type, written as formatted runs into a rich-text
// control (the wizard's summary page, the properties viewer, the defaults chooser) or as
// plain text (tidro-cli).
#pragma once

#include <string>

#include "junktypes/junkfileobj.h"

namespace tidro {

// One run of the description: a text in one style, followed by line breaks in that style.
struct TTextRun {
  std::string Text;
  bool Bold = false, Italic = false, Underline = false;
  int Size = 10;  // points
  int LineBreaks = 0;
};

// A rich-text control as the description sees it.
class IRichTextSink {
 public:
  virtual ~IRichTextSink() = default;
  virtual void Clear() = 0;
  virtual void SetReadOnly(bool ReadOnly) = 0;
  virtual void Append(const TTextRun& Run) = 0;
  // Moves the caret to the start so that the top of the text shows.
  virtual void ScrollToTop() = 0;
};

// The text a person reads: each run's text, then its line breaks as "\n".
class TPlainTextSink : public IRichTextSink {
 public:
  void Clear() override { Text_.clear(); }
  void SetReadOnly(bool ReadOnly) override { ReadOnly_ = ReadOnly; }
  void Append(const TTextRun& Run) override;
  void ScrollToTop() override {}

  const std::string& Text() const { return Text_; }
  bool ReadOnly() const { return ReadOnly_; }

 private:
  std::string Text_;
  bool ReadOnly_ = false;
};

// Writes the description of Type into Sink: makes it read-only, clears it, appends the runs
// and scrolls to the top. The name, folders and file specifications are escaped as names
// (EscapeName), so none of them can break a line or act on a terminal. LocalDrivesText is
// the all-drives text ("Local drives (C:,D:)"), DateSeparator the user's date separator.
void Describe(const TJunkFileObj& Type, IRichTextSink& Sink, const std::string& LocalDrivesText,
              const std::string& DateSeparator);

// A date as month, day and four-digit year without leading zeros, joined by Separator
// ("5/1/2003").
std::string DescribeDate(TDateTime Date, const std::string& Separator);

}  // namespace tidro

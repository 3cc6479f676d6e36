/*
 * Describes one junk file type as a sequence of styled runs, sent to a sink that knows nothing of
 * the record. Describe goes through the record in a fixed order: name, folders, specifications,
 * restrictions, protected files and method. A line is often made of several runs, and the last of
 * them carries the line break. Numbers that select a word from a table pass through InTable first,
 * so a damaged record still gets a description.
 */
#include "junktypes/describe.h"

#include <cmath>
#include <utility>

#include "util/textutil.h"

namespace tidro {

namespace {

// Ways a run looks.
enum TRunStyle { rsRegular, rsBold, rsBoldUnderline, rsItalic };

// Bold and underline are not exclusive: rsBoldUnderline sets both, while italic stands alone.
TTextRun MakeRun(std::string Text, TRunStyle Style, int Size, int LineBreaks) {
  TTextRun run;
  run.Text = std::move(Text);
  run.Bold = Style == rsBold || Style == rsBoldUnderline;
  run.Underline = Style == rsBoldUnderline;
  run.Italic = Style == rsItalic;
  run.Size = Size;
  run.LineBreaks = LineBreaks;
  return run;
}

// A word of a table; values outside the table (only a damaged list holds them) read as the
// first word, as the list reader turns them into 0.
int InTable(int32_t Value, int Count) {
  return Value >= 0 && Value < Count ? Value : 0;
}

// Dates of the years 1 to 9999.
constexpr double kFirstDate = -693593.0;     // 1 January 0001
// An exclusive bound: 2958465.5, noon of 31 December 9999, is still accepted.
constexpr double kPastLastDate = 2958466.0;  // 1 January 10000

}  // namespace

void TPlainTextSink::Append(const TTextRun& Run) {
  Text_ += Run.Text;
  // A negative count is taken as 0, since converted to size_t it would ask for an enormous string.
  Text_.append(size_t(Run.LineBreaks > 0 ? Run.LineBreaks : 0), '\n');
}

// The check for a finite value is needed beside the two bounds, because NaN compares false with
// both and would reach DecodeDate. The replacement value 0 is 30 December 1899, so such a date
// reads "12/30/1899" with "/" as separator.
std::string DescribeDate(TDateTime Date, const std::string& Separator) {
  // A value that is no date of the calendar (only a damaged list holds one) reads as 0.
  if (!std::isfinite(Date) || Date < kFirstDate || Date >= kPastLastDate) Date = 0;
  int year = 0, month = 0, day = 0;
  DecodeDate(Date, year, month, day);
  // The year always has four digits: 3/4/0999, never 3/4/999.
  std::string yyyy = std::to_string(year);
  // Year 999 has three digits and gets one zero; a year of four digits gets none. The test keeps
  // the unsigned subtraction from going below zero.
  yyyy.insert(0, yyyy.size() < 4 ? 4 - yyyy.size() : 0, '0');
  return std::to_string(month) + Separator + std::to_string(day) + Separator + yyyy;
}

void Describe(const TJunkFileObj& Type, IRichTextSink& Sink, const std::string& LocalDrivesText,
              const std::string& DateSeparator) {
  // Clearing comes before the first run, so a sink used for another type before does not keep the
  // old text.
  Sink.SetReadOnly(true);
  Sink.Clear();
  auto add = [&](std::string Text, TRunStyle Style, int Size, int LineBreaks) {
    Sink.Append(MakeRun(std::move(Text), Style, Size, LineBreaks));
  };

  add("Type: ", rsBold, 14, 0);
  add(EscapeName(Type.Name), rsBoldUnderline, 14, 0);
  add(Type.Enabled ? " (enabled)" : " (disabled)", rsBold, 14, 2);

  // The all-drives set prints the caller's drive text instead of the stored folder entries.
  if (IsAllDrivesSet(Type.Folders)) {
    add("Search " + LocalDrivesText, rsItalic, 12, 1);
  } else {
    add(Type.Folders.size() == 1 ? "Search for files in this folder:"
                                 : "Search for files in these folders:",
        rsItalic, 12, 1);
    for (const FolderEntry& f : Type.Folders) {
      add("\t" + EscapeName(f.Path), rsRegular, 10, 0);
      // A mode other than the two tested reads as a folder with its subfolders.
      const char* mode = f.Mode == smFolderOnly       ? "\t but not its subfolders"
                         : f.Mode == smSubfoldersOnly ? "\t's subfolders only"
                                                      : "\t and its subfolders";
      add(mode, rsItalic, 10, 1);
    }
  }

  // The singular is for exactly one specification; an empty list still gets the plural heading.
  add(Type.DeleteSpecs.size() == 1 ? "Search for files matching this file specification:"
                                   : "Search for files matching these file specifications:",
      rsItalic, 12, 1);
  for (const std::string& spec : Type.DeleteSpecs)
    add("\t" + EscapeName(spec), rsRegular, 10, 1);

  // The three restrictions are independent: one heading stands over however many are set, each on
  // its own line.
  if (Type.RestrictDate || Type.RestrictAge || Type.RestrictSize)
    add("Restrict file matching by date or size:", rsItalic, 12, 1);
  if (Type.RestrictDate) {
    const int kind = InTable(Type.DateCompare, kCompareKindCount);
    add("\tFile date must be ", rsRegular, 10, 0);
    add(std::string(DateCompareWords[kind]) + " ", rsRegular, 10, 0);
    // Comparison kinds after ckAbove are ranges and print both dates; the others print Date1
    // alone. Either way the last date ends the line. Age and size below follow the same rule.
    if (kind > ckAbove) {
      add(DescribeDate(Type.Date1, DateSeparator), rsBold, 10, 0);
      add(" and ", rsRegular, 10, 0);
      add(DescribeDate(Type.Date2, DateSeparator), rsBold, 10, 1);
    } else {
      add(DescribeDate(Type.Date1, DateSeparator), rsBold, 10, 1);
    }
  }
  if (Type.RestrictAge) {
    const int kind = InTable(Type.AgeCompare, kCompareKindCount);
    add("\tFile must be ", rsRegular, 10, 0);
    add(std::string(AgeCompareWords[kind]) + " ", rsRegular, 10, 0);
    // The ages are step numbers, not days, so each is looked up in AgeWords.
    add(AgeWords[InTable(Type.Age1, kAgeStepCount)], rsBold, 10, 0);
    if (kind > ckAbove) {
      add(" and ", rsRegular, 10, 0);
      add(AgeWords[InTable(Type.Age2, kAgeStepCount)], rsBold, 10, 0);
    }
    add(" old", rsRegular, 10, 1);
  }
  if (Type.RestrictSize) {
    const int kind = InTable(Type.SizeCompare, kCompareKindCount);
    add("\tFile size must be ", rsRegular, 10, 0);
    add(std::string(SizeCompareWords[kind]) + " ", rsRegular, 10, 0);
    // The sizes are printed as stored, without conversion; the unit follows once, after the last
    // number.
    add(std::to_string(Type.Size1) + " ", rsBold, 10, 0);
    if (kind > ckAbove) {
      add("and ", rsRegular, 10, 0);
      add(std::to_string(Type.Size2) + " ", rsBold, 10, 0);
    }
    add(SizeUnitWords[InTable(Type.SizeUnits, kSizeUnitCount)], rsRegular, 10, 1);
  }

  // Unlike the search specifications, this section is left out altogether when it is empty.
  if (!Type.ProtectSpecs.empty()) {
    add(Type.ProtectSpecs.size() == 1 ? "Protect files matching this file specification:"
                                      : "Protect files matching these file specifications:",
        rsItalic, 12, 1);
    for (const std::string& spec : Type.ProtectSpecs)
      add("\t" + EscapeName(spec), rsRegular, 10, 1);
  }

  // An empty run with one line break makes the blank line before the method.
  add("", rsRegular, 10, 1);
  add("Clean up matching files by:", rsItalic, 12, 1);
  add(std::string("\t") + MethodWords[InTable(Type.Method, kMethodCount)], rsRegular, 10, 1);

  // Comes last, because the appended text would otherwise leave a long description showing
  // somewhere other than its start.
  Sink.ScrollToTop();
}

}  // namespace tidro

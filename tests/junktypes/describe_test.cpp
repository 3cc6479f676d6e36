/*
 * Checks the text that Describe writes about a junk file type, through two kinds of sink.
 * TRecordingSink keeps styled runs and the order of calls, for tests where fonts or sequence
 * matter; PlainText goes through TPlainTextSink and returns what a reader would see. Type builds a
 * simple object from texts, while CreateFull is used where restrictions are needed. The tests move
 * from a whole description to its folder, specification and restriction sections, then to values
 * outside the known ranges, the date format and repeated use of one sink.
 */
#include "junktypes/describe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tidro {
namespace {

// Keeps the runs and the order of the calls.
class TRecordingSink : public IRichTextSink {
 public:
  std::vector<TTextRun> Runs;
  // Survives Clear, unlike Runs, so the full sequence of calls can be checked afterwards.
  std::string Calls;
  void Clear() override {
    Calls += "clear ";
    Runs.clear();
  }
  void SetReadOnly(bool ReadOnly) override { Calls += ReadOnly ? "readonly " : "editable "; }
  void Append(const TTextRun& Run) override {
    // Neighbouring appends collapse into a single plus sign, so the sequence doesn't depend on how
    // many runs a description has.
    if (Calls.empty() || Calls.back() != '+') Calls += "+";
    Runs.push_back(Run);
  }
  void ScrollToTop() override { Calls += " top"; }

  // Each run as {style size}text followed by "|" per line break; style letters b, i, u.
  std::string Markup() const {
    std::string s;
    for (const auto& r : Runs) {
      s += "{";
      if (r.Bold) s += "b";
      if (r.Italic) s += "i";
      if (r.Underline) s += "u";
      s += std::to_string(r.Size) + "}" + r.Text + std::string(size_t(r.LineBreaks), '|');
    }
    return s;
  }
};

// Describes t with a fixed drive label and also checks that the sink is left read-only. The check
// is an EXPECT because a fatal ASSERT can't be used in a function that returns a value.
std::string PlainText(const TJunkFileObj& t, const std::string& sep = "/") {
  TPlainTextSink sink;
  Describe(t, sink, "Local drives (C:,D:)", sep);
  EXPECT_TRUE(sink.ReadOnly());
  return sink.Text();
}

// Folders and specifications are given as text, one per line, separated by CR LF. Each bit of mask
// belongs to the folder at the same position: a set bit leaves out its subfolders.
std::unique_ptr<TJunkFileObj> Type(const std::string& folders, const std::string& specs,
                                   const std::string& protect = "", uint32_t mask = 0) {
  return TJunkFileObj::CreateFromTexts("Temp folders", true, 0, folders, specs, protect, mask);
}

TEST(Describe, TempFoldersExampleRunByRun) {
  auto t = Type("C:\\TEMP\\", "*.*", "", 1);
  TRecordingSink sink;
  Describe(*t, sink, "Local drives (C:)", "/");
  // Read-only comes first, then the clearing, all the text, and the scroll to the top once the
  // text is in place.
  EXPECT_EQ(sink.Calls, "readonly clear + top");
  // The words about subfolders are a separate italic run after the path, starting with a tab. The
  // empty run with one line break makes the blank line before the clean-up method.
  EXPECT_EQ(sink.Markup(),
            "{b14}Type: {bu14}Temp folders{b14} (enabled)||"
            "{i12}Search for files in this folder:|"
            "{10}\tC:\\TEMP\\{i10}\t but not its subfolders|"
            "{i12}Search for files matching this file specification:|"
            "{10}\t*.*|"
            "{10}|"
            "{i12}Clean up matching files by:|"
            "{10}\tmoving them to the Recycle bin|");
  EXPECT_EQ(PlainText(*t),
            "Type: Temp folders (enabled)\n\nSearch for files in this folder:\n"
            "\tC:\\TEMP\\\t but not its subfolders\n"
            "Search for files matching this file specification:\n\t*.*\n\n"
            "Clean up matching files by:\n\tmoving them to the Recycle bin\n");
}

TEST(Describe, FolderSets) {
  // No folders and a local drives text both mean the local drives, and the label shown is the one
  // passed to Describe: a stored "(X:)" still reads "(C:,D:)". In the last case mask 2 sets only
  // bit 1, so D:\B alone is searched without its subfolders.
  struct {
    const char* Folders;
    uint32_t Mask;
    std::string Lines;
  } cases[] = {
      {"", 0, "Search Local drives (C:,D:)\n"},
      {"Local drives (C:,D:)", 0, "Search Local drives (C:,D:)\n"},
      {"Local drives (X:)", 0, "Search Local drives (C:,D:)\n"},
      {"C:\\A\r\nD:\\B\r\nE:\\", 2,
       "Search for files in these folders:\n\tC:\\A\t and its subfolders\n"
       "\tD:\\B\t but not its subfolders\n\tE:\\\t and its subfolders\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folders);
    auto t = Type(c.Folders, "*.tmp", "", c.Mask);
    EXPECT_EQ(PlainText(*t), "Type: Temp folders (enabled)\n\n" + c.Lines +
                                 "Search for files matching this file specification:\n\t*.tmp\n"
                                 "\nClean up matching files by:\n"
                                 "\tmoving them to the Recycle bin\n");
  }
  // The subfolders-only mode, and its words in italic.
  auto t = Type("C:\\A", "*.tmp");
  // Mask 0 gives the folder and its subfolders, so the third mode is set on the object itself.
  t->Folders[0].Mode = smSubfoldersOnly;
  TRecordingSink sink;
  Describe(*t, sink, "", "/");
  EXPECT_NE(sink.Markup().find("{10}\tC:\\A{i10}\t's subfolders only|"), std::string::npos);
}

TEST(Describe, SpecificationsProtectionsAndMethod) {
  // With no specifications the heading takes the plural and no lines follow it. The section on
  // protected files is left out altogether when there are none.
  auto none = Type("", "");
  none->Enabled = false;
  none->Method = cmDelete;
  EXPECT_EQ(PlainText(*none),
            "Type: Temp folders (disabled)\n\nSearch Local drives (C:,D:)\n"
            "Search for files matching these file specifications:\n\n"
            "Clean up matching files by:\n\tdeleting them permanently\n");

  // Two entries give the plural in both headings. A protected entry may be a full path as well as
  // a pattern, and is shown as written.
  auto two = Type("", "*.a\r\n*.b", "x.a\r\nC:\\y.b");
  two->Method = cmHoldingFolder;
  TRecordingSink sink;
  Describe(*two, sink, "Local drives (C:)", "/");
  EXPECT_EQ(sink.Markup(),
            "{b14}Type: {bu14}Temp folders{b14} (enabled)||"
            "{i12}Search Local drives (C:)|"
            "{i12}Search for files matching these file specifications:|{10}\t*.a|{10}\t*.b|"
            "{i12}Protect files matching these file specifications:|{10}\tx.a|{10}\tC:\\y.b|"
            "{10}|{i12}Clean up matching files by:|{10}\tbacking them up to a holding folder|");

  // The protection heading has its own singular form, chosen by the number of protected entries.
  auto one = Type("", "*.a", "x.a");
  EXPECT_NE(PlainText(*one).find("Protect files matching this file specification:\n\tx.a\n\n"),
            std::string::npos);
}

TEST(Describe, RestrictionLines) {
  const TDateTime may1 = EncodeDate(2003, 5, 1), may10 = EncodeDate(2003, 5, 10);
  // Kind is the comparison number, and its wording depends on the value compared: 1 reads "before"
  // for a date but "older than" for an age. Kinds 3 and 4 show both values, while 0 and 1 show
  // just the first.
  struct {
    const char* Name;
    bool Date, Age, Size;
    int32_t Kind;
    std::string Separator;
    std::string Markup;  // the runs after the restriction heading
  } cases[] = {
      {"date between", true, false, false, 3, "/",
       "{10}\tFile date must be {10}between {b10}5/1/2003{10} and {b10}5/10/2003|"},
      {"date before, period separator", true, false, false, 1, ".",
       "{10}\tFile date must be {10}before {b10}5.1.2003|"},
      {"age older", false, true, false, 1, "/",
       "{10}\tFile must be {10}older than {b10}1 week{10} old|"},
      {"age not between", false, true, false, 4, "/",
       "{10}\tFile must be {10}not between {b10}1 week{10} and {b10}1 month{10} old|"},
      {"size not between", false, false, true, 4, "/",
       "{10}\tFile size must be {10}not between {b10}10 {10}and {b10}20 {10}KB|"},
      {"size exactly", false, false, true, 0, "/",
       "{10}\tFile size must be {10}exactly {b10}10 {10}KB|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The same Kind goes to the date, age and size comparisons, but only the one switched on may
    // appear. Age steps 2 and 3 read as 1 week and 1 month.
    auto t = TJunkFileObj::CreateFull("R", true, 0, {}, {"*.x"}, {}, c.Date, c.Kind, may1, may10,
                                      c.Age, c.Kind, 2, 3, c.Size, c.Kind, 10, 20, suKB);
    TRecordingSink sink;
    Describe(*t, sink, "L", c.Separator);
    // The searched text runs from the last specification to the clean-up heading, so an extra or
    // missing restriction line in between makes the search fail.
    EXPECT_NE(sink.Markup().find("{10}\t*.x|{i12}Restrict file matching by date or size:|" +
                                 c.Markup + "{10}|{i12}Clean up"),
              std::string::npos)
        << sink.Markup();
  }
  // The plain lines a person reads.
  auto all = TJunkFileObj::CreateFull("R", true, 0, {}, {"*.x"}, {}, true, 3, may1, may10, true, 1,
                                      2, 0, true, 4, 10, 20, suKB);
  EXPECT_NE(PlainText(*all).find("Restrict file matching by date or size:\n"
                                 "\tFile date must be between 5/1/2003 and 5/10/2003\n"
                                 "\tFile must be older than 1 week old\n"
                                 "\tFile size must be not between 10 and 20 KB\n\n"),
            std::string::npos);
  // Values with their restrictions off show nothing.
  auto off = TJunkFileObj::CreateFull("R", true, 0, {}, {"*.x"}, {}, false, 3, may1, may10, false,
                                      1, 2, 0, false, 4, 10, 20, suKB);
  EXPECT_EQ(PlainText(*off).find("Restrict"), std::string::npos);
  // The search is case-sensitive: "File" starts the restriction lines, while the headings that
  // remain contain "files" in lower case.
  EXPECT_EQ(PlainText(*off).find("File"), std::string::npos);
}

TEST(Describe, ValuesOutsideTheTablesReadAsTheFirstWord) {
  // Method 7, the comparison numbers 9, -1 and 5, age step 99 and size unit 3 all fall back to the
  // first entry of their tables. A date that isn't a number reads as day zero, 12/30/1899.
  auto t = TJunkFileObj::CreateFull("R", true, 7, {}, {"*.x"}, {}, true, 9, NAN, 0, true, -1, 99, 0,
                                    true, 5, 1, 2, 3);
  EXPECT_NE(PlainText(*t).find("\tFile date must be exactly 12/30/1899\n"
                               "\tFile must be exactly 1 day old\n"
                               "\tFile size must be exactly 1 bytes\n"),
            std::string::npos);
  EXPECT_NE(PlainText(*t).find("\tmoving them to the Recycle bin\n"), std::string::npos);
  // C++ leaves converting so large a double to an integer undefined, so the value needs a range
  // check before a date is worked out. The line after it shows that the last day of year 9999 is
  // still accepted.
  EXPECT_EQ(DescribeDate(1e300, "/"), "12/30/1899");
  EXPECT_EQ(DescribeDate(EncodeDate(9999, 12, 31), "-"), "12-31-9999");
}

TEST(Describe, YearsAlwaysHaveFourDigits) {
  // Only the year is padded with zeros; month and day keep their natural length, so 4 March 999
  // reads 3/4/0999.
  struct {
    int Y, M, D;
    const char* Separator;
    const char* Expected;
  } cases[] = {
      {999, 3, 4, "/", "3/4/0999"},    {1, 1, 1, ".", "1.1.0001"},
      {45, 12, 31, "/", "12/31/0045"}, {100, 2, 28, "-", "2-28-0100"},
      {1000, 5, 6, "/", "5/6/1000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DescribeDate(EncodeDate(c.Y, c.M, c.D), c.Separator), c.Expected) << c.Y;
  // The written description uses the same form.
  auto t = TJunkFileObj::CreateFull("Old", true, 0, {}, {"*.x"}, {}, true, 0, EncodeDate(999, 3, 4),
                                    0, false, 0, 0, 0, false, 0, 0, 0, 0);
  EXPECT_NE(PlainText(*t).find(" 3/4/0999\n"), std::string::npos) << PlainText(*t);
}

TEST(Describe, ReplacesEarlierContent) {
  TPlainTextSink sink;
  Describe(*Type("", "*.a"), sink, "L", "/");
  // A copy, so the second call can't change it. That call writes to a sink already made read-only,
  // and without clearing first the text would appear twice.
  const std::string first = sink.Text();
  Describe(*Type("", "*.a"), sink, "L", "/");
  EXPECT_EQ(sink.Text(), first);
}

}  // namespace
}  // namespace tidro

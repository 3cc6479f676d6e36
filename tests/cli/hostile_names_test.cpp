// Names that would act instead of being shown: escape sequences that retitle a terminal and
// clear it, line breaks that would forge log lines, tabs, DEL, C1 controls, bytes that are
// not UTF-8, and markup. Through tidro-cli list, describe, test and clean, every such name
// reaches the logs and the terminal as one line of visible text, and the files themselves
// are handled with their exact names.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"
#include "support/treesnapshot.h"
#include "util/textutil.h"

namespace tidro {
namespace {

using test::TCliUnderTest;
using test::TSandbox;

// A file name below C:\h and the line the log shows for it.
struct THostileName {
  std::string Name;
  std::string LogPath;
};

const std::vector<THostileName>& NameTable() {
  static const std::vector<THostileName> names = {
      {"plain.tmp", "C:\\h\\plain.tmp"},
      // Sets the terminal's title and clears the screen when printed raw; the separator
      // before it is doubled, as an escape follows it.
      {"\x1b]0;pwned\x07\x1b[2Jz.tmp", "C:\\h\\\\\\x1b]0;pwned\\x07\\x1b[2Jz.tmp"},
      {"forged\r\nERR\tfake.tmp", "C:\\h\\forged\\x0d\\x0aERR\\x09fake.tmp"},
      {"lf\nonly.tmp", "C:\\h\\lf\\x0aonly.tmp"},
      {"cr\ronly.tmp", "C:\\h\\cr\\x0donly.tmp"},
      {"tab\tname.tmp", "C:\\h\\tab\\x09name.tmp"},
      {"del\x7f.tmp", "C:\\h\\del\\x7f.tmp"},
      {"csi\xc2\x9b"
       "2J.tmp",
       "C:\\h\\csi\\xc2\\x9b2J.tmp"},
      {"bad\xff\xfe.tmp", "C:\\h\\bad\\xff\\xfe.tmp"},
      {"cut\xe2\x82.tmp", "C:\\h\\cut\\xe2\\x82.tmp"},
      {"<b>bold<i>italic.tmp", "C:\\h\\<b>bold<i>italic.tmp"},
      {"<img src=x onerror=alert(1)>.tmp", "C:\\h\\<img src=x onerror=alert(1)>.tmp"},
      // Looks like an escape: the separator before it is doubled, so it reads back.
      {"x1b.tmp", "C:\\h\\\\x1b.tmp"},
      {"caf\xc3\xa9.tmp", "C:\\h\\caf\xc3\xa9.tmp"},
  };
  return names;
}

const char kTypeName[] = "<b>Evil</b>\x1b[31m\r\nType";
const char kTypeNameShown[] = "<b>Evil</b>\\x1b[31m\\x0d\\x0aType";
// The forged line a raw name would put into the log.
const char kForgedLine[] = "\r\nERR\tfake.tmp\r\n";

// What in Text could act on a terminal or break a line: a control byte other than a tab or
// the line breaks Breaks allows, DEL, a C1 control (U+0080..U+009F), or invalid UTF-8.
std::string RawControls(const std::string& Text, const std::string& Breaks) {
  std::string found;
  for (size_t i = 0; i < Text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(Text[i]);
    const bool lineBreak = Breaks == "\r\n" ? Text.compare(i, 2, "\r\n") == 0 ||
                                                  (c == '\n' && i > 0 && Text[i - 1] == '\r')
                                            : c == '\n';
    if ((c < 0x20 && c != '\t' && !lineBreak) || c == 0x7f)
      found += "byte " + std::to_string(c) + " at " + std::to_string(i) + "; ";
    if (c == 0xc2 && i + 1 < Text.size() && static_cast<unsigned char>(Text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(Text[i + 1]) <= 0x9f)
      found += "C1 control at " + std::to_string(i) + "; ";
  }
  if (!IsValidUtf8(Text)) found += "invalid UTF-8; ";
  return found;
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
    ++n;
  return n;
}

// The file lines of a log: the lines that begin with a tab or with "ERR".
std::vector<std::string> FileLines(const std::string& Log) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = Log.find("\r\n"); end != std::string::npos;
       start = end + 2, end = Log.find("\r\n", start)) {
    const std::string line = Log.substr(start, end - start);
    if (!line.empty() && (line[0] == '\t' || line.rfind("ERR", 0) == 0)) lines.push_back(line);
  }
  return lines;
}

class HostileNameRuns : public ::testing::Test {
 protected:
  ~HostileNameRuns() override { test::RemoveTree(Box.Root() + "/c"); }

  void MakeFiles() {
    for (const auto& n : NameTable())
      Box.WriteFile("c/h/" + n.Name, "junk " + n.Name);
  }
  void SaveType(int Method) {
    TJunkList rows;
    rows.push_back(TJunkFileObj::CreateFromTexts(kTypeName, true, Method, "C:\\h", "*.tmp", "", 0));
    Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
  }
  // Checks one log: the type header shows the escaped type name, each file has exactly its
  // one line, and nothing in the log is a raw control character.
  void CheckLog(const std::string& Log, const std::string& Header) {
    EXPECT_EQ(RawControls(Log, "\r\n"), "");
    EXPECT_EQ(CountOf(Log, "\"" + std::string(kTypeNameShown) + "\"" + Header + "\r\n"), 1u) << Log;
    const auto lines = FileLines(Log);
    EXPECT_EQ(lines.size(), NameTable().size()) << Log;
    for (const auto& n : NameTable())
      EXPECT_EQ(CountOf(Log, "\r\n\t" + n.LogPath + "\r\n"), 1u) << n.LogPath;
    EXPECT_EQ(Log.find(kForgedLine), std::string::npos);
  }

  TSandbox Box;
  TCliUnderTest Cli{Box};
};

TEST_F(HostileNameRuns, ListAndDescribeShowTheTypeNameAsText) {
  SaveType(2);
  auto r = Cli.Run({"list"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "1\tx\t2\t" + std::string(kTypeNameShown) + "\n");
  r = Cli.Run({"describe", "1"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(RawControls(r.Out, "\n"), "");
  EXPECT_EQ(r.Out.rfind("Type: " + std::string(kTypeNameShown) + " (enabled)\n", 0), 0u) << r.Out;
  // An argument that is no number is echoed as text too.
  r = Cli.Run({"describe", "\x1b[2J"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(RawControls(r.Err, "\n"), "");
  EXPECT_NE(r.Err.find("no junk file type \\x1b[2J "), std::string::npos) << r.Err;
}

TEST_F(HostileNameRuns, TestAndCleanWriteOneVisibleLinePerFileWithEveryMethod) {
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    MakeFiles();
    SaveType(method);
    const auto before = test::SnapshotTree(Box.Path("c"));

    auto r = Cli.Run({"test"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(RawControls(r.Out, "\n"), "");
    EXPECT_EQ(RawControls(r.Err, "\n"), "");
    static const char* const kDone[] = {"sent to Recycle Bin", "moved to holding folder",
                                        "deleted permanently"};
    CheckLog(Box.ReadFile("bin/tidro.TEST.TXT"),
             std::string(" files would have been ") + kDone[method]);
    EXPECT_EQ(test::SnapshotTree(Box.Path("c")), before);

    r = Cli.Run({"clean"});
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_EQ(RawControls(r.Out, "\n"), "");
    EXPECT_EQ(RawControls(r.Err, "\n"), "");
    CheckLog(Box.ReadFile("bin/tidro.LOG.TXT"), std::string(" files have been ") + kDone[method]);

    // The files went by their exact names; the holding folder and the trash keep them.
    for (const auto& n : NameTable()) {
      EXPECT_FALSE(Box.Exists("c/h/" + n.Name)) << n.LogPath;
      if (method == 1) {
        EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/h/" + n.Name), "junk " + n.Name);
      } else if (method == 0) {
        EXPECT_EQ(Box.ReadFile("home/.local/share/Trash/files/" + n.Name), "junk " + n.Name);
      }
    }

    test::RemoveTree(Box.Path("c"));
    test::RemoveTree(Box.Path("home/.local"));
    Box.MakeDir("c");
    Box.WriteFile("bin/tidro.LOG.TXT", "");  // the next run's log starts afresh
  }
}

}  // namespace
}  // namespace tidro

// tidro-cli clean, test and count, run as a program on sandbox drives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "junktypes/listfile.h"
#include "platform/platform.h"
#include "program/sizetext.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TCliUnderTest;
using test::TSandbox;

// The rules that frame the expected logs: stars around the header and the trailer, dashes under a
// type's heading. Their length is compared too, so 60 has to match what the program writes.
const std::string kStars(60, '*');
const std::string kDashes(60, '-');

// Ends every line with CR LF, the last one included, so an empty string at the end of the list
// stands for a blank line: "a" and "" give "a\r\n\r\n". The log comparisons are byte for byte and
// depend on this.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines)
    out += l + "\r\n";
  return out;
}

// The log with the text after the date and time lines' fixed words replaced by "#".
std::string Masked(const std::string& log) {
  // No entry is the beginning of another, so a line matches at most one of them and their order
  // does not matter.
  static const char* const kDated[] = {"Tidro Log - ", "Tidro TEST Log - ", "Tidro finished at ",
                                       "Tidro finished testing at "};
  std::string out;
  size_t pos = 0;
  while (pos < log.size()) {
    size_t end = log.find("\r\n", pos);
    // The line keeps its CR LF, which also moves pos past it. A last line without a line end runs
    // to the end of the log, so the loop still stops.
    end = end == std::string::npos ? log.size() : end + 2;
    std::string line = log.substr(pos, end - pos);
    // The replacement brings its own CR LF because it takes the place of the whole line, line end
    // included.
    for (const char* prefix : kDated)
      if (line.rfind(prefix, 0) == 0) line = std::string(prefix) + "#\r\n";
    out += line;
    pos = end;
  }
  return out;
}

// A type that searches each of its folders without subfolders (mask bit set) or with them.
std::unique_ptr<TJunkFileObj> Type(const std::string& name, int32_t method,
                                   const std::string& folders, uint32_t mask = 0xFFFFFFFFu,
                                   const std::string& specs = "*.tmp") {
  // The type is enabled. Method 0 sends files to the Recycle Bin, 1 moves them to the holding
  // folder and 2 deletes them, as the log headings below show. The default mask has all bits set,
  // so no folder's subfolders are searched; 0 searches them all.
  return TJunkFileObj::CreateFromTexts(name, true, method, folders, specs, "", mask);
}

// Gives each test its own sandbox and a CLI bound to it. A test saves its types and files first
// and then runs the program, which reads them from the sandbox; results are checked through the
// exit code, the output, the logs and the files left.
class CliRuns : public ::testing::Test {
 protected:
  // Replaces the whole list, so a test can call it again for its next case. Callers move their
  // rows in.
  void SaveTypes(TJunkList rows) { Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows)); }
  std::string Log() { return Masked(Box.ReadFile("bin/tidro.LOG.TXT")); }
  // Unlinking a file on POSIX depends on the folder's permissions, not the file's, so the refusal
  // expected for such a file comes from the program respecting the mode. A failed assertion here
  // leaves just this helper, and the calling test goes on.
  void ReadOnly(const std::string& relative) {
    ASSERT_EQ(chmod(Box.Path(relative).c_str(), 0444), 0);
  }
  static std::string Trash(const std::string& relative) {
    return "home/.local/share/Trash/" + relative;
  }

  // Must stay declared before Cli, which is constructed from it and destroyed before it.
  TSandbox Box;
  TCliUnderTest Cli{Box};
};

// One type for each method and a fourth whose single file is read-only, so that one run shows all
// three ways of removal and a failure that does not undo the others.
TEST_F(CliRuns, CleanUpWithEachMethodAndAReadOnlyFailure) {
  TJunkList rows;
  rows.push_back(Type("Bin", 0, "C:\\r0"));
  rows.push_back(Type("Hold", 1, "C:\\r1", 0));
  rows.push_back(Type("Gone", 2, "C:\\r2"));
  rows.push_back(Type("Locked", 2, "C:\\ro"));
  SaveTypes(std::move(rows));
  // The three removable files hold 5, 7 and 3 bytes, which makes the 15 bytes of the summary and
  // the log. The byte of the locked file is not counted because it stays.
  Box.WriteFile("c/r0/a b.tmp", "12345");
  Box.WriteFile("c/r1/sub/b.tmp", "1234567");
  Box.WriteFile("c/r2/c.tmp", "123");
  Box.WriteFile("c/ro/locked.tmp", "1");
  ReadOnly("c/ro/locked.tmp");
  const std::string list = Box.ReadFile("bin/tidro.DAT");

  auto r = Cli.Run({"clean"});
  // A run that reaches its end but fails to remove some file exits with 1, not 0.
  EXPECT_EQ(r.ExitCode, 1);
  // The savings are put in the future here because two of the three files still take up space, in
  // the trash and in the holding folder. The second run deletes all its files for good and gets
  // the other wording.
  EXPECT_EQ(r.Out,
            "Tidro processed 4 junk file types and removed 3 junk files. 1 files could not be "
            "removed. Check the log for details.\nWhen all of these files are permanently "
            "deleted, you will realize a savings of at least 15 bytes\nLog: " +
                Cli.ProgramFile(".LOG.TXT") + "\n");
  // A blank line separates two types, but the last type is followed directly by the stars. The two
  // empty strings at the end are the blank lines that set this run apart from the next one in the
  // log.
  const std::string firstRun = Lines({kStars,
                                      "Tidro Log - #",
                                      kStars,
                                      "\"Bin\" files have been sent to Recycle Bin",
                                      kDashes,
                                      "\tC:\\r0\\a b.tmp",
                                      "",
                                      "\"Hold\" files have been moved to holding folder",
                                      kDashes,
                                      "\tC:\\r1\\sub\\b.tmp",
                                      "",
                                      "\"Gone\" files have been deleted permanently",
                                      kDashes,
                                      "\tC:\\r2\\c.tmp",
                                      "",
                                      "\"Locked\" files have been deleted permanently",
                                      kDashes,
                                      "ERR\tC:\\ro\\locked.tmp",
                                      "\t* Permission denied",
                                      kStars,
                                      "Tidro finished at #",
                                      "Processed 4 junk file types and removed 3 junk files.",
                                      "TOTAL: 15 bytes  (files may occupy more space on disk)",
                                      kStars,
                                      "",
                                      ""});
  EXPECT_EQ(Log(), firstRun);

  // The Recycle Bin is the desktop's trash, with the info file naming the original place.
  EXPECT_FALSE(Box.Exists("c/r0/a b.tmp"));
  // The trash keeps the plain file name, space included, while the Path entry of the info file is
  // percent-encoded, so the same space is %20 there.
  EXPECT_EQ(Box.ReadFile(Trash("files/a b.tmp")), "12345");
  EXPECT_NE(Box.ReadFile(Trash("info/a b.tmp.trashinfo"))
                .find("Path=" + Box.Path("c/r0/a%20b.tmp") + "\n"),
            std::string::npos);
  // The holding folder lies in the drive's root and repeats the path below it, so C:\r1\sub\b.tmp
  // keeps both its folders.
  EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/r1/sub/b.tmp"), "1234567");
  EXPECT_FALSE(Box.Exists("c/r1/sub/b.tmp"));
  EXPECT_FALSE(Box.Exists("c/r2/c.tmp"));
  EXPECT_TRUE(Box.Exists("c/ro/locked.tmp"));
  EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), list);  // the run does not rewrite the list

  // A second run is appended to the same log.
  Box.WriteFile("c/r2/d.tmp", "1234");
  // Only the file's mode changes, and that is enough for the second run to remove it: its 1 byte
  // and the 4 of d.tmp make the 5 bytes expected below.
  ASSERT_EQ(chmod(Box.Path("c/ro/locked.tmp").c_str(), 0644), 0);
  r = Cli.Run({"clean"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out,
            "Tidro processed 4 junk file types and removed 2 junk files.\nBy permanently "
            "deleting these files you have realized a savings of at least 5 bytes\nLog: " +
                Cli.ProgramFile(".LOG.TXT") + "\n");
  // The first run's text must still be there unchanged in front. Types that find nothing this time
  // keep their heading and dashes, with no file lines under them.
  EXPECT_EQ(Log(), firstRun + Lines({kStars,
                                     "Tidro Log - #",
                                     kStars,
                                     "\"Bin\" files have been sent to Recycle Bin",
                                     kDashes,
                                     "",
                                     "\"Hold\" files have been moved to holding folder",
                                     kDashes,
                                     "",
                                     "\"Gone\" files have been deleted permanently",
                                     kDashes,
                                     "\tC:\\r2\\d.tmp",
                                     "",
                                     "\"Locked\" files have been deleted permanently",
                                     kDashes,
                                     "\tC:\\ro\\locked.tmp",
                                     kStars,
                                     "Tidro finished at #",
                                     "Processed 4 junk file types and removed 2 junk files.",
                                     "TOTAL: 5 bytes  (files may occupy more space on disk)",
                                     kStars,
                                     "",
                                     ""}));
}

// Two types find the same file and a third finds another one in a subfolder. The shared file must
// count once, and it is made larger than the Recycle Bin may hold so that the warning and the
// statistics appear.
TEST_F(CliRuns, TestRunWithADuplicateAndADriveOverItsRecycleBinCapacity) {
  // Independent settings: drive C may give 1 percent to the Recycle Bin.
  std::string purge(72, '\0');
  // The entries are two bytes wide and start at offset 8; just their low byte is set. C is entry 2
  // counted from A, so offset 12 gets 1 percent and the others keep 10.
  purge[0] = 72;
  for (int i = 0; i < 28; ++i)
    purge[8 + 2 * i] = 10;
  purge[8 + 2 * 2] = 1;
  // Builds the comma-separated form of a .reg file, two hex digits a byte, so the block begins
  // "48,00". Reading the bytes as unsigned keeps a value above 127 from being widened with its
  // sign.
  std::string hex;
  for (unsigned char b : purge) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", b);
    hex += (hex.empty() ? "" : ",") + std::string(buf);
  }
  Box.WriteFile("registry/HKEY_LOCAL_MACHINE.reg",
                "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                "explorer\\BitBucket]\n\"PurgeInfo\"=hex:" +
                    hex + "\n\"C\"=dword:00000000\n");

  // The test asks the platform layer itself for the drive size and the locale, since both depend
  // on the machine and the expected texts are built from them.
  auto platform = CreatePosixPlatform({{'C', Box.Path("c")}});
  const int64_t driveSize = int64_t(*platform->DriveTotalSize('C'));
  const int64_t capacity = driveSize / 100;
  // More than twice the capacity, so the file is too big on a disk of any size. With a drive of
  // 1,000,000,000 bytes the capacity is 10,000,000 and the file has 20,012,345.
  const int64_t big = capacity * 2 + 12345;
  // A sparse file: its size counts, without taking the space.
  const std::string bigPath = Box.WriteFile("c/t/big.tmp");
  ASSERT_EQ(truncate(bigPath.c_str(), big), 0);
  Box.WriteFile("c/t/sub/small.log", "12");

  TJunkList rows;
  // The order matters: the first type to find big.tmp gets it, and the second one lists it in
  // parentheses as a dupe without adding to the count or the total.
  rows.push_back(Type("Bin", 0, "C:\\t"));
  rows.push_back(Type("Again", 2, "C:\\t"));
  rows.push_back(Type("Logs", 1, "C:\\t", 0, "*.log"));
  SaveTypes(std::move(rows));
  const TLocaleInfo locale = platform->Locale();
  char stats[200];
  // The share is the whole percent plus one, in at least two digits. For the drive of
  // 1,000,000,000 bytes, 20,012,345 * 100 / 1,000,000,000 is 2, so the line ends in (03%).
  std::snprintf(stats, sizeof stats, "c:\\ %12s, Size: %12s (01%%) *ERROR* (%.2lld%%)",
                FormatSize(big, locale).c_str(), FormatSize(capacity, locale).c_str(),
                (long long)(big * 100 / driveSize + 1));

  for (int run = 0; run < 2; ++run) {  // a second test run replaces the test log
    const auto r = Cli.Run({"test"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out,
              "Tidro tested 3 junk file types and found 2 junk files.\nIf all of these files "
              "were permanently deleted, you would realize a savings of at least " +
                  FormatSize(big + 2, locale) +
                  ".\n\nWARNING: The Recycle Bin is set too small on at least one of your "
                  "drives. If you were to clean up this set of junk file types, you would not "
                  "be able to restore all of the files that were sent to the Recycle "
                  "Bin.\n\nYou will find Recycle Bin statistics at the end of the test "
                  "log.\nLog: " +
                  Cli.ProgramFile(".TEST.TXT") + "\n");
    EXPECT_EQ(
        Masked(Box.ReadFile("bin/tidro.TEST.TXT")),
        Lines({kStars,
               "Tidro TEST Log - #",
               kStars,
               "\"Bin\" files would have been sent to Recycle Bin",
               kDashes,
               "\tC:\\t\\big.tmp",
               "",
               "\"Again\" files would have been deleted permanently",
               kDashes,
               "\t(C:\\t\\big.tmp) dupe",
               "",
               "\"Logs\" files would have been moved to holding folder",
               kDashes,
               "\tC:\\t\\sub\\small.log",
               kStars,
               "Tidro finished testing at #",
               "Processed 3 junk file types and found 2 junk files.",
               "TOTAL: " + FormatSize(big + 2, locale) + "  (files may occupy more space on disk)",
               kStars,
               "Recycle Bin statistics:",
               stats,
               kStars}));
  }
  // A test run leaves the files where they are and writes to its own log, so the clean-up log must
  // not even exist.
  EXPECT_TRUE(Box.Exists("c/t/big.tmp"));
  EXPECT_TRUE(Box.Exists("c/t/sub/small.log"));
  EXPECT_FALSE(Box.Exists("bin/tidro.LOG.TXT"));
}

// The first type's folder does not exist and the second's holds no match; neither is an error.
// With nothing removed, the savings sentence and the TOTAL line are left out.
TEST_F(CliRuns, RunWhoseTypesFindNothing) {
  TJunkList rows;
  rows.push_back(Type("Empty", 2, "C:\\none"));
  rows.push_back(Type("Other", 0, "C:\\"));
  SaveTypes(std::move(rows));
  Box.WriteFile("c/keep.txt", "x");
  const auto r = Cli.Run({"clean"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out, "Tidro processed 2 junk file types and removed 0 junk files.\nLog: " +
                       Cli.ProgramFile(".LOG.TXT") + "\n");
  EXPECT_EQ(Log(),
            Lines({kStars, "Tidro Log - #", kStars, "\"Empty\" files have been deleted permanently",
                   kDashes, "", "\"Other\" files have been sent to Recycle Bin", kDashes, kStars,
                   "Tidro finished at #", "Processed 2 junk file types and removed 0 junk files.",
                   kStars, "", ""}));
}

TEST_F(CliRuns, ARunLockThatCannotBeOpenedIsNamedWithoutTheHintToWait) {
  TJunkList rows;
  rows.push_back(Type("Junk", 2, "C:\\j"));
  SaveTypes(std::move(rows));
  Box.WriteFile("c/j/a.tmp", "a");
  // A folder in the lock's place: no other run holds it, and waiting would never end.
  Box.MakeDir("home/run/tidro/tidro.run.lock");
  const auto r = Cli.Run({"clean"});
  // Exit code 5 stands for a run that did not take place, here for want of the lock and further
  // down because the question was answered with No.
  EXPECT_EQ(r.ExitCode, 5);
  EXPECT_NE(r.Err.find(Box.Path("home/run/tidro/tidro.run.lock")), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("--wait"), std::string::npos) << r.Err;
  EXPECT_TRUE(Box.Exists("c/j/a.tmp"));
}

// The command line changes the list only through its list commands: the Recycle Bin check
// takes its types out of this run, and says so, whatever the answer.
TEST_F(CliRuns, DisabledRecycleBinSkipsItsTypesForThisRunAndLeavesTheList) {
  std::string purge(72, '\0');
  // Byte 4 is what differs from the per-drive block above, where it stays 0. The byte at 62 is 0
  // from the fill already and is set to show the percentage.
  purge[0] = 72, purge[4] = 1, purge[62] = 0;  // one setting for all drives, 0 percent
  std::string hex;
  for (unsigned char b : purge) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", b);
    hex += (hex.empty() ? "" : ",") + std::string(buf);
  }
  Box.WriteFile("registry/HKEY_LOCAL_MACHINE.reg",
                "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                "explorer\\BitBucket]\n\"PurgeInfo\"=hex:" +
                    hex + "\n");
  TJunkList rows;
  // Both types match x.tmp. Once the Recycle Bin type is skipped, the file falls to the second
  // type and is deleted.
  rows.push_back(Type("Bin", 0, "C:\\a"));
  rows.push_back(Type("Gone", 2, "C:\\a"));
  SaveTypes(std::move(rows));
  const std::string list = Box.ReadFile("bin/tidro.DAT");
  Box.WriteFile("c/a/x.tmp", "1");
  // Without --yes the question is answered with No, so neither command may touch the file, write a
  // log or change the list.
  for (const char* command : {"test", "clean"}) {
    SCOPED_TRACE(command);
    const auto r = Cli.Run({command});
    EXPECT_EQ(r.ExitCode, 5);
    EXPECT_NE(r.Out.find("1 junk file types that rely on the Recycle Bin have been disabled.\n\n"
                         "Please see the help"),
              std::string::npos);
    EXPECT_NE(r.Out.find("\n\nDo you want to proceed?\nAnswer: No"), std::string::npos);
    EXPECT_TRUE(Box.Exists("c/a/x.tmp"));
    EXPECT_FALSE(Box.Exists("bin/tidro.LOG.TXT"));
    EXPECT_FALSE(Box.Exists("bin/tidro.TEST.TXT"));
    EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), list);
  }
  // The fields are position, enabled mark, method and name. The x beside Bin shows that it is
  // still enabled in the saved list.
  EXPECT_EQ(Cli.Run({"list"}).Out, "1\tx\t0\tBin\n2\tx\t2\tGone\n");

  // With --yes the run goes on without the disabled type, for this run only.
  const auto yes = Cli.Run({"--yes", "clean"});
  EXPECT_EQ(yes.ExitCode, 0);
  EXPECT_EQ(yes.Err, "tidro-cli: skipped in this run (the list is unchanged): \"Bin\"\n");
  EXPECT_FALSE(Box.Exists("c/a/x.tmp"));
  EXPECT_EQ(Log().find("\"Bin\""), std::string::npos);
  EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), list);
}

// The directory search drops the periods and spaces that end a specification; a name that
// ends in one is still a name like any other.
TEST_F(CliRuns, ASpecificationEndingInPeriodsOrSpacesSearchesWithoutThem) {
  for (const char* name : {"a.tmp", "readme", "b.txt", "c.tmp.", "d.tmp "})
    Box.WriteFile(std::string("c/w/") + name, "x");
  // Listed has to be in sorted order because the names found are sorted before the comparison.
  struct TCase {
    std::string Spec;
    std::vector<std::string> Listed;  // sorted
  };
  // "*.tmp " is searched as "*.tmp", which matches neither "c.tmp." nor "d.tmp ", whose endings
  // belong to their names. "*.*" takes all five, even readme, which has no period.
  const TCase cases[] = {
      {"*.tmp ", {"a.tmp"}},
      {"readme..", {"readme"}},
      {"*. ", {"c.tmp.", "readme"}},  // as "*": the names without an extension
      {"*.*", {"a.tmp", "b.txt", "c.tmp.", "d.tmp ", "readme"}},
  };
  for (const TCase& c : cases) {
    TJunkList rows;
    rows.push_back(Type("T", 2, "C:\\w", 0xFFFFFFFFu, c.Spec));
    SaveTypes(std::move(rows));
    const auto r = Cli.Run({"test", "--null"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<std::string> listed;
    // With --null each path ends in a NUL, so a name ending in a space comes through whole. The
    // loop takes the text up to each NUL and steps past it; text after the last one would be
    // ignored.
    for (size_t at = 0, end; (end = r.Out.find('\0', at)) != std::string::npos; at = end + 1)
      listed.push_back(std::filesystem::path(r.Out.substr(at, end - at)).filename().string());
    // The order in which a directory returns its entries is not fixed.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.Listed) << "[" << c.Spec << "]";
  }
}

// A copy of the program that keeps its list and logs beside itself still has per-user
// folders, where the run lock and the journals are: no run searches them, even when they lie
// in a searched folder.
TEST_F(CliRuns, ThePerUserFoldersAreNeverSearchedAlsoForACopyThatKeepsItsFilesBesideIt) {
  // Changes the values in place, so a variable missing from the list would not be added. The runs
  // below then have their per-user folders inside drive C.
  for (auto& [name, value] : Cli.Options.Env) {
    if (name == "XDG_DATA_HOME") value = Box.Path("c/data");
    if (name == "XDG_STATE_HOME") value = Box.Path("c/state");
    if (name == "XDG_RUNTIME_DIR") value = Box.Path("c/run");
  }
  // A runtime folder is expected to be accessible to its owner alone.
  ASSERT_EQ(chmod(Box.MakeDir("c/run").c_str(), 0700), 0);
  // Lies beside the program's own folder, not in it, so it must be found: the exclusion may not
  // cover the whole data folder.
  Box.WriteFile("c/data/other/x.lock", "x");
  Box.WriteFile("c/state/tidro/tidro.claims/1-1-1.journal", "");
  TJunkList rows;
  // Two specifications, one to a line, and mask 0 to search the whole drive, so the lock and the
  // journal would both match if their folders were searched.
  rows.push_back(Type("Locks", 2, "C:\\", 0, "*.lock\r\n*.journal"));
  SaveTypes(std::move(rows));
  const auto listed = Cli.Run({"test", "--null"});
  EXPECT_EQ(listed.ExitCode, 0) << listed.Err;
  EXPECT_EQ(listed.Out, Box.Path("c/data/other/x.lock") + std::string(1, '\0'));
  // Makes sure that the clean-up below starts with a matching lock file already in a searched
  // folder; without it the next checks would prove less.
  ASSERT_TRUE(Box.Exists("c/run/tidro/tidro.run.lock"));
  const auto cleaned = Cli.Run({"--yes", "clean"});
  EXPECT_EQ(cleaned.ExitCode, 0) << cleaned.Err;
  EXPECT_TRUE(Box.Exists("c/run/tidro/tidro.run.lock"));
  EXPECT_FALSE(Box.Exists("c/data/other/x.lock"));
}

TEST_F(CliRuns, CountPrintsTheSummary) {
  TJunkList rows;
  rows.push_back(Type("Other", 2, "C:\\o"));
  rows.push_back(Type("Temp", 2, "C:\\t", 0));
  SaveTypes(std::move(rows));
  Box.WriteFile("c/t/a.tmp", "12");
  Box.WriteFile("c/t/sub/b.tmp", "345");
  // The number is the type's position in the list counted from 1, so 2 is Temp. It searches t and
  // t/sub and finds 2 + 3 = 5 bytes.
  auto r = Cli.Run({"count", "2"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out,
            "Tidro has searched for files matching the selected type\n\n2 folders were "
            "searched\n2 files matched the junk file specifications\n0 files did not meet the "
            "date or size restrictions\n0 files were protected by the protect file "
            "specifications\n\n2 files would be processed\nThese files occupy 5 bytes of disk "
            "space.\n");
  EXPECT_TRUE(Box.Exists("c/t/a.tmp"));
  EXPECT_FALSE(Box.Exists("bin/tidro.LOG.TXT"));
  // One past the end of the list of two types, which is refused with exit code 2.
  r = Cli.Run({"count", "3"});
  EXPECT_EQ(r.ExitCode, 2);
}

}  // namespace
}  // namespace tidro

// tidro-cli restore: files go back from the holding folder to where they came from; nothing
// at the original place is ever replaced; folders are made again; links move as links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "junktypes/listfile.h"
#include "platform/platform.h"
#include "support/runcli.h"
#include "support/sandbox.h"
#include "support/treesnapshot.h"

namespace tidro {
namespace {

using test::TCliUnderTest;
using test::TSandbox;

// Path of drive C:'s holding folder, relative to the sandbox. Below it the drive's own tree is
// mirrored, so kHeld + "h/a.tmp" is the held form of c/h/a.tmp. The trailing slash lets the tests
// append relative names directly.
const std::string kHeld = "c/Tidro$$$.$$$/";

// The search resumes one character after each hit, not after its end, so overlapping occurrences
// count too: "aa" occurs twice in "aaa".
size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
    ++n;
  return n;
}

// Applied to both the expected and the actual change lists, so a comparison ignores their order
// but still fails on a missing, extra or repeated entry.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Each test gets a fresh sandbox and a program bound to it. Tests snapshot the sandbox, run the
// program, and compare the difference with a full list of expected changes, so an unexpected move
// or deletion fails as well as a missing one.
class CliRestore : public ::testing::Test {
 protected:
  // The body runs before the members are destroyed, so Box can still give its root here.
  ~CliRestore() override { test::RemoveTree(Box.Root() + "/c"); }

  // The changes since `before`, leaving out the program's own files.
  std::vector<std::string> Changes(const test::TTreeSnapshot& before) {
    // Logs and locks the program writes below bin/ and home/ would otherwise show up as changes.
    // Tests that care about the log check it separately.
    return Sorted(test::TreeChanges(before, test::SnapshotTree(Box.Root()), {"bin/", "home/"}));
  }

  // Box has to be declared before Cli: members are initialised in declaration order, and Cli's
  // initialiser uses Box.
  TSandbox Box;
  TCliUnderTest Cli{Box};
};

// Runs a real clean-up first, then three restores: one with a conflict (exit 1), one after the
// conflict is removed (exit 0), and one with nothing left to restore (exit 6).
TEST_F(CliRestore, AfterAHoldingFolderCleanUpFilesGoBackAndNothingIsReplaced) {
  TJunkList rows;
  // The 1 selects moving to the holding folder for this type; the check after the clean-up that
  // c.tmp is held depends on it.
  rows.push_back(TJunkFileObj::CreateFromTexts("Held", true, 1, "C:\\h", "*.tmp", "", 0));
  Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
  Box.WriteFile("c/h/a.tmp", "old a");
  Box.WriteFile("c/h/sub/deeper/c.tmp", "c");
  // The byte 0xff is not valid UTF-8, so this name tests that a file is moved under its exact
  // bytes although the log has to show it as \xff.
  Box.WriteFile("c/h/bad\xff.tmp", "bad");
  // Does not match *.tmp, so it stays in place throughout and must not appear in the change list.
  Box.WriteFile("c/h/keep.txt", "keep");
  Box.WriteFile("outside/precious", "precious");
  ASSERT_EQ(symlink(Box.Path("outside/precious").c_str(), Box.Path("c/h/link.tmp").c_str()), 0);
  // Taken before the clean-up, as the reference for what the restored entries must look like
  // again.
  const auto original = test::SnapshotTree(Box.Root());
  auto r = Cli.Run({"clean"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  ASSERT_TRUE(Box.Exists(kHeld + "h/sub/deeper/c.tmp"));

  // Since the clean-up: a new a.tmp at the original place, and the folder sub is gone.
  Box.WriteFile("c/h/a.tmp", "new a");
  // Removing sub forces the restore to create both sub and sub/deeper before c.tmp can go back.
  test::RemoveTree(Box.Path("c/h/sub"));
  // Taken after the edits above, so that the differences found later come from the restore alone.
  const auto before = test::SnapshotTree(Box.Root());

  r = Cli.Run({"restore"});
  EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
  EXPECT_EQ(Changes(before),
            Sorted({"+ c/h/bad\xff.tmp", "+ c/h/link.tmp", "+ c/h/sub", "+ c/h/sub/deeper",
                    "+ c/h/sub/deeper/c.tmp", "- " + kHeld + "h/bad\xff.tmp",
                    "- " + kHeld + "h/link.tmp", "- " + kHeld + "h/sub/deeper/c.tmp",
                    // The held file's folders went with it; h still holds a.tmp.
                    "- " + kHeld + "h/sub/deeper", "- " + kHeld + "h/sub"}));
  // The newer file at the original place won; the held one stays held.
  EXPECT_EQ(Box.ReadFile("c/h/a.tmp"), "new a");
  // The conflict must leave both versions intact: the new file in place and the old one still
  // held.
  EXPECT_EQ(Box.ReadFile(kHeld + "h/a.tmp"), "old a");
  // Everything that went back is as it was before the clean-up: content, and the link as a
  // link to its own target.
  const auto after = test::SnapshotTree(Box.Root());
  // at() throws if a path is absent, so a file that did not come back fails here too.
  for (const char* path : {"c/h/bad\xff.tmp", "c/h/link.tmp", "c/h/sub/deeper/c.tmp"})
    EXPECT_EQ(after.at(path), original.at(path)) << path;
  EXPECT_EQ(Box.ReadFile("outside/precious"), "precious");

  // c.tmp 1 byte, bad 3, the link as long as its target's path.
  const std::string bytes = std::to_string(4 + Box.Path("outside/precious").size()) + " bytes";
  // The 5 bytes of the held a.tmp are not in the total, because that file did not go back.
  EXPECT_EQ(r.Out,
            "Tidro moved 3 files back from the holding folder (" + bytes +
                "). 1 file stayed in the "
                "holding folder: a file of the same name exists at the original place, or it could "
                "not be moved.\nLog: " +
                Cli.ProgramFile(".LOG.TXT") + "\n");
  EXPECT_EQ(r.Err, "tidro-cli: 1 file stayed in the holding folder:\ntidro-cli: " +
                       Box.Path("c/h/a.tmp") + ": File exists\n");
  const std::string log = Box.ReadFile("bin/tidro.LOG.TXT");
  // The clean-up wrote to the same log earlier, so its part is cut off first. The next check then
  // ends at the line of 60 asterisks, which leaves just the heading and the file entries.
  const std::string restoreLog = log.substr(log.find("Files have been moved back"));
  EXPECT_EQ(restoreLog.substr(0, restoreLog.find(std::string(60, '*'))),
            "Files have been moved back from holding folder\r\n" + std::string(60, '-') +
                "\r\n"
                "ERR\tC:\\h\\a.tmp\r\n\t* File exists\r\n"
                "\tC:\\h\\bad\\xff.tmp\r\n"
                "\tC:\\h\\link.tmp\r\n"
                "\tC:\\h\\sub\\deeper\\c.tmp\r\n");
  EXPECT_NE(restoreLog.find("\r\nMoved 3 files back from the holding folder. 1 file stayed in "
                            "the holding folder.\r\nTOTAL: " +
                            bytes + "  (files may occupy more space on disk)\r\n"),
            std::string::npos)
      << restoreLog;

  // Once the way is free, the last one goes back too.
  ASSERT_EQ(unlink(Box.Path("c/h/a.tmp").c_str()), 0);
  // With a.tmp gone back, the held folder h is empty and goes as well, which is why the holding
  // folder is expected to be empty below.
  r = Cli.Run({"restore"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Box.ReadFile("c/h/a.tmp"), "old a");
  // The holding folder itself stays, empty.
  EXPECT_TRUE(std::filesystem::is_empty(Box.Path(kHeld)));
  r = Cli.Run({"restore"});
  EXPECT_EQ(r.ExitCode, 6);
  EXPECT_EQ(r.Out, "Nothing to restore: no file in a holding folder is selected.\n");
}

// Held files made directly: restore takes whatever its holding folder holds.
void MakeHeldTree(const TSandbox& box) {
  // Each file holds one byte, so in later tests a byte total equals the number of these files that
  // moved. The names differ in folder and extension so that each selection picks a distinct set.
  box.WriteFile(kHeld + "h/a.tmp", "a");
  box.WriteFile(kHeld + "h/b.log", "b");
  box.WriteFile(kHeld + "h/sub/c.tmp", "c");
  box.WriteFile(kHeld + "h/noext", "n");
  box.WriteFile(kHeld + "other/d.tmp", "d");
}

// The table shows how arguments combine: a folder narrows the specifications given with it,
// several specifications add up, "*." takes names without an extension, and letter case does not
// matter. Selecting nothing gives exit 6.
TEST_F(CliRestore, AFolderAndFileSpecificationsChooseWhatGoesBack) {
  const struct {
    std::vector<std::string> Args;
    std::vector<std::string> Restored;  // below c/
    int ExitCode;
  } cases[] = {
      {{}, {"h/a.tmp", "h/b.log", "h/sub/c.tmp", "h/noext", "other/d.tmp"}, 0},
      {{"C:\\h\\sub"}, {"h/sub/c.tmp"}, 0},
      {{"c:\\h\\sub\\"}, {"h/sub/c.tmp"}, 0},
      {{"HOST/c/h/sub/"}, {"h/sub/c.tmp"}, 0},
      {{"C:\\h\\a.tmp"}, {"h/a.tmp"}, 0},
      {{"C:"}, {"h/a.tmp", "h/b.log", "h/sub/c.tmp", "h/noext", "other/d.tmp"}, 0},
      {{"*.tmp"}, {"h/a.tmp", "h/sub/c.tmp", "other/d.tmp"}, 0},
      {{"C:\\h", "*.tmp"}, {"h/a.tmp", "h/sub/c.tmp"}, 0},
      {{"*.log", "*."}, {"h/b.log", "h/noext"}, 0},
      {{"A.TMP"}, {"h/a.tmp"}, 0},
      // C:\h\s is no folder of C:\h\sub.
      {{"C:\\h\\s"}, {}, 6},
      {{"*.zip"}, {}, 6},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"restore"};
    for (std::string arg : c.Args) {
      // HOST stands for the sandbox root, so "HOST/c/h/sub/" becomes a host path that must select
      // the same files as C:\h\sub.
      if (arg.rfind("HOST", 0) == 0) arg = Box.Root() + arg.substr(4);
      args.push_back(arg);
    }
    SCOPED_TRACE(args.size() > 1 ? args[1] : "(all)");
    // Removes the holding folder together with the files restored by the previous case, so every
    // case starts from the same held tree.
    test::RemoveTree(Box.Path("c"));
    MakeHeldTree(Box);
    const auto before = test::SnapshotTree(Box.Root());
    const auto r = Cli.Run(args);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << r.Out << r.Err;
    // The expected changes are built from the restored files. For C:\h\sub they are c.tmp added
    // and its held copy removed, c/h and c/h/sub created, and the held h/sub removed; the held h
    // stays because a.tmp, b.log and noext are still in it.
    std::vector<std::string> expected;
    for (const auto& rel : c.Restored) {
      expected.push_back("+ c/" + rel);
      expected.push_back("- " + kHeld + rel);
    }
    if (std::count(c.Restored.begin(), c.Restored.end(), "h/sub/c.tmp"))
      expected.push_back("+ c/h/sub");
    // The drive has no h or other folder at the start, so each one is created as soon as a file
    // below it goes back.
    bool h = false, other = false;
    for (const auto& rel : c.Restored) {
      h = h || rel.rfind("h/", 0) == 0;
      other = other || rel.rfind("other/", 0) == 0;
    }
    if (h) expected.push_back("+ c/h");
    if (other) expected.push_back("+ c/other");
    // A held folder goes once every file it held went back.
    const auto restored = [&](const char* rel) {
      return std::count(c.Restored.begin(), c.Restored.end(), rel) > 0;
    };
    if (restored("h/sub/c.tmp")) expected.push_back("- " + kHeld + "h/sub");
    // All four files below h must have gone back before the held h may disappear. With *.tmp, for
    // example, b.log and noext keep it there.
    if (restored("h/a.tmp") && restored("h/b.log") && restored("h/sub/c.tmp") &&
        restored("h/noext"))
      expected.push_back("- " + kHeld + "h");
    if (other) expected.push_back("- " + kHeld + "other");
    EXPECT_EQ(Changes(before), Sorted(expected));
  }
}

// One snapshot serves all the cases, since none of them may change anything. In the case that
// begins with *.tmp, a single bad argument must stop the whole command although the first one is
// valid and would match held files.
TEST_F(CliRestore, BadArgumentsAreRefusedAndMoveNothing) {
  MakeHeldTree(Box);
  const auto before = test::SnapshotTree(Box.Root());
  const struct {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"C:\\h", "C:\\other"},
       "tidro-cli: usage: restore [--dry-run] [--json] [--wait] [FOLDER] [SPEC...] (one folder "
       "at most)\n"},
      {{"Q:\\h"}, "tidro-cli: restore: there is no drive Q:\n"},
      {{"/nowhere/at/all"}, "tidro-cli: restore: no drive holds /nowhere/at/all\n"},
      {{".tmp"}, "tidro-cli: restore: .tmp is no file specification: Must enter filename\n"},
      {{"*.tmp", "a*b\"c"},
       "tidro-cli: restore: a*b\"c is no file specification: a file name cannot hold \" (none "
       "of \"/:<>\\|)\n"},
      {{"--force"},
       "tidro-cli: restore: unknown option '--force' (see tidro-cli restore --help)\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"restore"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const auto r = Cli.Run(args);
    EXPECT_EQ(r.ExitCode, 2) << c.Args[0];
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(r.Out, "");
  }
  EXPECT_EQ(Changes(before), std::vector<std::string>{});
  EXPECT_FALSE(Box.Exists("bin/tidro.LOG.TXT"));
}

// The exit code is 1, as in a real restore with a conflict. The total of 3 files and 3 bytes
// covers b.log, noext and c.tmp; d.tmp lies outside C:\h and is not mentioned.
TEST_F(CliRestore, ADryRunSaysWhatWouldHappenAndMovesNothing) {
  MakeHeldTree(Box);
  Box.WriteFile("c/h/a.tmp", "in the way");
  const auto before = test::SnapshotTree(Box.Root());
  const auto r = Cli.Run({"restore", "--dry-run", "C:\\h"});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_EQ(r.Out, "would stay held: " + Box.Path("c/h/a.tmp") +
                       ": File exists\n"
                       "would move back: " +
                       Box.Path("c/h/b.log") + "\nwould move back: " + Box.Path("c/h/noext") +
                       "\nwould move back: " + Box.Path("c/h/sub/c.tmp") +
                       "\nTidro would move 3 files back from the holding folder (3 bytes). 1 "
                       "file would stay in the holding folder: a file of the same name exists "
                       "at the original place, or it could not be moved.\n");
  EXPECT_EQ(Changes(before), std::vector<std::string>{});
  // A dry run must not leave a log behind either.
  EXPECT_FALSE(Box.Exists("bin/tidro.LOG.TXT"));
}

TEST_F(CliRestore, ALinkOnTheWayBackIsNeverFollowed) {
  // The folder a held file came from is now a link to a folder outside the drive: the file
  // stays held rather than land there.
  Box.WriteFile(kHeld + "h/a.tmp", "a");
  // Here the link is not the direct parent but one level higher, so every folder on the way has to
  // be checked, not just the last.
  Box.WriteFile(kHeld + "h/sub/b.tmp", "b");
  Box.MakeDir("outside");
  ASSERT_EQ(symlink(Box.Path("outside").c_str(), Box.Path("c/h").c_str()), 0);
  // A link in the holding folder in place of a folder is an entry to move back, not a road.
  Box.WriteFile("elsewhere/e.tmp", "e");
  // If this link were followed, e.tmp would be taken out of elsewhere. It has to move as one
  // entry, x.
  ASSERT_EQ(symlink(Box.Path("elsewhere").c_str(), Box.Path(kHeld + "x").c_str()), 0);
  const auto before = test::SnapshotTree(Box.Root());
  // A dry run meets the same links on the way back and says what the restore will do.
  const auto dry = Cli.Run({"restore", "--dry-run"});
  EXPECT_EQ(dry.ExitCode, 1);
  // The text is cut before the summary line, leaving one line for each entry.
  EXPECT_EQ(
      dry.Out.substr(0, dry.Out.find("Tidro would")),
      "would stay held: " + Box.Path("c/h/a.tmp") +
          ": Too many levels of symbolic links\nwould stay held: " + Box.Path("c/h/sub/b.tmp") +
          ": Too many levels of symbolic links\nwould move back: " + Box.Path("c/x") + "\n");
  const auto r = Cli.Run({"restore"});
  EXPECT_EQ(r.ExitCode, 1);
  // The link x is the sole thing that moves; nothing may be added below outside or taken from
  // elsewhere.
  EXPECT_EQ(Changes(before), Sorted({"+ c/x", "- " + kHeld + "x"}));
  EXPECT_EQ(r.Err, "tidro-cli: 2 files stayed in the holding folder:\ntidro-cli: " +
                       Box.Path("c/h/a.tmp") + ": Too many levels of symbolic links\ntidro-cli: " +
                       Box.Path("c/h/sub/b.tmp") + ": Too many levels of symbolic links\n");
  EXPECT_EQ(CountOf(Box.ReadFile("bin/tidro.LOG.TXT"), "ERR\t"), 2u);
  EXPECT_EQ(Box.ReadFile("elsewhere/e.tmp"), "e");
  EXPECT_TRUE(test::SnapshotTree(Box.Path("outside")).empty());
}

// The test process itself plays the other run by holding the run lock. It checks in turn that a
// plain restore is refused, that a dry run goes ahead, and that --wait blocks until the lock is
// released.
TEST_F(CliRestore, WaitsForOrRefusesBesideAnotherRun) {
  MakeHeldTree(Box);
  auto platform = CreatePosixPlatform(std::vector<std::pair<char, std::string>>{});
  int error = 0;
  // The lock is held as long as this object lives. It has to be the same file the program locks,
  // or the restore below would simply run.
  auto lock = platform->TryLockHostFile(Box.Path("home/run/tidro/tidro.run.lock"), error);
  ASSERT_TRUE(lock) << error;
  const auto before = test::SnapshotTree(Box.Root());
  auto r = Cli.Run({"restore"});
  EXPECT_EQ(r.ExitCode, 5);
  EXPECT_EQ(r.Err,
            "tidro-cli: Another clean-up or test run is in progress. Only one runs at a time; "
            "try again when it has finished.\ntidro-cli: \"restore --wait\" waits for the other "
            "run\n");
  EXPECT_EQ(Changes(before), std::vector<std::string>{});
  // A dry run moves nothing and runs meanwhile.
  r = Cli.Run({"restore", "--dry-run", "*.log"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  auto waiting = Cli.Start({"restore", "--wait"});
  const std::string kWaiting = "tidro-cli: waiting for the other run to finish (Ctrl-C gives up)\n";
  // Polls every 0.1 s, at most 600 times, so about a minute. The assertion after the loop tells a
  // timeout from success.
  for (int i = 0; i < 600 && waiting->ErrSoFar() != kWaiting; ++i)
    usleep(100000);
  ASSERT_EQ(waiting->ErrSoFar(), kWaiting);
  EXPECT_EQ(Changes(before), std::vector<std::string>{});
  // Released after the waiting message has been seen and nothing has moved; released earlier, the
  // restore could pass without ever having waited.
  lock.reset();
  r = waiting->Wait();
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Box.ReadFile("c/other/d.tmp"), "d");
}

// The JSON output and the log describe the same run, so the log's entries are rebuilt from the
// JSON and must be found in the log word for word.
TEST_F(CliRestore, JsonAgreesWithTheLog) {
  MakeHeldTree(Box);
  // A line break and a byte that is not UTF-8 in one name: both must be escaped in the log and in
  // the JSON text, yet the file must keep its raw name on disk.
  Box.WriteFile(kHeld + "h/new\nline\xfe.tmp", "12345");
  Box.WriteFile("c/h/b.log", "in the way");
  const auto r = Cli.Run({"restore", "--json", "C:\\h"});
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  const auto doc = nlohmann::json::parse(r.Out);
  EXPECT_EQ(doc["command"], "restore");
  EXPECT_EQ(doc["dry_run"], false);
  EXPECT_EQ(doc["log"], Cli.ProgramFile(".LOG.TXT"));
  // The 8 bytes are 1 each for a.tmp, noext and sub/c.tmp plus 5 for the oddly named file. The
  // held b.log stays because its place is taken.
  EXPECT_EQ(doc["totals"], nlohmann::json({{"restored", 4}, {"stayed", 1}, {"bytes", 8}}));
  const auto& files = doc["files"];
  ASSERT_EQ(files.size(), 5u);
  const std::string log = Box.ReadFile("bin/tidro.LOG.TXT");
  // Every file as the log has it, in the same order; host paths beside the drive form.
  std::string lines;
  for (const auto& f : files) {
    if (f["outcome"] == "restored")
      lines += "\t" + f["path"].get<std::string>() + "\r\n";
    else
      lines += "ERR\t" + f["path"].get<std::string>() + "\r\n\t* " +
               f["reason"].get<std::string>() + "\r\n";
  }
  // Looking for the entries together with the dashes before and the asterisks after them shows
  // that the log has no further entry.
  EXPECT_NE(log.find(std::string(60, '-') + "\r\n" + lines + std::string(60, '*')),
            std::string::npos)
      << log << lines;
  EXPECT_EQ(files[0]["path"], "C:\\h\\a.tmp");
  EXPECT_EQ(files[0]["host_path"], Box.Path("c/h/a.tmp"));
  EXPECT_EQ(files[0]["held_path"], "C:\\Tidro$$$.$$$\\h\\a.tmp");
  EXPECT_EQ(files[0]["held_host_path"], Box.Path(kHeld + "h/a.tmp"));
  EXPECT_EQ(files[0]["size"], 1);
  // The hex form is left out for a plain name and given where the escaped host path does not show
  // the real bytes, as for files[2].
  EXPECT_FALSE(files[0].contains("host_path_hex"));
  EXPECT_EQ(files[1]["outcome"], "exists");
  EXPECT_EQ(files[1]["reason"], "File exists");
  EXPECT_EQ(files[2]["path"], "C:\\h\\new\\x0aline\\xfe.tmp");
  EXPECT_EQ(files[2]["host_path"], Box.Path("c/h/new\\x0aline\\xfe.tmp"));
  std::string hex;
  // The loop variable must be unsigned: as a signed char, 0xfe would be negative and index outside
  // the digit table. Each byte gives two digits, so the line break becomes 0a and 0xfe becomes fe.
  for (unsigned char c : Box.Path("c/h/new\nline\xfe.tmp")) {
    static const char* d = "0123456789abcdef";
    hex += d[c >> 4];
    hex += d[c & 15];
  }
  EXPECT_EQ(files[2]["host_path_hex"], hex);
  EXPECT_EQ(Box.ReadFile("c/h/new\nline\xfe.tmp"), "12345");
}

}  // namespace
}  // namespace tidro

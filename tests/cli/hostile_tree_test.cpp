// tidro-cli count, test and clean over trees that are hard on a program: links out of the
// folder set and in loops, a link named like junk whose target is precious, names no
// Windows program would meet, a path longer than any the kernel takes at once, folders and
// files without permissions, and one folder with 100,000 files. Everything outside the
// selection stays as it was, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"
#include "support/treesnapshot.h"

namespace tidro {
namespace {

using test::TCliUnderTest;
using test::TSandbox;

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
    ++n;
  return n;
}

class HostileTree : public ::testing::Test {
 protected:
  ~HostileTree() override { test::RemoveTree(Box.Root() + "/c"); }

  void SaveType(const std::string& folder, int method) {
    TJunkList rows;
    rows.push_back(TJunkFileObj::CreateFromTexts("Hostile", true, method, folder, "*.tmp", "", 0));
    Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
  }
  void Link(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), Box.Path(at).c_str()), 0) << at;
  }
  // The snapshot's changes, leaving out the program's own files, the trash and the holding
  // folder, which a run fills.
  std::vector<std::string> Changes(const test::TTreeSnapshot& before) {
    return test::TreeChanges(before, test::SnapshotTree(Box.Root()),
                             {"bin/", "home/", "c/Tidro$$$.$$$"});
  }

  TSandbox Box;
  TCliUnderTest Cli{Box};
};

// Relative paths (below the sandbox) of the junk the type selects, and the drive paths the
// search reports for them as the log shows them.
struct THostileFiles {
  std::vector<std::string> Selected;
  std::vector<std::string> Reported;
};

THostileFiles MakeHostileTree(const TSandbox& box) {
  THostileFiles f;
  const std::string longName = std::string(251, 'n') + ".tmp";  // 255 bytes
  // Each name and the form the log shows it in (control characters and invalid bytes
  // escaped, so that each file is one line).
  const std::pair<std::string, std::string> names[] = {
      {"plain.tmp", "plain.tmp"},
      {"new\nline.tmp", "new\\x0aline.tmp"},
      {"tab\tname.tmp", "tab\\x09name.tmp"},
      {"-dash.tmp", "-dash.tmp"},
      {"--rf.tmp", "--rf.tmp"},
      {"\xff\xfe bad.tmp", "\\\\xff\\xfe bad.tmp"},  // an escape follows the separator
      {longName, longName},
      {"unreadable.tmp", "unreadable.tmp"}};
  for (const auto& [name, shown] : names) {
    box.WriteFile("c/h/" + name, "junk " + name);
    f.Selected.push_back("c/h/" + name);
    f.Reported.push_back("C:\\h\\" + shown);
  }
  chmod(box.Path("c/h/unreadable.tmp").c_str(), 0200);
  // A name with a backslash has no drive form: never reported, never touched.
  box.WriteFile("c/h/back\\slash.tmp", "not junk");
  // Precious things outside the drive and inside it outside the selection.
  box.WriteFile("outside/precious.tmp", "precious");
  box.WriteFile("outside/sub/x.tmp", "precious too");
  box.WriteFile("c/keep/k.tmp", "kept");
  // A path of more than 4,400 bytes.
  const std::string deep =
      test::MakeDeepFile(box.Path("c/h"), std::string(200, 'd'), 22, "deep.tmp", "deep junk");
  f.Selected.push_back("c/h/" + deep);
  std::string drive = "C:\\h\\" + deep;
  std::replace(drive.begin(), drive.end(), '/', '\\');
  f.Reported.push_back(drive);
  // Links: named like junk with a precious target (only the link goes).
  symlink(box.Path("outside/precious.tmp").c_str(), box.Path("c/h/evil.tmp").c_str());
  f.Selected.push_back("c/h/evil.tmp");
  f.Reported.push_back("C:\\h\\evil.tmp");
  return f;
}

// Links that a walk must never follow: out of the folder set, to the sandbox root (standing
// in for "/", which a broken walk would search on the real machine), and in loops.
void MakeLinks(const TSandbox& box) {
  symlink(box.Path("outside").c_str(), box.Path("c/h/outdir").c_str());
  symlink("../..", box.Path("c/h/up").c_str());
  symlink("loop2", box.Path("c/h/loop1").c_str());
  symlink("loop1", box.Path("c/h/loop2").c_str());
  symlink(".", box.Path("c/h/self").c_str());
  symlink("../keep", box.Path("c/h/keeplink").c_str());
}

TEST_F(HostileTree, CountTestAndCleanWithEveryMethodTouchOnlyTheSelection) {
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    const THostileFiles files = MakeHostileTree(Box);
    MakeLinks(Box);
    SaveType("C:\\h", method);
    const auto before = test::SnapshotTree(Box.Root());
    const size_t n = files.Reported.size();

    auto r = Cli.Run({"count", "1"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("\n" + std::to_string(n) + " files would be processed\n"),
              std::string::npos)
        << r.Out;

    r = Cli.Run({"test"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const std::string testLog = Box.ReadFile("bin/tidro.TEST.TXT");
    for (const auto& path : files.Reported)
      EXPECT_EQ(CountOf(testLog, "\t" + path + "\r\n"), 1u) << path;
    EXPECT_EQ(testLog.find("slash"), std::string::npos);
    EXPECT_EQ(testLog.find("outdir"), std::string::npos);
    EXPECT_EQ(Changes(before), std::vector<std::string>{});

    r = Cli.Run({"clean"});
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    const std::string log = Box.ReadFile("bin/tidro.LOG.TXT");
    EXPECT_EQ(log.find("ERR"), std::string::npos) << log;
    for (const auto& path : files.Reported)
      EXPECT_EQ(CountOf(log, "\t" + path + "\r\n"), 1u) << path;
    // Exactly the selected entries went; the link's target, the links that were never
    // followed and everything else stayed byte for byte.
    std::vector<std::string> expected;
    for (const auto& rel : files.Selected)
      expected.push_back("- " + rel);
    std::sort(expected.begin(), expected.end());
    auto changes = Changes(before);
    std::sort(changes.begin(), changes.end());
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(Box.ReadFile("outside/precious.tmp"), "precious");
    if (method == 1) {
      EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/h/plain.tmp"), "junk plain.tmp");
      EXPECT_TRUE(test::DeepExists(Box.Path("c/Tidro$$$.$$$"), files.Selected[8].substr(2)));
    }
    if (method == 0) {
      EXPECT_EQ(Box.ReadFile("home/.local/share/Trash/files/-dash.tmp"), "junk -dash.tmp");
    }

    test::RemoveTree(Box.Path("c"));
    test::RemoveTree(Box.Path("outside"));
    test::RemoveTree(Box.Path("home/.local"));
    unlink(Box.Path("bin/tidro.LOG.TXT").c_str());  // the next run's log starts afresh
    Box.MakeDir("c");
  }
}

TEST_F(HostileTree, FoldersAndFilesWithoutPermissions) {
  // Root passes every permission check: the run is made as nobody then, so the folders
  // really cannot be read or entered.
  Box.WriteFile("c/p/ok.tmp", "1");
  Box.WriteFile("c/p/unreadable.tmp", "2");
  chmod(Box.Path("c/p/unreadable.tmp").c_str(), 0200);
  Box.WriteFile("c/p/noread/a.tmp", "3");
  Box.WriteFile("c/p/noexec/b.tmp", "4");
  Box.WriteFile("c/p/noexec/sub/c.tmp", "5");
  SaveType("C:\\p", 2);
  std::vector<std::string> prefix;
  if (geteuid() == 0) {
    const auto r = test::RunProgram("/bin/chown", {"-R", "65534:65534", Box.Root()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", Cli.Path()};
  }
  chmod(Box.Path("c/p/noread").c_str(), 0300);
  chmod(Box.Path("c/p/noexec").c_str(), 0600);
  const auto before = test::SnapshotTree(Box.Root());
  auto run = [&](const std::vector<std::string>& args) {
    if (prefix.empty()) return Cli.Run(args);
    std::vector<std::string> all = prefix;
    all.insert(all.end(), args.begin(), args.end());
    return test::RunProgram("/usr/bin/setpriv", all, Cli.Options);
  };
  auto r = run({"count", "1"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("\n2 files would be processed\n"), std::string::npos) << r.Out;
  r = run({"clean"});
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  auto changes = Changes(before);
  std::sort(changes.begin(), changes.end());
  EXPECT_EQ(changes, (std::vector<std::string>{"- c/p/ok.tmp", "- c/p/unreadable.tmp"}));
  chmod(Box.Path("c/p/noread").c_str(), 0700);
  chmod(Box.Path("c/p/noexec").c_str(), 0700);
  EXPECT_EQ(Box.ReadFile("c/p/noread/a.tmp"), "3");
  EXPECT_EQ(Box.ReadFile("c/p/noexec/sub/c.tmp"), "5");
}

TEST_F(HostileTree, AFolderWithAHundredThousandFiles) {
  const int kFiles = 100000;
  Box.MakeDir("c/big");
  const int dir = open(Box.Path("c/big").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = std::to_string(i) + (i % 2 ? ".tmp" : ".keep");
    const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  close(dir);
  SaveType("C:\\big", 2);
  auto r = Cli.Run({"count", "1"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("\n50000 files matched the junk file specifications\n"), std::string::npos)
      << r.Out;
  r = Cli.Run({"test"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(CountOf(Box.ReadFile("bin/tidro.TEST.TXT"), ".tmp\r\n"), 50000u);
  r = Cli.Run({"clean"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("removed 50000 junk files"), std::string::npos) << r.Out;
  const auto after = test::SnapshotTree(Box.Path("c/big"));
  EXPECT_EQ(after.size(), 50000u);
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](const auto& entry) {
    return entry.first.size() > 5 && entry.first.compare(entry.first.size() - 5, 5, ".keep") == 0;
  }));
}

}  // namespace
}  // namespace tidro

// Ctrl-C, SIGTERM and SIGHUP are the Stop command of tidro-cli: the run ends after the halted
// line, with its trailer, every file it removed logged and nothing left under a private name.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TCliUnderTest;
using test::TRunResult;
using test::TSandbox;

// Starts the CLI without waiting for it; its output goes to files in the sandbox.
pid_t Start(const TSandbox& box, const TCliUnderTest& cli, const std::string& command) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(box.Root().c_str()) != 0) _exit(127);
  for (const auto& [name, value] : cli.Options.Env)
    setenv(name.c_str(), value.c_str(), 1);
  const int out = open(box.Path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(box.Path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(err, 2);
  execl(cli.Path().c_str(), "tidro-cli", command.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

TEST(CliStop, CtrlCEndsTheRunAfterTheHaltedLine) {
  TSandbox box;
  TCliUnderTest cli(box);
  // Enough files that every type is still searching when the signal comes.
  for (int d = 0; d < 200; ++d) {
    const std::string folder = box.MakeDir("c/d" + std::to_string(d));
    for (int f = 0; f < 250; ++f) {
      const std::string path = folder + "/f" + std::to_string(f) + ".tmp";
      close(open(path.c_str(), O_WRONLY | O_CREAT, 0600));
    }
  }
  TJunkList rows;
  for (const char* name : {"First", "Second", "Third"})
    rows.push_back(TJunkFileObj::CreateFromTexts(name, true, 2, "C:\\", "*.tmp", "", 0));
  box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));

  const pid_t pid = Start(box, cli, "test");
  ASSERT_GT(pid, 0);
  // Ctrl-C once the first type has begun.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (box.ReadFile("bin/tidro.TEST.TXT").find("\"First\"") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 4) << box.ReadFile("err.txt");

  const std::string log = box.ReadFile("bin/tidro.TEST.TXT");
  EXPECT_NE(log.find("**** PROCESSING HALTED BY USER ****\r\n\r\n"), std::string::npos);
  EXPECT_EQ(log.find("\"Third\""), std::string::npos);  // no type starts after the stop
  EXPECT_NE(log.find("Tidro finished testing at "), std::string::npos);
  EXPECT_EQ(box.ReadFile("out.txt").rfind("Before you stopped it, Tidro tested ", 0), 0u)
      << box.ReadFile("out.txt");
}

// The names below `folder` (relative to it) of every entry whose name is private to a run.
std::vector<std::string> PrivateNamesBelow(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".tidro-", 0) == 0) found.push_back(entry.path().string());
  }
  return found;
}

// What a systemd stop, a shutdown, `timeout` or a closed terminal sends ends a clean-up as
// Ctrl-C does, whatever the types' method.
TEST(CliStop, SigtermAndSighupEndACleanUpAsCtrlCDoes) {
  struct TCase {
    const char* What;
    int Signal;
    int Method;  // 0 Recycle Bin, 1 holding folder, 2 delete
  } cases[] = {
      {"SIGTERM, deleting", SIGTERM, 2},
      {"SIGTERM, to the trash", SIGTERM, 0},
      {"SIGTERM, to the holding folder", SIGTERM, 1},
      {"SIGHUP, deleting", SIGHUP, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TSandbox box;
    TCliUnderTest cli(box);
    // Each type its own tree, big enough that the run is still at the first or second type
    // when the signal comes, even on a loaded machine.
    std::set<std::string> files;  // drive paths
    TJunkList rows;
    for (const char* name : {"First", "Second", "Third"}) {
      const std::string tree = std::string(1, char(name[0] - 'A' + 'a'));
      for (int d = 0; d < 12; ++d) {
        const std::string folder = box.MakeDir("c/" + tree + "/d" + std::to_string(d));
        for (int f = 0; f < 200; ++f) {
          close(
              open((folder + "/f" + std::to_string(f) + ".tmp").c_str(), O_WRONLY | O_CREAT, 0600));
          files.insert("C:\\" + tree + "\\d" + std::to_string(d) + "\\f" + std::to_string(f) +
                       ".tmp");
        }
      }
      rows.push_back(
          TJunkFileObj::CreateFromTexts(name, true, c.Method, "C:\\" + tree, "*.tmp", "", 0));
    }
    box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));

    const auto run = cli.Start({"--yes", "clean"});
    // The signal once the first file is logged.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (box.ReadFile("bin/tidro.LOG.TXT").find("\tC:\\") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run->Signal(c.Signal);
    const TRunResult result = run->Wait();
    EXPECT_EQ(result.ExitCode, 4) << result.Err;

    const std::string log = box.ReadFile("bin/tidro.LOG.TXT");
    EXPECT_NE(log.find("**** PROCESSING HALTED BY USER ****\r\n\r\n"), std::string::npos);
    EXPECT_EQ(log.find("\"Third\""), std::string::npos);
    EXPECT_NE(log.find("Tidro finished at "), std::string::npos);
    EXPECT_EQ(result.Out.rfind("Before you stopped it, Tidro processed ", 0), 0u) << result.Out;
    // Every file is in place or logged as removed, none both, none lost.
    std::set<std::string> logged;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      EXPECT_NE(line.rfind("ERR", 0), 0u) << line;
      if (line.rfind("\tC:\\", 0) == 0) logged.insert(line.substr(1));
    }
    EXPECT_GT(logged.size(), 0u);
    EXPECT_LT(logged.size(), files.size()) << "the run was over before the signal came";
    int misplaced = 0;
    for (const std::string& file : files) {
      std::string host = file.substr(3);
      for (char& ch : host)
        if (ch == '\\') ch = '/';
      misplaced += box.Exists("c/" + host) == (logged.count(file) > 0);
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_NE(log.find("and removed " + std::to_string(logged.size()) + " junk files."),
              std::string::npos);
    EXPECT_EQ(PrivateNamesBelow(box.Root()), std::vector<std::string>{});
  }
}

// A restore stops on SIGTERM as on Ctrl-C: after the file it is at, each file back in place
// or still held, the log with its halted line and trailer.
TEST(CliStop, SigtermStopsARestoreAfterTheFileItIsAt) {
  TSandbox box;
  TCliUnderTest cli(box);
  std::vector<std::string> files;  // relative to the drive root
  for (int d = 0; d < 30; ++d) {
    const std::string folder = box.MakeDir("c/h/d" + std::to_string(d));
    for (int f = 0; f < 200; ++f) {
      close(open((folder + "/f" + std::to_string(f) + ".tmp").c_str(), O_WRONLY | O_CREAT, 0600));
      files.push_back("h/d" + std::to_string(d) + "/f" + std::to_string(f) + ".tmp");
    }
  }
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Held", true, 1, "C:\\h", "*.tmp", "", 0));
  box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
  ASSERT_EQ(cli.Run({"--yes", "clean"}).ExitCode, 0);
  const std::string held = "c/Tidro$$$.$$$/";
  ASSERT_TRUE(box.Exists(held + files.back()));

  const auto run = cli.Start({"restore"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto restoredLines = [&] {
    const std::string log = box.ReadFile("bin/tidro.LOG.TXT");
    const size_t header = log.find("Files have been moved back from holding folder");
    return header == std::string::npos ? std::string() : log.substr(header);
  };
  while (restoredLines().find("\tC:\\") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  run->Signal(SIGTERM);
  const TRunResult result = run->Wait();
  EXPECT_EQ(result.ExitCode, 4) << result.Err;
  const std::string log = restoredLines();
  EXPECT_NE(log.find("**** PROCESSING HALTED BY USER ****\r\n\r\n"), std::string::npos);
  EXPECT_NE(log.find("Tidro finished at "), std::string::npos);
  size_t back = 0, both = 0, neither = 0;
  for (const std::string& file : files) {
    const bool inPlace = box.Exists("c/" + file), stillHeld = box.Exists(held + file);
    back += inPlace;
    both += inPlace && stillHeld;
    neither += !inPlace && !stillHeld;
  }
  EXPECT_GT(back, 0u);
  EXPECT_LT(back, files.size()) << "the restore was over before the signal came";
  EXPECT_EQ(both, 0u);
  EXPECT_EQ(neither, 0u);
  EXPECT_EQ(PrivateNamesBelow(box.Root()), std::vector<std::string>{});
}

// A FIFO named like a journal of a killed run neither holds up the next run nor is taken for
// a journal: the run goes on and names it.
TEST(CliStop, AFifoNamedLikeAJournalDoesNotHoldUpTheRun) {
  TSandbox box;
  TCliUnderTest cli(box);
  box.WriteFile("c/a.tmp", "junk");
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Junk", true, 2, "C:\\", "*.tmp", "", 0));
  box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
  box.MakeDir("home/.local/state/tidro/tidro.claims");
  ASSERT_EQ(mkfifo(box.Path("home/.local/state/tidro/tidro.claims/9-1-1.journal").c_str(), 0600),
            0);

  const pid_t pid = Start(box, cli, "clean");
  ASSERT_GT(pid, 0);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 6000 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the run hung on the FIFO";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(box.Exists("c/a.tmp"));
  EXPECT_NE(box.ReadFile("err.txt").find("tidro.claims/9-1-1.journal\" was left alone: it is no "
                                         "regular file."),
            std::string::npos)
      << box.ReadFile("err.txt");
}

}  // namespace
}  // namespace tidro

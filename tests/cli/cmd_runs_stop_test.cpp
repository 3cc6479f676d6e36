// Ctrl-C is the Stop command of tidro-cli: the run ends after the halted line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TCliUnderTest;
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
  EXPECT_EQ(WEXITSTATUS(status), 4);

  const std::string log = box.ReadFile("bin/tidro.TEST.TXT");
  EXPECT_NE(log.find("**** PROCESSING HALTED BY USER ****\r\n\r\n"), std::string::npos);
  EXPECT_EQ(log.find("\"Third\""), std::string::npos);  // no type starts after the stop
  EXPECT_NE(log.find("Tidro finished testing at "), std::string::npos);
  EXPECT_EQ(box.ReadFile("out.txt").rfind("Before you stopped it, Tidro tested ", 0), 0u)
      << box.ReadFile("out.txt");
}

}  // namespace
}  // namespace tidro

// One clean-up or test run at a time for a user: a second tidro-cli is refused (exit 5) while
// the first runs, or waits for it when asked to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TCliUnderTest;
using test::TSandbox;

TEST(CliRunLock, ASecondRunIsRefusedOrWaitsForTheFirst) {
  TSandbox box;
  TCliUnderTest cli{box};
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Temp", true, 2, "C:\\t", "*.tmp", "", 0));
  box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
  // Enough files that the first run's test log overfills a pipe.
  const int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i)
    box.WriteFile("c/t/" + std::string(40, 'n') + std::to_string(i) + ".tmp", "1");

  // The first run's test log is a pipe that this test reads only at the end: until then the
  // run cannot finish, and it holds the lock from before it opens its log.
  const std::string testLog = cli.ProgramFile(".TEST.TXT");
  ASSERT_EQ(mkfifo(testLog.c_str(), 0600), 0);
  const int pipe = open(testLog.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(pipe, 0);
  auto first = cli.Start({"test"});
  pollfd p{pipe, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 60000), 1) << "the first run wrote no log";

  const auto refused = cli.Run({"clean"});
  EXPECT_EQ(refused.ExitCode, 5);
  EXPECT_EQ(refused.Err,
            "tidro-cli: Another clean-up or test run is in progress. Only one runs at a time; "
            "try again when it has finished.\ntidro-cli: \"clean --wait\" waits for the other "
            "run\n");
  EXPECT_EQ(refused.Out, "");
  EXPECT_TRUE(box.Exists("c/t/" + std::string(40, 'n') + "0.tmp"));
  EXPECT_FALSE(box.Exists("bin/tidro.LOG.TXT"));
  // A count changes nothing: it runs meanwhile.
  EXPECT_EQ(cli.Run({"count", "1"}).ExitCode, 0);

  auto waiting = cli.Start({"clean", "--wait"});
  const std::string kWaiting = "tidro-cli: waiting for the other run to finish (Ctrl-C gives up)\n";
  for (int i = 0; i < 600 && waiting->ErrSoFar() != kWaiting; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(waiting->ErrSoFar(), kWaiting);
  EXPECT_TRUE(box.Exists("c/t/" + std::string(40, 'n') + "0.tmp"));

  // The first run ends once its log is read; the waiting one then runs.
  ASSERT_EQ(fcntl(pipe, F_SETFL, 0), 0);
  std::string log;
  char buf[65536];
  for (ssize_t n; (n = read(pipe, buf, sizeof buf)) != 0;)
    if (n > 0) log.append(buf, size_t(n));
  close(pipe);
  EXPECT_GT(log.size(), 65536u);
  EXPECT_EQ(first->Wait().ExitCode, 0);
  const auto waited = waiting->Wait();
  EXPECT_EQ(waited.ExitCode, 0) << waited.Err;
  EXPECT_EQ(waited.Out,
            "Tidro processed 1 junk file types and removed 3000 junk files.\nBy permanently "
            "deleting these files you have realized a savings of at least 3000 bytes\nLog: " +
                cli.ProgramFile(".LOG.TXT") + "\n");
  EXPECT_FALSE(box.Exists("c/t/" + std::string(40, 'n') + "0.tmp"));
}

}  // namespace
}  // namespace tidro

// One copy per user: a later copy reaches the first through the socket in the user's own
// runtime folder, and a copy of another folder (another user's) never does.
#include "app/singleinstance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "support/sandbox.h"

namespace tidro {
namespace {

bool WaitFor(const bool& flag) {
  QElapsedTimer timer;
  timer.start();
  while (!flag && timer.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return flag;
}

TEST(SingleInstance, ALaterCopyRaisesTheFirstThroughItsOwnRuntimeFolderOnly) {
  test::TSandbox box;
  const std::string hers = box.MakeDir("run-her");
  const std::string his = box.MakeDir("run-his");
  chmod(hers.c_str(), 0700);
  EXPECT_EQ(TSingleInstance::NameIn(hers).toStdString(), hers + "/tidro-instance");

  TSingleInstance first(TSingleInstance::NameIn(hers));
  EXPECT_FALSE(first.SignalRunningCopy());  // nobody listens yet
  bool raised = false;
  ASSERT_TRUE(first.Listen([&raised] { raised = true; }));
  struct stat st {};
  ASSERT_EQ(lstat((hers + "/tidro-instance").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  // A copy looking in another folder finds no running copy and raises nothing.
  EXPECT_FALSE(TSingleInstance(TSingleInstance::NameIn(his)).SignalRunningCopy());
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(raised);

  EXPECT_TRUE(TSingleInstance(TSingleInstance::NameIn(hers)).SignalRunningCopy());
  EXPECT_TRUE(WaitFor(raised));
}

}  // namespace
}  // namespace tidro

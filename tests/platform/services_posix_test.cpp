// The posix backend's drive services, program files, clock, locale, shell and threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/posix/localeclock.h"
#include "support/platformtestutil.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TEnvGuard;
using test::TSandbox;

// Drive C is the sandbox's folder "c", which has to exist before the platform is created. Tests
// that use host paths work beside it in the same sandbox.
class PosixServices : public ::testing::Test {
 protected:
  void SetUp() override {
    Box.MakeDir("c");
    P = CreatePosixPlatform({{'C', Box.Path("c")}});
  }
  TSandbox Box;
  std::unique_ptr<IPlatform> P;
};

TEST_F(PosixServices, DriveServicesOfAnExplicitTable) {
  // Bit 0 stands for drive A, so C alone is bit 2, the value 4.
  EXPECT_EQ(P->LogicalDrives(), 1u << 2);
  EXPECT_EQ(P->DriveType('c'), TDriveType::Fixed);
  EXPECT_EQ(P->DriveType('D'), TDriveType::NoRootDir);
  // Starts at neither success nor an error number, so the 0 expected below proves that the call
  // sets it.
  int error = -1;
  EXPECT_EQ(P->QueryDosDevice('C', error).rfind("\\Device\\", 0), 0u);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(P->QueryDosDevice('D', error), "");
  EXPECT_NE(error, 0);
  struct statvfs sv;
  ASSERT_EQ(statvfs(Box.Path("c").c_str(), &sv), 0);
  // The block count is in units of f_frsize, and it is widened before the multiplication so that a
  // large disk cannot overflow a narrower type.
  EXPECT_EQ(P->DriveTotalSize('C'), uint64_t(sv.f_blocks) * sv.f_frsize);
  // The number depends on the file system under the sandbox, so only its presence is checked.
  EXPECT_TRUE(P->VolumeSerial('C'));
  EXPECT_EQ(P->VolumeSerial('D'), std::nullopt);
  EXPECT_EQ(P->DriveTotalSize('D'), std::nullopt);
  EXPECT_TRUE(P->IsNTPlatform());
}

TEST_F(PosixServices, AtomicWriteReplacesOnlyWhenComplete) {
  const std::string file = Box.WriteFile("prog/tidro.DAT", "old");
  chmod(file.c_str(), 0600);
  P->WriteHostFileAtomic(file, "new content");
  EXPECT_EQ(Box.ReadFile("prog/tidro.DAT"), "new content");
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the mode stays
  P->WriteHostFileAtomic(Box.Path("prog/fresh.INI"), "x");
  EXPECT_EQ(Box.ReadFile("prog/fresh.INI"), "x");
  // A folder stands where the file should go: the write fails and leaves no trace.
  Box.WriteFile("prog/blocked/inside", "keep");
  try {
    P->WriteHostFileAtomic(Box.Path("prog/blocked"), "new");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), "Stream write error: " + Box.Path("prog/blocked") + ": Is a directory");
  }
  EXPECT_EQ(Box.ReadFile("prog/blocked/inside"), "keep");
  // The parent folder is not made for the caller; a missing one is an error.
  EXPECT_THROW(P->WriteHostFileAtomic(Box.Path("missing/x"), "y"), std::runtime_error);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(Box.Path("prog"))) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 3);  // tidro.DAT, fresh.INI, blocked: no temporary file left
}

// A save writes the file as the user left it: a file the user made read-only stays so (also
// for the superuser), a link stays a link with its target replaced beside the target, and
// temporary files of writers that died do not pile up.
TEST_F(PosixServices, AtomicWriteKeepsTheFileAsTheUserLeftIt) {
  const std::string readOnly = Box.WriteFile("prog/ro.DAT", "old");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  // Replacing a file by rename needs write permission on its folder only, and the superuser passes
  // permission checks anyway. The refusal therefore has to come from looking at the file's own
  // mode.
  try {
    P->WriteHostFileAtomic(readOnly, "new");
    ADD_FAILURE() << "no error";
  } catch (const THostFileError& e) {
    EXPECT_EQ(e.File, readOnly);
    EXPECT_EQ(e.Reason, "Permission denied");
    EXPECT_EQ(e.what(), "Stream write error: " + readOnly + ": Permission denied");
  }
  EXPECT_EQ(Box.ReadFile("prog/ro.DAT"), "old");

  const std::string target = Box.WriteFile("lists/real.DAT", "old");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const std::string link = Box.Path("prog/link.DAT");
  // The relative target counts from the link's folder, prog, so the writer must resolve it from
  // there and not from the current folder.
  ASSERT_EQ(symlink("../lists/real.DAT", link.c_str()), 0);
  // A writer that died left its temporary file; a live writer holds the lock of its own.
  Box.WriteFile("lists/real.DAT.tmp-dead01", std::string(100000, 'x'));
  const std::string live = Box.WriteFile("lists/real.DAT.tmp-live01", "partial");
  const int liveFd = open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(liveFd, 0);
  // A flock belongs to the open file description, so a second open of this file conflicts with it
  // even inside one process. That lets this test play the live writer.
  ASSERT_EQ(flock(liveFd, LOCK_EX), 0);
  P->WriteHostFileAtomic(link, "new");
  // Closing releases the lock, so it must wait until the write has decided which temporary files
  // to remove.
  close(liveFd);
  struct stat st;
  // lstat looks at the link itself; stat would follow it and could not tell whether the link had
  // been replaced by a regular file.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Box.ReadFile("lists/real.DAT"), "new");
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::set<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(Box.Path("lists")))
    names.insert(e.path().filename().string());
  // The dead writer's file is gone, the locked one is kept, and the save left no temporary file of
  // its own.
  EXPECT_EQ(names, (std::set<std::string>{"real.DAT", "real.DAT.tmp-live01"}));
  names.clear();
  for (auto& e : std::filesystem::directory_iterator(Box.Path("prog")))
    names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"link.DAT", "ro.DAT"}));
}

TEST_F(PosixServices, WritesToAFullDiskThrow) {
  // On Linux this device opens normally and fails each write with ENOSPC. Opening stands outside
  // the try block because the error is expected from Write itself, not from a later flush or
  // close.
  auto out = P->OpenOutFile("/dev/full", true);
  try {
    out->Write("a line\n");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No space left on device");
  }
}

TEST_F(PosixServices, FileTimesInTheLocalTimeZone) {
  TEnvGuard env;
  // 2021-03-04 05:06:07.089 UTC, a Thursday.
  const uint64_t t = (1614834367ULL + 11644473600ULL) * 10000000ULL + 890000ULL;
  struct TCase {
    const char* Tz;
    int Day, Hour, DayOfWeek;
  };
  // In a POSIX TZ string a positive offset lies west of Greenwich. From 05:06 UTC, EST5 gives
  // 00:06 on the same day, XYZ+6 gives 23:06 on Wednesday the 3rd, and JST-9 gives 14:06. Weekdays
  // count from Sunday as 0.
  for (const TCase c : {TCase{"UTC0", 4, 5, 4}, TCase{"EST5", 4, 0, 4}, TCase{"XYZ+6", 3, 23, 3},
                        TCase{"JST-9", 4, 14, 4}}) {
    env.Set("TZ", c.Tz);
    auto lt = P->FileTimeToLocal(t);
    ASSERT_TRUE(lt) << c.Tz;
    EXPECT_EQ(lt->Year, 2021);
    EXPECT_EQ(lt->Month, 3);
    EXPECT_EQ(lt->Day, c.Day) << c.Tz;
    EXPECT_EQ(lt->Hour, c.Hour) << c.Tz;
    EXPECT_EQ(lt->Minute, 6);
    EXPECT_EQ(lt->Second, 7);
    // The time counts units of 100 ns, so the 890000 added to the whole seconds are 89 ms.
    EXPECT_EQ(lt->Millisecond, 89);
    EXPECT_EQ(lt->DayOfWeek, c.DayOfWeek) << c.Tz;
  }
  env.Set("TZ", "UTC0");
  // Zero is the start of 1601 in UTC. The zone is set to UTC first because one west of it would
  // still show 1600.
  EXPECT_EQ(P->FileTimeToLocal(0)->Year, 1601);
  EXPECT_EQ(P->FileTimeToLocal(~0ULL), std::nullopt);  // year 58000 and more
  const TCivilTime now = P->Now();
  EXPECT_GE(now.Year, 2024);
  EXPECT_GE(now.Month, 1);
}

TEST(LocaleForms, DateFormsFollowTheLocalesDateFormat) {
  struct TCase {
    const char* DFmt;
    const char* Separator;
    const char* LongDate;
  };
  // The order of the fields picks the long form, and a dot as separator also puts a dot after the
  // day: "%d.%m.%Y" gives "d. MMMM" where "%d/%m/%Y" gives "d MMMM". %D and %F are strftime's
  // short forms of %m/%d/%y and %Y-%m-%d, and %-d is the day without padding.
  for (const TCase c :
       {TCase{"%m/%d/%y", "/", "dddd, MMMM d, yyyy"}, TCase{"%D", "/", "dddd, MMMM d, yyyy"},
        TCase{"%d.%m.%Y", ".", "dddd, d. MMMM yyyy"}, TCase{"%d/%m/%Y", "/", "dddd, d MMMM yyyy"},
        TCase{"%Y-%m-%d", "-", "dddd, yyyy MMMM d"}, TCase{"%F", "-", "dddd, yyyy MMMM d"},
        TCase{"%-d.%-m.%Y", ".", "dddd, d. MMMM yyyy"}}) {
    std::string sep, longDate;
    DateFormsFromDFmt(c.DFmt, sep, longDate);
    EXPECT_EQ(sep, c.Separator) << c.DFmt;
    EXPECT_EQ(longDate, c.LongDate) << c.DFmt;
  }
  TEnvGuard env;
  env.Set("LC_ALL", "C");
  auto p = CreatePosixPlatform({});
  TLocaleInfo info = p->Locale();
  EXPECT_EQ(info.ThousandSeparator, "");
  EXPECT_EQ(info.DecimalSeparator, ".");
  EXPECT_EQ(info.DateSeparator, "/");
  EXPECT_EQ(info.LongDateFormat, "dddd, MMMM d, yyyy");
}

// A German locale compiled into the sandbox: the long date's order and its names both
// come from it (UTF-8 and Latin-1 alike, the names always in UTF-8).
TEST_F(PosixServices, LongDateNamesComeFromTheLocale) {
  if (system("command -v localedef >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "localedef is not installed (package locales)";
  Box.MakeDir("locales");
  struct {
    const char* Charmap;
    const char* Name;
  } cases[] = {{"UTF-8", "de_DE.UTF-8"}, {"ISO-8859-1", "de_DE.ISO-8859-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string command = std::string("localedef -i de_DE -f ") + c.Charmap + " '" +
                                Box.Path("locales") + "/" + c.Name + "' >/dev/null 2>&1";
    // localedef can report failure for mere warnings and still write the locale, so the test is
    // skipped only when the result is absent too.
    if (system(command.c_str()) != 0 && !Box.Exists(std::string("locales/") + c.Name))
      GTEST_SKIP() << "localedef cannot build " << c.Name << " (no locale sources)";
    TEnvGuard env;
    env.Set("LOCPATH", Box.Path("locales"));
    // LC_ALL overrides the other locale variables, so the machine's own settings cannot leak in.
    // Both variables are set before the platform is created.
    env.Set("LC_ALL", c.Name);
    const TLocaleInfo info = CreatePosixPlatform({})->Locale();
    EXPECT_EQ(info.DateSeparator, ".");
    EXPECT_EQ(info.LongDateFormat, "dddd, d. MMMM yyyy");
    // Days count from Sunday and months from January, both from 0, so Days[2] is Tuesday and
    // Months[11] December.
    EXPECT_EQ(info.DateNames.Days[2], "Dienstag");
    EXPECT_EQ(info.DateNames.ShortDays[0], "So");
    EXPECT_EQ(info.DateNames.Months[11], "Dezember");
    // These are the two UTF-8 bytes of the umlaut. Latin-1 stores it as the single byte E4, so the
    // second case passes only if the names are converted.
    EXPECT_EQ(info.DateNames.Months[2], "M\xC3\xA4rz");
    EXPECT_EQ(info.DateNames.ShortMonths[9], "Okt");
  }
  // The C locale writes English names.
  TEnvGuard env;
  env.Set("LC_ALL", "C");
  const TLocaleInfo c = CreatePosixPlatform({})->Locale();
  EXPECT_EQ(c.DateNames.Days[2], "Tuesday");
  EXPECT_EQ(c.DateNames.Months[11], "December");
  EXPECT_EQ(c.DateNames.ShortMonths[0], "Jan");
}

TEST_F(PosixServices, ShellOpenWithoutTheOpenerIsAnError) {
  TEnvGuard env;
  // The search path is narrowed to the sandbox, so an opener installed on the machine is neither
  // found nor started.
  env.Set("PATH", Box.Path("c"));  // holds no xdg-open
  EXPECT_EQ(P->ShellOpen(Box.WriteFile("c/log.txt", "x")), ENOENT);
}

TEST_F(PosixServices, LowerThreadPriorityLowersOnlyTheCallingThread) {
  const int before = getpriority(PRIO_PROCESS, 0);
  int inThread = 0;
  std::thread t([&] {
    P->LowerThreadPriority();
    // Linux keeps a nice value for each thread, so the thread asks by its own kernel id. The
    // result is read only after join, when the thread has finished writing it.
    inThread = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
  });
  t.join();
  // One step lower in priority is a nice value one higher, capped at 19: 0 becomes 1, while 19
  // stays 19.
  EXPECT_EQ(inThread, std::min(before + 1, 19));
  // On Linux an id of 0 means the calling thread, here the test's own, which must keep its
  // priority.
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), before);
}

}  // namespace
}  // namespace tidro

// tidro-cli add, edit, remove, move, rename, check, uncheck, method, add-default and import,
// run as a program on a sandbox: the bytes they leave in the list, and every refusal (exit
// 2, its text, the list unchanged byte for byte).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#include "junktypes/listfile.h"
#include "platform/posix/filelock.h"
#include "platform/posix/regstore.h"
#include "runs/recyclebin.h"
#include "support/runcli.h"
#include "support/sandbox.h"
#include "util/datetime.h"

namespace tidro {
namespace {

using test::TCliUnderTest;
using test::TRunResult;
using test::TSandbox;

// The local date as the program reads it.
TDateTime Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 1 become 2024 and 2. The result is a
  // whole day without a time, which can be compared with == and stored as the date pickers' value.
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// A type as the wizard's Finish makes it from a blank wizard opened on Today: the lists
// with nothing chosen give -1, the date pickers show the day.
std::unique_ptr<TJunkFileObj> Blank(const std::string& Name, TDateTime Today) {
  auto t = TJunkFileObj::Create();
  t->Name = Name;
  // The choices of comparison, age and unit are positions in lists, so 0 would already mean the
  // first entry. -1 keeps "nothing chosen" apart from it, and the bytes of the list file differ
  // between the two.
  t->DateCompare = t->AgeCompare = t->SizeCompare = -1;
  t->Age1 = t->Age2 = t->SizeUnits = -1;
  t->Date1 = t->Date2 = Today;
  // Matches the --spec *.tmp that the add test puts into its base command, so a case without
  // further options needs no change to this object.
  t->DeleteSpecs = {"*.tmp"};
  return t;
}

// Takes ownership of the type and gives the bytes of a list that holds it alone. Comparing whole
// files this way also catches a change in a field that the test does not mention.
std::string Bytes(std::unique_ptr<TJunkFileObj> Type) {
  TJunkList rows;
  rows.push_back(std::move(Type));
  return WriteJunkList(rows);
}

// Leaves the program's list unwritten. A test that needs one puts it at bin/tidro.DAT itself, and
// the test of the built-in types depends on the file being absent.
class CliEdit : public ::testing::Test {
 protected:
  CliEdit() {
    // The folder options are refused for folders that do not exist, so the cases that name C:\data
    // and C:\data\sub need these on the sandbox drive. Box is ready here although it is declared
    // further down, since members are constructed before the constructor's body runs.
    Box.MakeDir("c/data/sub");
    Box.WriteFile("c/data/keep.dat", "x");
  }
  TRunResult Run(std::vector<std::string> Args) { return Cli.Run(Args); }
  // Makes the Recycle Bin unusable: one setting for all drives, files deleted at once.
  void SwitchOffRecycleBin() {
    // Starts from the default settings and changes one byte, so the rest of the block stays as the
    // defaults have it. The call has to come before the Run that is meant to see it, because the
    // program reads the registry in its own process.
    TBinSettings bin = DefaultBinSettings();
    bin[kBinFlagBitsOffset + 3] = 0x08;
    TRegStore(Box.Path("registry"))
        .WriteBinary(TRegRoot::LocalMachine, kBitBucketKey, kPurgeInfoValue,
                     std::string(bin.begin(), bin.end()));
  }

  TSandbox Box;
  // Needs Box to be constructed first, so the order of these two members matters.
  TCliUnderTest Cli{Box};
};

TEST_F(CliEdit, AddSetsEveryFieldAsTheWizardWould) {
  // Read once before the first run, because the dates a case does not set are expected to hold the
  // current day. The loop compares it again after each run.
  const TDateTime day = Today();
  const TDateTime may1 = EncodeDate(2003, 5, 1), may10 = EncodeDate(2003, 5, 10);
  struct Case {
    const char* what;
    std::vector<std::string> options;
    // Receives the blank type and changes just the fields that the options should have set. A
    // std::function is needed because some of the lambdas capture may1 and may10, which a plain
    // function pointer could not carry.
    std::function<void(TJunkFileObj&)> expect;
  };
  const Case cases[] = {
      {"name and one specification", {}, [](TJunkFileObj&) {}},
      {"unchecked", {"--disable"}, [](TJunkFileObj& t) { t.Enabled = false; }},
      {"checked", {"--enable"}, [](TJunkFileObj&) {}},
      {"holding folder", {"--method", "hold"}, [](TJunkFileObj& t) { t.Method = 1; }},
      {"delete", {"--method=DELETE"}, [](TJunkFileObj& t) { t.Method = 2; }},
      {"recycle", {"--method", "recycle"}, [](TJunkFileObj& t) { t.Method = 0; }},
      {"folders with their modes, host and drive form, in order",
       {"--folder-only", Box.Path("c/data"), "--folder", "c:\\data\\sub", "--subfolders-only",
        Box.Path("c") + "/"},
       [](TJunkFileObj& t) {
         // The numbers are the search modes: 0 for --folder, 1 for --folder-only and 2 for
         // --subfolders-only. Host paths and drive paths end up in one form, with a capital drive
         // letter and a closing backslash: c:\data\sub becomes C:\data\sub\, and the host path of
         // the sandbox's c folder becomes C:\.
         t.Folders = {{"C:\\data\\", 1}, {"C:\\data\\sub\\", 0}, {"C:\\", 2}};
       }},
      {"all drives", {"--all-drives"}, [](TJunkFileObj&) {}},
      {"specifications in order",
       {"--spec", "~*.*", "--spec", "setup.log"},
       [](TJunkFileObj& t) {
         // The first entry comes from the base command, and the case's own --spec options follow
         // it in the order given.
         t.DeleteSpecs = {"*.tmp", "~*.*", "setup.log"};
       }},
      {"protections: a specification, a host path and a drive path",
       {"--protect", "*.keep", "--protect", Box.Path("c/data/keep.dat"), "--protect",
        "C:\\data\\gone.dat"},
       [](TJunkFileObj& t) {
         // The host path is stored in drive form, while a bare specification stays as typed.
         // C:\data\gone.dat was not created by the fixture and is still accepted, so a protected
         // file does not have to exist, unlike a folder to search.
         t.ProtectSpecs = {"*.keep", "C:\\data\\keep.dat", "C:\\data\\gone.dat"};
       }},
      {"date exactly",
       {"--date", "exactly 2003-05-01"},
       [&](TJunkFileObj& t) {
         // Comparisons are numbered in the order exactly 0, before 1, after 2, between 3 and not
         // between 4. Date2 is not named in the rule and keeps the current day from the blank
         // type.
         t.RestrictDate = true, t.DateCompare = t.AgeCompare = 0, t.Date1 = may1;
       }},
      {"date before",
       {"--date", "Before 2003-05-01"},
       [&](TJunkFileObj& t) {
         t.RestrictDate = true, t.DateCompare = t.AgeCompare = 1, t.Date1 = may1;
       }},
      {"date after",
       {"--date", "after  2003-05-01"},
       [&](TJunkFileObj& t) {
         t.RestrictDate = true, t.DateCompare = t.AgeCompare = 2, t.Date1 = may1;
       }},
      {"date between, given the wrong way round",
       {"--date", "between 2003-05-10 and 2003-05-01"},
       [&](TJunkFileObj& t) {
         // The earlier date goes into Date1 whatever the order on the command line: 2003-05-10 and
         // 2003-05-01 are stored as May 1, then May 10.
         t.RestrictDate = true, t.DateCompare = t.AgeCompare = 3, t.Date1 = may1, t.Date2 = may10;
       }},
      {"date not between",
       {"--date", "not between 2003-05-01 and 2003-05-10"},
       [&](TJunkFileObj& t) {
         t.RestrictDate = true, t.DateCompare = t.AgeCompare = 4, t.Date1 = may1, t.Date2 = may10;
       }},
      {"age exactly",
       {"--age", "exactly 1 day"},
       [](TJunkFileObj& t) { t.RestrictAge = true, t.AgeCompare = t.DateCompare = 0, t.Age1 = 0; }},
      {"age older than",
       {"--age", "older than 3 months"},
       [](TJunkFileObj& t) { t.RestrictAge = true, t.AgeCompare = t.DateCompare = 1, t.Age1 = 4; }},
      {"age newer than",
       {"--age", "newer than 1 week"},
       [](TJunkFileObj& t) { t.RestrictAge = true, t.AgeCompare = t.DateCompare = 2, t.Age1 = 2; }},
      {"age between, wrong way round",
       {"--age", "between 1 year and 3 days"},
       [](TJunkFileObj& t) {
         // Ages are positions in the list 1 day, 3 days, 1 week, 1 month, 3 months, 6 months, 1
         // year, counted from 0. So 1 year is 6 and 3 days is 1, and the smaller position is
         // stored first. Unlike the dates, the pair starts out as -1, so a rule with one age
         // leaves Age2 at -1.
         t.RestrictAge = true, t.AgeCompare = t.DateCompare = 3, t.Age1 = 1, t.Age2 = 6;
       }},
      {"age not between",
       {"--age", "not between 1 month and 6 months"},
       [](TJunkFileObj& t) {
         t.RestrictAge = true, t.AgeCompare = t.DateCompare = 4, t.Age1 = 3, t.Age2 = 5;
       }},
      {"size exactly in bytes",
       {"--size", "exactly 0 bytes"},
       [](TJunkFileObj& t) {
         // Zero is a valid size, and units are numbered bytes 0, KB 1 and MB 2. A size rule leaves
         // DateCompare and AgeCompare at -1, since it has a comparison of its own.
         t.RestrictSize = true, t.SizeCompare = 0, t.Size1 = 0, t.SizeUnits = 0;
       }},
      {"size less than in KB",
       {"--size", "less than 70000 kb"},
       [](TJunkFileObj& t) {
         // The number is stored as typed beside its unit and is not multiplied out: 70000 KB stays
         // 70000 with unit 1, not 71680000 bytes. The unit is accepted in small letters too.
         t.RestrictSize = true, t.SizeCompare = 1, t.Size1 = 70000, t.SizeUnits = 1;
       }},
      {"size greater than in MB",
       {"--size", "greater than 2147483647 MB"},
       [](TJunkFileObj& t) {
         // The largest number accepted. The limit applies to the digits typed and not to the size
         // in bytes, so it holds for MB as well; 2147483648 is among the refusals in the next
         // test.
         t.RestrictSize = true, t.SizeCompare = 2, t.Size1 = 2147483647, t.SizeUnits = 2;
       }},
      {"size between, wrong way round",
       {"--size", "between 500 and 20 KB"},
       [](TJunkFileObj& t) {
         // Sizes are ordered by value: 500 and 20 are stored as 20 and 500. The one unit at the
         // end of the rule applies to both.
         t.RestrictSize = true, t.SizeCompare = 3, t.Size1 = 20, t.Size2 = 500, t.SizeUnits = 1;
       }},
      {"size not between, 5 and 05 differ",
       {"--size", "not between 05 and 5 bytes"},
       [](TJunkFileObj& t) {
         // Both numbers are stored as 5, yet the rule is accepted because the two are written
         // differently. "between 5 and 5 KB" is refused in the next test, so equal stored sizes
         // can occur in a list.
         t.RestrictSize = true, t.SizeCompare = 4, t.Size1 = 5, t.Size2 = 5, t.SizeUnits = 0;
       }},
      {"age and size together",
       {"--size", "less than 1 MB", "--age", "older than 1 year"},
       [](TJunkFileObj& t) {
         // The size option comes before the age option on this command line, and the two
         // restrictions are set independently of each other. Date and age, by contrast, exclude
         // one another.
         t.RestrictAge = true, t.AgeCompare = t.DateCompare = 1, t.Age1 = 6;
         t.RestrictSize = true, t.SizeCompare = 1, t.Size1 = 1, t.SizeUnits = 2;
       }},
  };
  // Date and age share one comparison list: the type stores its choice as both.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Names a list other than the program's own. The relative path is resolved inside the sandbox,
    // where the test reads the file back as l.dat.
    std::vector<std::string> args = {"--list", "l.dat", "add", "--name", "Type", "--spec", "*.tmp"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // Makes each case start without a list, so that the file holds exactly the one new type that
    // Bytes writes. Otherwise the types of earlier cases would still be in it. On the first pass
    // there is nothing to remove, and the result of the call is ignored.
    std::remove(Box.Path("l.dat").c_str());
    const auto r = Run(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Past midnight the program stores a later day than the expected type holds, and the
    // comparison would fail without a real difference. The check follows the run, so a change
    // during the run is noticed too. The skip leaves the whole test, not just this case.
    if (Today() != day) GTEST_SKIP() << "the day changed during the test";
    auto expected = Blank("Type", day);
    c.expect(*expected);
    EXPECT_EQ(Box.ReadFile("l.dat"), Bytes(std::move(expected)));
  }
}

TEST_F(CliEdit, RefusalsSayWhyExit2AndLeaveTheListAsItWas) {
  // Two rows make 3 the first number past the end, and let the move cases meet both ends of the
  // list.
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("First", true, 2, "", "*.bak", "", 0));
  rows.push_back(TJunkFileObj::CreateFromTexts("Second", false, 1, "C:\\data", "*.old", "", 1));
  const std::string list = WriteJunkList(rows);
  Box.WriteFile("bin/tidro.DAT", list);
  // Cutting three bytes off the end damages the last row while the bytes before it stay intact.
  // The import must still take nothing, not even the types it could read before the cut.
  Box.WriteFile("damaged.dat", list.substr(0, list.size() - 3));
  const std::string add = "tidro-cli: add: ";
  const std::vector<std::string> named = {"add", "--name", "N", "--spec", "*.tmp"};
  // Appends options to a command that would succeed by itself, so the appended part is the sole
  // reason for the refusal. A second --name therefore counts as a repetition, even with an empty
  // value, while the cases about the name itself spell out their whole command.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = named;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // Several cases sit just past a limit: a name of 33 characters where 32 are allowed, the day
  // before 1752-09-14, and 2147483648 where 2147483647 is the largest size. Others pair options
  // that are valid alone but exclude each other. The texts are compared whole, including the
  // command's name at the front, so a change of wording in the program has to be made here too.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"add", "--spec", "*.tmp"}, add + "the type has no name (--name)\n"},
      {{"add", "--name", "N"}, add + "the type has no file specification to process (--spec)\n"},
      {with({"--name", ""}), add + "--name is given more than once\n"},
      {{"add", "--name", "", "--spec", "*.tmp"}, add + "the name is empty\n"},
      {{"add", "--name", std::string(33, 'n'), "--spec", "*.tmp"},
       add + "the name is longer than 32 characters\n"},
      {{"add", "--name", "a\tb", "--spec", "*.tmp"}, add + "the name holds a control character\n"},
      {{"add", "--name", "\xff", "--spec", "*.tmp"}, add + "the name is not UTF-8 text\n"},
      {with({"--spec", "abc"}),
       add + "the file specification \"abc\": Must enter extension (or period)\n"},
      {with({"--spec", ".tmp"}), add + "the file specification \".tmp\": Must enter filename\n"},
      {with({"--spec", "*~"}),
       add + "the file specification \"*~\": Must enter extension (or period)\n"},
      {with({"--spec", "a|b.tmp"}),
       add + "the file specification \"a|b.tmp\" holds a character that cannot stand in it "
             "(\" / : < > \\ |)\n"},
      {with({"--protect", "C:data.dat"}), add + "the protection \"C:data.dat\": Enter full path\n"},
      {with({"--protect", "C:\\a?.dat"}),
       add + "the full path \"C:\\a?.dat\" holds a character that cannot stand in it "
             "(\" * < > ? |)\n"},
      {with({"--protect", "/proc/x.dat"}), add + "the file \"/proc/x.dat\" lies on no drive\n"},
      {with({"--protect", "keep", "--no-protect"}),
       add + "--protect and --no-protect cannot be given together\n"},
      {with({"--method", "trash"}),
       add + "the method \"trash\" is none of recycle, hold and delete\n"},
      {with({"--enable", "--disable"}), add + "--enable and --disable cannot be given together\n"},
      {with({"--folder", "data"}),
       add + "the folder \"data\" is no full path (/home/user/tmp, or C:\\tmp in drive form)\n"},
      {with({"--folder", "/proc"}), add + "the folder \"/proc\" lies on no drive\n"},
      {with({"--folder", "C:\\missing"}),
       add + "the folder \"C:\\missing\" does not exist or cannot be read\n"},
      {with({"--folder", "C:\\data\\..\\data"}),
       add + "the folder \"C:\\data\\..\\data\" holds an empty part, . or ..\n"},
      {with({"--folder", "C:\\data", "--all-drives"}),
       add + "--all-drives and --folder cannot be given together\n"},
      {with({"--date", "soon 2024-01-01"}),
       add + "a date rule begins with exactly, before, after, between or not between\n"},
      {with({"--date", "before 2024-02-30"}),
       add + "date rule \"before 2024-02-30\": \"2024-02-30\" is no date YYYY-MM-DD from "
             "1752-09-14 to 9999-12-31\n"},
      {with({"--date", "before 1752-09-13"}),
       add + "date rule \"before 1752-09-13\": \"1752-09-13\" is no date YYYY-MM-DD from "
             "1752-09-14 to 9999-12-31\n"},
      {with({"--date", "before 2024-01-01 and 2024-02-01"}),
       add + "date rule \"before 2024-01-01 and 2024-02-01\": one value is needed\n"},
      {with({"--date", "between 2024-01-01"}),
       add + "date rule \"between 2024-01-01\": two values joined by \"and\" are needed\n"},
      {with({"--date", "between 2024-01-01 and 2024-01-01"}),
       add + "the two dates of the restriction are the same day\n"},
      {with({"--age", "older than 2 weeks"}),
       add + "age rule \"older than 2 weeks\": \"2 weeks\" is none of 1 day, 3 days, 1 week, 1 "
             "month, 3 months, 6 months, 1 year\n"},
      {with({"--age", "between 1 week and 1 week"}),
       add + "the two ages of the restriction are the same\n"},
      {with({"--age", "older than 1 week", "--date", "after 2024-01-01"}),
       add + "--date and --age cannot be given together\n"},
      {with({"--age", "older than 1 week", "--no-date"}),
       add + "--age and --no-date cannot be given together\n"},
      {with({"--size", "less than 5"}),
       add + "size rule \"less than 5\": it ends with the unit bytes, KB or MB\n"},
      {with({"--size", "less than 5x KB"}),
       add + "size rule \"less than 5x KB\": a size is written in the digits 0 to 9\n"},
      {with({"--size", "less than -5 KB"}),
       add + "size rule \"less than -5 KB\": a size is written in the digits 0 to 9\n"},
      {with({"--size", "greater than 2147483648 bytes"}),
       add + "the size is not a whole number from 0 to 2147483647\n"},
      {with({"--size", "between 1 and 2147483648 bytes"}),
       add + "the second size is not a whole number from 0 to 2147483647\n"},
      {with({"--size", "between 5 and 5 KB"}),
       add + "the two sizes of the restriction are the same\n"},
      {{"add", "--name"}, "tidro-cli: add: option '--name' needs a value\n"},
      {{"add", "--colour=red"},
       "tidro-cli: add: unknown option '--colour=red' (see tidro-cli add --help)\n"},
      {{"add", "extra", "--name", "N", "--spec", "*.tmp"},
       add + "takes no arguments besides its options (see tidro-cli add --help)\n"},
      {{"edit", "1"}, "tidro-cli: edit: nothing to change (see tidro-cli edit --help)\n"},
      {{"edit", "3", "--disable"}, "tidro-cli: edit: no junk file type 3 (the list has 2)\n"},
      {{"edit", "1", "--spec", "x"},
       "tidro-cli: edit: the file specification \"x\": Must enter extension (or period)\n"},
      {{"remove", "0"}, "tidro-cli: remove: no junk file type 0 (the list has 2)\n"},
      {{"remove"}, "tidro-cli: remove: usage: remove N\n"},
      {{"move", "1", "up"}, "tidro-cli: move: junk file type 1 is the first already\n"},
      {{"move", "2", "down"}, "tidro-cli: move: junk file type 2 is the last already\n"},
      {{"move", "1", "3"}, "tidro-cli: move: no junk file type 3 (the list has 2)\n"},
      {{"rename", "1", ""}, "tidro-cli: rename: the name is empty\n"},
      {{"rename", "1", "a\nb"}, "tidro-cli: rename: the name holds a control character\n"},
      {{"check"}, "tidro-cli: check: name the junk file types by number, or give --all\n"},
      {{"uncheck", "--all", "1"},
       "tidro-cli: uncheck: name the junk file types by number, or give --all\n"},
      {{"check", "1", "x"}, "tidro-cli: check: no junk file type x (the list has 2)\n"},
      {{"method", "--all", "bin"},
       "tidro-cli: method: the method \"bin\" is none of recycle, hold and delete\n"},
      {{"method", "delete"},
       "tidro-cli: method: name the junk file types by number, or give --all\n"},
      {{"add-default", "99"},
       "tidro-cli: add-default: no built-in junk file type \"99\" (tidro-cli defaults lists "
       "them)\n"},
      {{"import", Box.Path("damaged.dat")},
       "tidro-cli: import: " + Box.Path("damaged.dat") +
           ": Stream read error; nothing was imported\n"},
      {{"import", Box.Path("none.dat")},
       "tidro-cli: import: " + Box.Path("none.dat") + ": No such file or directory\n"},
  };
  // The list is written once, before the loop, and not restored between cases. That works because
  // a refusal must leave it untouched; a case that did change it would make the later ones fail as
  // well.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto r = Run(c.args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err, c.err);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), list);
  }
}

TEST_F(CliEdit, EditChangesOnlyWhatIsGivenAsTheWizardWould) {
  const TDateTime day = Today();
  // A type as a list from elsewhere holds it: values in restrictions that are off.
  auto stored = TJunkFileObj::CreateFromTexts("Logs", false, 1, "C:\\data\r\nC:\\data\\sub",
                                              "*.log\r\n*.old", "keep.log", 2);
  stored->RestrictDate = true;
  stored->DateCompare = ckBetween;
  // The fraction is part of a day, so 0.75 is 18:00. Editing drops it even when the date is not
  // mentioned, which is why the expected type below holds May 1 without a fraction.
  stored->Date1 = EncodeDate(2003, 5, 1) + 0.75;  // a time of day
  stored->Date2 = EncodeDate(2003, 5, 10);
  stored->RestrictSize = true;
  stored->SizeCompare = ckBelow;
  stored->Size1 = 7;
  stored->Size2 = 99;  // kept: the wizard puts the second size into its box after the comparison
  stored->SizeUnits = suKB;
  TJunkList rows;
  rows.push_back(std::move(stored));
  // Kept as bytes because each case rewrites the file from them; the object itself now belongs to
  // rows.
  const std::string before = WriteJunkList(rows);

  // What the wizard hands back for this type untouched: the restriction in use as it was
  // (whole days), nothing chosen in the lists of the age, which is off.
  auto untouched = [&] {
    // Builds a new object at each call, since Bytes takes ownership of the one it is given and the
    // cases change theirs.
    auto t = TJunkFileObj::CreateFromTexts("Logs", false, 1, "C:\\data\r\nC:\\data\\sub",
                                           "*.log\r\n*.old", "keep.log", 2);
    t->RestrictDate = true;
    // The stored type set DateCompare alone. After an edit AgeCompare holds the same choice,
    // because the two restrictions share one comparison list.
    t->DateCompare = t->AgeCompare = ckBetween;
    t->Date1 = EncodeDate(2003, 5, 1);
    t->Date2 = EncodeDate(2003, 5, 10);
    // The age restriction is off, so its two lists have nothing chosen and -1 replaces whatever
    // the stored type held.
    t->Age1 = t->Age2 = -1;
    t->RestrictSize = true;
    t->SizeCompare = ckBelow;
    t->Size1 = 7;
    t->Size2 = 99;
    t->SizeUnits = suKB;
    return t;
  };
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::function<void(TJunkFileObj&)> expect;
  };
  // An edit starts from the values left by an untouched wizard, and the options replace parts of
  // them. Switching a restriction off keeps its values, but a new one-value rule treats the second
  // value differently: a date rule leaves Date2 at May 10, while a size rule sets Size2 from 99 to
  // 0.
  const Case cases[] = {
      {"the name only", {"--name", "Old logs"}, [](TJunkFileObj& t) { t.Name = "Old logs"; }},
      {"checked, delete",
       {"--enable", "--method", "delete"},
       [](TJunkFileObj& t) { t.Enabled = true, t.Method = 2; }},
      {"the folders are replaced",
       {"--folder", "C:\\data\\sub"},
       [](TJunkFileObj& t) {
         // One --folder option replaces both stored folders. Options given in one command add to
         // each other, but not to what the list already had.
         t.Folders = {{"C:\\data\\sub\\", 0}};
       }},
      {"all drives", {"--all-drives"}, [](TJunkFileObj& t) { t.Folders.clear(); }},
      {"the specifications are replaced",
       {"--spec", "*.tmp"},
       [](TJunkFileObj& t) { t.DeleteSpecs = {"*.tmp"}; }},
      {"the protections are replaced",
       {"--protect", "a.log", "--protect", "b.log"},
       [](TJunkFileObj& t) {
         t.ProtectSpecs = {"a.log", "b.log"};
       }},
      {"no protections", {"--no-protect"}, [](TJunkFileObj& t) { t.ProtectSpecs.clear(); }},
      {"the date restriction off keeps its dates",
       {"--no-date"},
       [](TJunkFileObj& t) { t.RestrictDate = false; }},
      {"an age instead of the date keeps the dates",
       {"--age", "older than 1 month"},
       [](TJunkFileObj& t) {
         // An age rule turns the date restriction off without clearing its two dates. DateCompare
         // still changes from between to 1, since it follows the comparison chosen for the age;
         // position 3 is 1 month.
         t.RestrictDate = false;
         t.RestrictAge = true, t.AgeCompare = t.DateCompare = 1, t.Age1 = 3;
       }},
      {"a new date comparison",
       {"--date", "after 2010-01-02"},
       [](TJunkFileObj& t) { t.DateCompare = t.AgeCompare = 2, t.Date1 = EncodeDate(2010, 1, 2); }},
      {"the size restriction off keeps its values",
       {"--no-size"},
       [](TJunkFileObj& t) { t.RestrictSize = false; }},
      {"a size comparison without a second value empties it",
       {"--size", "greater than 3 MB"},
       [](TJunkFileObj& t) { t.SizeCompare = 2, t.Size1 = 3, t.Size2 = 0, t.SizeUnits = 2; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the stored type before each case, so that the edits do not build on one another and
    // every expected type can start from untouched().
    Box.WriteFile("bin/tidro.DAT", before);
    std::vector<std::string> args = {"edit", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = Run(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The blank parts of an edited type may take the current day, so a run across midnight is
    // skipped here as in the add test.
    if (Today() != day) GTEST_SKIP() << "the day changed during the test";
    auto expected = untouched();
    c.expect(*expected);
    EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), Bytes(std::move(expected)));
  }
}

TEST_F(CliEdit, ListCommandsChangeTheRowsAsTheMainWindowDoes) {
  TJunkList rows;
  // The three rows differ in name and method, and B is unchecked, so a row that lands in the wrong
  // place or loses a field shows up in the listing.
  rows.push_back(TJunkFileObj::CreateFromTexts("A", true, 0, "", "*.a", "", 0));
  rows.push_back(TJunkFileObj::CreateFromTexts("B", false, 1, "", "*.b", "", 0));
  rows.push_back(TJunkFileObj::CreateFromTexts("C", true, 2, "", "*.c", "", 0));
  Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
  // The steps build on each other, so their order matters. The first text is what the command
  // prints: the rows it was given, with their new numbers. The second is the whole list
  // afterwards. Moving row 1 to 3 prints A as row 3, while B and C move up to 1 and 2. B has
  // method 1 already when "method 2 3 hold" runs and is printed all the same; remove prints
  // nothing.
  const struct {
    std::vector<std::string> args;
    std::string out, list;
  } steps[] = {
      {{"move", "1", "3"}, "3\tx\t0\tA\n", "1\t-\t1\tB\n2\tx\t2\tC\n3\tx\t0\tA\n"},
      {{"move", "3", "up"}, "2\tx\t0\tA\n", "1\t-\t1\tB\n2\tx\t0\tA\n3\tx\t2\tC\n"},
      {{"move", "1", "down"}, "2\t-\t1\tB\n", "1\tx\t0\tA\n2\t-\t1\tB\n3\tx\t2\tC\n"},
      {{"uncheck", "1", "3"}, "1\t-\t0\tA\n3\t-\t2\tC\n", "1\t-\t0\tA\n2\t-\t1\tB\n3\t-\t2\tC\n"},
      {{"check", "--all"},
       "1\tx\t0\tA\n2\tx\t1\tB\n3\tx\t2\tC\n",
       "1\tx\t0\tA\n2\tx\t1\tB\n3\tx\t2\tC\n"},
      {{"method", "2", "3", "hold"},
       "2\tx\t1\tB\n3\tx\t1\tC\n",
       "1\tx\t0\tA\n2\tx\t1\tB\n3\tx\t1\tC\n"},
      {{"method", "--all", "delete"},
       "1\tx\t2\tA\n2\tx\t2\tB\n3\tx\t2\tC\n",
       "1\tx\t2\tA\n2\tx\t2\tB\n3\tx\t2\tC\n"},
      {{"rename", "2", "  b  "}, "2\tx\t2\t  b  \n", "1\tx\t2\tA\n2\tx\t2\t  b  \n3\tx\t2\tC\n"},
      {{"remove", "1"}, "", "1\tx\t2\t  b  \n2\tx\t2\tC\n"},
      {{"add-default", "backup FILES"},
       "3\tx\t0\tBackup files\n",
       "1\tx\t2\t  b  \n2\tx\t2\tC\n3\tx\t0\tBackup files\n"},
      {{"remove", "3"}, "", "1\tx\t2\t  b  \n2\tx\t2\tC\n"},
      {{"add-default", "1"},
       "3\tx\t0\tBackup files\n",
       "1\tx\t2\t  b  \n2\tx\t2\tC\n3\tx\t0\tBackup files\n"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::PrintToString(s.args));
    const auto r = Run(s.args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, s.out);
    EXPECT_EQ(r.Err, "");
    // A second run reads the list back from the file, which shows that the change was saved and
    // not just printed.
    EXPECT_EQ(Run({"list"}).Out, s.list);
  }
  // A rename to the same name changes nothing.
  const std::string list = Box.ReadFile("bin/tidro.DAT");
  // After the last step row 2 is C, so this gives it the name it has.
  EXPECT_EQ(Run({"rename", "2", "C"}).ExitCode, 0);
  EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), list);
}

TEST_F(CliEdit, TheBuiltInTypesStandInForAMissingProgramList) {
  // No list was written in this test, so the program's own file does not exist yet. The new type
  // is added behind the built-in ones instead of starting an empty list.
  const auto r = Run({"add", "--name", "Mine", "--spec", "*.mine"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  const std::string defaults = Run({"defaults"}).Out;
  // Each type takes one line, so the newlines give the number of built-in types. It is counted and
  // not fixed because it depends on the surroundings, such as where the temp folder lies. With 12
  // of them the new type is number 13.
  const size_t count = size_t(std::count(defaults.begin(), defaults.end(), '\n'));
  EXPECT_EQ(r.Out, std::to_string(count + 1) + "\tx\t0\tMine\n");
  EXPECT_EQ(Run({"list"}).Out, defaults + std::to_string(count + 1) + "\tx\t0\tMine\n");
}

TEST_F(CliEdit, DuplicatesAreAddedOnlyWithYes) {
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Temp", true, 2, "", "*.TMP", "", 0));
  const std::string list = WriteJunkList(rows);
  Box.WriteFile("bin/tidro.DAT", list);
  // Identical in function: the file pattern differs in letter case only.
  rows[0]->Name = "T2";
  // The bytes of the original are already saved in list, so the same object can be changed for the
  // file to import. Neither the new name nor the small letters make it a different type to the
  // duplicate check.
  rows[0]->DeleteSpecs = {"*.tmp"};
  // Two lists written one after the other read as one list with two rows.
  Box.WriteFile("other.dat", WriteJunkList(rows) + WriteJunkList(rows));
  const std::string question =
      "You are trying to add a junk file type that is identical in function to the existing "
      "junk file type \"Temp\". Continue?\n";
  auto r = Run({"import", "other.dat"});
  // Without --yes both questions are answered No, nothing is added and the exit code is 5, not the
  // 2 of a wrong command.
  EXPECT_EQ(r.ExitCode, 5);
  EXPECT_EQ(r.Out, question + "Answer: No (--yes answers Yes)\n" + question +
                       "Answer: No (--yes answers Yes)\n");
  EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), list);
  // Each imported type is asked about every row identical to it, the imported ones too.
  r = Run({"--yes", "import", "other.dat"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  // Three questions for two types: the first T2 matches Temp, and the second matches Temp and the
  // T2 just added. The new rows are printed after the last answer.
  EXPECT_EQ(r.Out, question + "Answer: Yes\n" + question + "Answer: Yes\n" +
                       "You are trying to add a junk file type that is identical in function to "
                       "the existing junk file type \"T2\". Continue?\nAnswer: Yes\n"
                       "2\tx\t2\tT2\n3\tx\t2\tT2\n");

  const std::string backup =
      "You are trying to add a junk file type that is identical in function to the existing "
      "junk file type \"Backup files\". Continue?\n";
  // No row matches the built-in type yet, so it is added without a question and becomes row 4. The
  // same command then meets its own earlier result and is declined.
  EXPECT_EQ(Run({"add-default", "1"}).ExitCode, 0);
  const std::string withBackup = Box.ReadFile("bin/tidro.DAT");
  r = Run({"add-default", "1"});
  EXPECT_EQ(r.ExitCode, 5);
  EXPECT_EQ(r.Out, backup + "Answer: No (--yes answers Yes)\n");
  EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), withBackup);
  r = Run({"--yes", "add-default", "1"});
  EXPECT_EQ(r.ExitCode, 0);
  // Temp, two T2 and the first copy of Backup files fill rows 1 to 4, so the second copy is number
  // 5.
  EXPECT_EQ(r.Out, backup + "Answer: Yes\n5\tx\t0\tBackup files\n");
}

TEST_F(CliEdit, ARecycleBinThatCannotBeUsedCannotBeChosenOrChecked) {
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Bin", false, 0, "", "*.a", "", 0));
  rows.push_back(TJunkFileObj::CreateFromTexts("Held", true, 1, "", "*.b", "", 0));
  const std::string list = WriteJunkList(rows);
  Box.WriteFile("bin/tidro.DAT", list);
  // The list in the program's file keeps Bin unchecked, while the copy to import has it checked.
  // That difference is what shows the import clearing the mark.
  rows[0]->Enabled = true;
  Box.WriteFile("import.dat", WriteJunkList(rows));
  // Done after the files are written and before the first run, so that all the commands below meet
  // an unusable Recycle Bin.
  SwitchOffRecycleBin();
  const std::string setting =
      "RECYCLE BIN SETTINGS ERROR:\n\nThe Recycle Bin is configured to use one setting for all "
      "drives. It is either disabled, or it is set to use zero percent of each drive.\n\n";
  const std::string help = "\n\nPlease see the help for instructions on correcting this problem\n";
  const std::string cannotEnable =
      "This junk file type sends files to the Recycle Bin. You cannot enable it at this time.";
  const std::string cannotChoose =
      "The Recycle Bin cannot be chosen as the clean-up method at this time.";
  // There are two separate rules. Choosing the Recycle Bin is refused even together with
  // --disable, and checking a type that already uses it is refused as well. The add case names
  // neither option, but a new type is checked and uses the Recycle Bin unless told otherwise. With
  // --all, one such type is enough to refuse the command for the whole list.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"check", "1"}, "tidro-cli: check: \"Bin\": " + setting + cannotEnable + help},
      {{"check", "--all"}, "tidro-cli: check: \"Bin\": " + setting + cannotEnable + help},
      {{"method", "2", "recycle"}, "tidro-cli: method: " + setting + cannotChoose + help},
      {{"edit", "2", "--method", "recycle", "--disable"},
       "tidro-cli: edit: " + setting + cannotChoose + help},
      {{"edit", "1", "--enable"}, "tidro-cli: edit: \"Bin\": " + setting + cannotEnable + help},
      {{"add", "--name", "New", "--spec", "*.new"},
       "tidro-cli: add: \"New\": " + setting + cannotEnable + help},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto r = Run(c.args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err, c.err);
    // Held could have been checked by itself, but the command stops before anything is written.
    EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), list);
  }
  // What does not use the Recycle Bin, or leaves a Recycle Bin type unchecked, goes on.
  EXPECT_EQ(Run({"add", "--name", "New", "--spec", "*.new", "--disable"}).ExitCode, 0);
  EXPECT_EQ(Run({"add", "--name", "Del", "--spec", "*.del", "--method", "delete"}).ExitCode, 0);
  // Row 1 uses the Recycle Bin and may still be renamed, since the edit neither chooses the method
  // nor checks the type.
  EXPECT_EQ(Run({"edit", "1", "--name", "Bin2"}).ExitCode, 0);
  EXPECT_EQ(Run({"check", "2"}).ExitCode, 0);
  // An imported Recycle Bin type comes unchecked, as a row added in the window would.
  auto r = Run({"--yes", "import", "import.dat"});
  // --yes is needed because Held in the imported file is identical to row 2, and a No would end
  // with exit code 5.
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  // The note goes to the error output although the command succeeds, so a script has to look at
  // the exit code to tell it from a refusal.
  EXPECT_EQ(r.Err,
            "tidro-cli: import: \"Bin\" is added unchecked: " + setting + cannotEnable + help);
  // Rows 5 and 6 are the imported ones. Bin has lost its mark, while Held, which does not use the
  // Recycle Bin, keeps its own.
  EXPECT_EQ(
      Run({"list"}).Out,
      "1\t-\t0\tBin2\n2\tx\t1\tHeld\n3\t-\t0\tNew\n4\tx\t2\tDel\n5\t-\t0\tBin\n6\tx\t1\tHeld\n");
}

TEST_F(CliEdit, ListCommandsRefuseWhileTheDesktopProgramHoldsTheList) {
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("A", true, 2, "", "*.a", "", 0));
  const std::string list = WriteJunkList(rows);
  Box.WriteFile("bin/tidro.DAT", list);
  // Serves twice: as the file to import while the lock is held, and later as a separate list that
  // the lock does not cover.
  Box.WriteFile("other.dat", list);
  int error = 0;
  // The lock the desktop program holds while it runs.
  auto held = TryLockFile(Box.Path("bin/tidro.list.lock"), error);
  // Without the lock the commands below would really change the list, so the test stops here if it
  // cannot be had.
  ASSERT_TRUE(held) << error;
  const std::string refusal =
      ": the desktop program Tidro is running and holds the list (it writes its list when it "
      "closes, over any change made here); close Tidro and try again\n";
  // Apart from the lock these are well-formed commands, so the refusal has no other cause. Even
  // moving row 1 to place 1 is refused. The last entry shows that the program's list is recognised
  // when its path is spelled differently.
  const std::vector<std::vector<std::string>> commands = {
      {"add", "--name", "N", "--spec", "*.n", "--method", "hold"},
      {"edit", "1", "--name", "B"},
      {"remove", "1"},
      {"move", "1", "1"},
      {"rename", "1", "B"},
      {"check", "--all"},
      {"uncheck", "1"},
      {"method", "--all", "hold"},
      {"add-default", "1"},
      {"import", Box.Path("other.dat")},
      // The program's list by another road.
      {"--list", Box.Path("bin/../bin/tidro.DAT"), "remove", "1"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto r = Run(args);
    EXPECT_EQ(r.ExitCode, 5);
    // The error names the command, which is the first word unless --list and its path stand before
    // it.
    const std::string command = args[0] == "--list" ? args[2] : args[0];
    EXPECT_EQ(r.Err, "tidro-cli: " + command + refusal);
    EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), list);
  }
  // Reading the list, and changing another list, go on.
  EXPECT_EQ(Run({"list"}).ExitCode, 0);
  EXPECT_EQ(Run({"--list", "other.dat", "remove", "1"}).ExitCode, 0);
  // A list without rows is an empty file, so removing the last type leaves no bytes.
  EXPECT_EQ(Box.ReadFile("other.dat"), "");
  // Gives the lock back, after which a command that was just refused goes through. This ties the
  // refusals to the lock and not to the list's contents.
  held.reset();
  EXPECT_EQ(Run({"remove", "1"}).ExitCode, 0);
  EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), "");
}

}  // namespace
}  // namespace tidro

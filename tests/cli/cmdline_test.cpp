// tidro-cli's command line as GNU programs have it: options, errors that name the file and
// the reason, exit codes with one meaning each, failures on standard error, write errors on
// standard output, and where an installed program keeps its files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

namespace fs = std::filesystem;
using test::TCliUnderTest;
using test::TSandbox;

std::string OneTypeList(const std::string& folders = "C:\\t", int32_t method = 2) {
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Temp", true, method, folders, "*.zzz", "", 0));
  return WriteJunkList(rows);
}

class CliCommandLine : public ::testing::Test {
 protected:
  TSandbox Box;
  TCliUnderTest Cli{Box};
};

TEST_F(CliCommandLine, OptionsFollowTheGnuConventions) {
  Box.WriteFile("other.dat", OneTypeList());
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--list=other.dat", "list"}, "1\tx\t2\tTemp\n"},
      {{"--list", "other.dat", "list"}, "1\tx\t2\tTemp\n"},
      {{"--list=other.dat", "--", "list"}, "1\tx\t2\tTemp\n"},
  };
  for (const auto& c : cases) {
    const auto r = Cli.Run(c.args);
    EXPECT_EQ(r.ExitCode, 0) << c.args[0] << r.Err;
    EXPECT_EQ(r.Out, c.out) << c.args[0];
  }
  // "--" lets an argument that looks like an option through.
  auto r = Cli.Run({"--list=other.dat", "export", "--", "-x.dat"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Box.ReadFile("-x.dat"), OneTypeList());
  r = Cli.Run({"export", "-x.dat"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Err, "tidro-cli: export: unknown option '-x' (see tidro-cli export --help)\n");

  // -h and -V are --help and --version; COMMAND --help is the command's own help.
  EXPECT_EQ(Cli.Run({"-h"}).Out, Cli.Run({"--help"}).Out);
  EXPECT_EQ(Cli.Run({"-V"}).Out, Cli.Run({"--version"}).Out);
  r = Cli.Run({"clean", "--help"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out.rfind("Usage: tidro-cli [--list=FILE] [--yes] clean [--json] [--type=N]...\n"
                        "       [--defaults] [--wait] [--ignoresubst]\n\nClean up the files of the "
                        "enabled types",
                        0),
            0u)
      << r.Out;
  EXPECT_NE(r.Out.find("  --wait"), std::string::npos);
  EXPECT_FALSE(Box.Exists("bin/tidro.LOG.TXT"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--frobnicate", "list"}, {"list", "--frobnicate"}, {"--list"}}) {
    r = Cli.Run(args);
    EXPECT_EQ(r.ExitCode, 2) << args[0];
    EXPECT_NE(r.Err.find("tidro-cli: "), std::string::npos);
  }
}

TEST_F(CliCommandLine, AListNamedOnTheCommandLineMustBeAUsableFile) {
  Box.MakeDir("folder.dat");
  ASSERT_EQ(mkfifo(Box.Path("pipe.dat").c_str(), 0600), 0);
  // A sparse file larger than any list: refused before it is read.
  {
    std::filesystem::path big = Box.Path("big.dat");
    Box.WriteFile("big.dat");
    fs::resize_file(big, 65 * 1024 * 1024);
  }
  const struct {
    std::string file, reason;
  } files[] = {
      {"none.dat", "No such file or directory"},
      {"folder.dat", "Is a directory"},
      {"pipe.dat", "Not a regular file"},
      {"big.dat", "File too large (a list is never larger than 64 MB)"},
  };
  const std::vector<std::string> commands[] = {{"list"}, {"describe", "1"}, {"count", "1"},
                                               {"test"}, {"clean"},         {"export", "out.dat"}};
  for (const auto& f : files) {
    for (const auto& command : commands) {
      std::vector<std::string> args{"--list=" + f.file};
      args.insert(args.end(), command.begin(), command.end());
      const auto r = Cli.Run(args);
      EXPECT_EQ(r.ExitCode, 2) << f.file << " " << command[0];
      EXPECT_EQ(r.Err, "tidro-cli: " + f.file + ": " + f.reason + "\n") << command[0];
      EXPECT_EQ(r.Out, "");
    }
  }
  EXPECT_FALSE(Box.Exists("out.dat"));
  EXPECT_FALSE(Box.Exists("bin/tidro.TEST.TXT"));
}

TEST_F(CliCommandLine, ExitCodesSayWhatHappened) {
  Box.WriteFile("c/t/a.zzz", "1");
  TJunkList unchecked;
  unchecked.push_back(TJunkFileObj::CreateFromTexts("Off", false, 2, "C:\\t", "*.zzz", "", 0));
  Box.WriteFile("unchecked.dat", WriteJunkList(unchecked));
  Box.WriteFile("one.dat", OneTypeList());
  Box.MakeDir("bin/tidro.TEST.TXT");  // the test log cannot be opened
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"--list=unchecked.dat", "clean"}, 5},  // no type is checked
      {{"--list=one.dat", "test"}, 5},         // the log cannot be opened
      {{"--list=one.dat", "count", "2"}, 2},   // no such type
      {{"--list=one.dat", "count", "1"}, 0},
  };
  for (const auto& c : cases) {
    const auto r = Cli.Run(c.args);
    EXPECT_EQ(r.ExitCode, c.code) << c.args[0] << " " << c.args[1] << "\n" << r.Err;
  }
  // The Recycle Bin settings cannot be read: neither the list's types nor the built-in ones
  // (whose methods depend on them) run.
  Box.WriteFile("registry/HKEY_LOCAL_MACHINE.reg",
                "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                "explorer\\BitBucket]\n\"PurgeInfo\"=\"text\"\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--list=one.dat", "clean"},
                                               {"clean", "--defaults"},
                                               {"defaults"}}) {
    const auto r = Cli.Run(args);
    EXPECT_EQ(r.ExitCode, 5) << args.back();
    EXPECT_EQ(r.Err, "tidro-cli: Invalid data type for 'PurgeInfo'\n");
  }
  EXPECT_TRUE(Box.Exists("c/t/a.zzz"));
}

TEST_F(CliCommandLine, FailedFilesAreListedOnStandardError) {
  Box.WriteFile("bin/tidro.DAT", OneTypeList("C:\\ro"));
  std::set<std::string> expected;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "f" + std::to_string(i) + ".zzz";
    ASSERT_EQ(chmod(Box.WriteFile("c/ro/" + name, "1").c_str(), 0444), 0);
    // The host path, for a person to act on.
    expected.insert("tidro-cli: " + Box.Path("c/ro/" + name) + ": Permission denied");
  }
  const auto r = Cli.Run({"clean"});
  EXPECT_EQ(r.ExitCode, 1);
  std::vector<std::string> lines;
  for (size_t pos = 0, end; (end = r.Err.find('\n', pos)) != std::string::npos; pos = end + 1)
    lines.push_back(r.Err.substr(pos, end - pos));
  ASSERT_EQ(lines.size(), 12u) << r.Err;
  EXPECT_EQ(lines.front(), "tidro-cli: 12 files could not be removed:");
  for (size_t i = 1; i <= 10; ++i)
    EXPECT_EQ(expected.count(lines[i]), 1u) << lines[i];
  EXPECT_EQ(lines.back(),
            "tidro-cli: and 2 more, listed in the log " + Cli.ProgramFile(".LOG.TXT"));
}

// What --ignoresubst changes (substitute drives are bind mounts) cannot be made on sandbox
// drives; the drive list's own tests show it. Here: every run command and describe take it.
TEST_F(CliCommandLine, IgnoreSubstIsAnOptionOfTheRunCommandsAndDescribe) {
  Box.WriteFile("bin/tidro.DAT", OneTypeList());
  Box.WriteFile("c/t/a.zzz", "1");
  const std::vector<std::string> commands[] = {
      {"describe", "1"}, {"count", "1"}, {"test"}, {"clean"}};
  for (const auto& command : commands) {
    std::vector<std::string> args = command;
    args.insert(args.begin() + 1, "--ignoresubst");
    const auto r = Cli.Run(args);
    EXPECT_EQ(r.ExitCode, 0) << command[0] << r.Err;
  }
  EXPECT_FALSE(Box.Exists("c/t/a.zzz"));
  EXPECT_EQ(Cli.Run({"list", "--ignoresubst"}).ExitCode, 2);
}

TEST_F(CliCommandLine, WriteErrorsOnStandardOutputAreErrors) {
  Cli.Options.OutPath = "/dev/full";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"defaults"}}) {
    const auto r = Cli.Run(args);
    EXPECT_EQ(r.ExitCode, 2) << args[0];
    EXPECT_EQ(r.Err, "tidro-cli: standard output: No space left on device\n") << args[0];
  }
}

TEST_F(CliCommandLine, AProgramFolderOfAnotherUserIsAnInstalledOne) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to give the program's folder to another user";
  }
  // The superuser could write there, but the folder is not its own: an installed program.
  Box.WriteFile("home/.local/share/tidro/tidro.DAT", OneTypeList());
  Box.WriteFile("c/t/a.zzz", "1");
  ASSERT_EQ(chown(Box.Path("bin").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(Box.Path("bin").c_str(), 0777), 0);
  const auto r = Cli.Run({"test"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(Box.Exists("home/.local/state/tidro/tidro.TEST.TXT"));
  EXPECT_EQ(fs::directory_iterator(Box.Path("bin"))->path().filename(), "tidro-cli");
  EXPECT_EQ(std::distance(fs::directory_iterator(Box.Path("bin")), fs::directory_iterator()), 1);
}

std::string TwoTypeList() {
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Zed", true, 2, "C:\\t", "*.zzz", "", 0));
  rows.push_back(TJunkFileObj::CreateFromTexts("Why", false, 2, "C:\\t", "*.yyy", "", 0));
  return WriteJunkList(rows);
}

TEST_F(CliCommandLine, ListsGoThroughTheStandardStreams) {
  const std::string list = TwoTypeList();
  Box.WriteFile("two.dat", list);
  // "-" and /dev/stdout are standard output; nothing else is printed there.
  for (const char* name : {"-", "/dev/stdout"}) {
    const auto r = Cli.Run({"--list=two.dat", "export", name});
    EXPECT_EQ(r.ExitCode, 0) << name << r.Err;
    EXPECT_EQ(r.Out, list) << name;
  }
  // "-" reads standard input.
  const auto in = Cli.Run({"--list=new.dat", "import", "-"}, list);
  EXPECT_EQ(in.ExitCode, 0) << in.Err;
  EXPECT_EQ(in.Out, "1\tx\t2\tZed\n2\t-\t2\tWhy\n");
  // A device is no file a save could replace: refused with the reason, and the way out.
  const auto dev = Cli.Run({"--list=two.dat", "export", "/dev/null"});
  EXPECT_EQ(dev.ExitCode, 2);
  EXPECT_EQ(dev.Err,
            "tidro-cli: /dev/null: not a regular file (a terminal, pipe, device or open "
            "descriptor); \"export -\" writes the list to standard output\n");
  // A pipe given by name, as a shell's <(...) gives it.
  const auto pipe = test::RunProgram(
      "/bin/bash", {"-c", "\"$0\" --list=p.dat import <(cat two.dat)", Cli.Path()}, Cli.Options);
  EXPECT_EQ(pipe.ExitCode, 2);
  EXPECT_NE(pipe.Err.find(": not a regular file (a terminal, pipe or device); \"import -\" "
                          "reads standard input\n"),
            std::string::npos)
      << pipe.Err;
  EXPECT_FALSE(Box.Exists("p.dat"));
}

// A named pipe, standard error or another open descriptor is no file a list is saved into
// or read from by name: each is refused with what it is and the way that works. The names
// of the standard streams are the streams, also when they are pipes.
TEST_F(CliCommandLine, PipesAndDescriptorsByNameGetTheTrueReason) {
  const std::string list = TwoTypeList();
  Box.WriteFile("two.dat", list);
  ASSERT_EQ(mkfifo(Box.Path("pipe.dat").c_str(), 0600), 0);
  const std::string exportWay =
      ": not a regular file (a terminal, pipe, device or open descriptor); \"export -\" writes "
      "the list to standard output\n";
  const std::string importWay =
      ": not a regular file (a terminal, pipe or device); \"import -\" reads standard input\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"--list=two.dat", "export", "pipe.dat"}, "tidro-cli: pipe.dat" + exportWay},
      {{"--list=two.dat", "export", "/dev/stderr"}, "tidro-cli: /dev/stderr" + exportWay},
      {{"--list=two.dat", "export", "/dev/fd/2"}, "tidro-cli: /dev/fd/2" + exportWay},
      {{"--list=new.dat", "import", "pipe.dat"}, "tidro-cli: import: pipe.dat" + importWay},
      {{"--list=new.dat", "import", "/dev/null"}, "tidro-cli: import: /dev/null" + importWay},
  };
  for (const auto& c : refused) {
    const auto r = Cli.Run(c.args);
    EXPECT_EQ(r.ExitCode, 2) << c.args[1] << " " << c.args[2];
    EXPECT_EQ(r.Err, c.err);
    EXPECT_EQ(r.Out, "");
  }
  EXPECT_FALSE(Box.Exists("new.dat"));
  // Standard output and input by their names, both pipes.
  const auto out = test::RunProgram(
      "/bin/bash", {"-c", "\"$0\" --list=two.dat export /dev/stdout | cat", Cli.Path()},
      Cli.Options);
  EXPECT_EQ(out.ExitCode, 0) << out.Err;
  EXPECT_EQ(out.Out, list);
  const auto in = test::RunProgram(
      "/bin/bash", {"-c", "cat two.dat | \"$0\" --list=new.dat import /dev/stdin", Cli.Path()},
      Cli.Options);
  EXPECT_EQ(in.ExitCode, 0) << in.Err;
  EXPECT_EQ(in.Out, "1\tx\t2\tZed\n2\t-\t2\tWhy\n");
}

TEST_F(CliCommandLine, RestoreNamesTheCharacterASpecificationCannotHold) {
  const struct {
    const char* spec;
    const char* character;
  } cases[] = {{"a\"b.tmp", "\""}, {"a|b.tmp", "|"}, {"*.t<p", "<"}};
  for (const auto& c : cases) {
    const auto r = Cli.Run({"restore", c.spec});
    EXPECT_EQ(r.ExitCode, 2) << c.spec;
    EXPECT_EQ(r.Err, std::string("tidro-cli: restore: ") + c.spec +
                         " is no file specification: a file name cannot hold " + c.character +
                         " (none of \"/:<>\\|)\n");
  }
}

TEST_F(CliCommandLine, TypeRunsTheNamedTypesOnlyAndLeavesTheList) {
  Box.WriteFile("two.dat", TwoTypeList());
  Box.WriteFile("c/t/a.zzz", "1");
  Box.WriteFile("c/t/b.yyy", "1");
  // The unchecked type runs; the checked one does not.
  const auto test = Cli.Run({"--list=two.dat", "test", "--null", "--type=2"});
  EXPECT_EQ(test.ExitCode, 0) << test.Err;
  EXPECT_EQ(test.Out, Box.Path("c/t/b.yyy") + std::string(1, '\0'));
  const auto clean = Cli.Run({"--list=two.dat", "clean", "--type=2"});
  EXPECT_EQ(clean.ExitCode, 0) << clean.Err;
  EXPECT_FALSE(Box.Exists("c/t/b.yyy"));
  EXPECT_TRUE(Box.Exists("c/t/a.zzz"));
  EXPECT_EQ(Box.ReadFile("two.dat"), TwoTypeList());
  for (const char* bad : {"--type=3", "--type=0", "--type=x"}) {
    const auto r = Cli.Run({"--list=two.dat", "clean", bad});
    EXPECT_EQ(r.ExitCode, 2) << bad;
    EXPECT_EQ(r.Err, std::string("tidro-cli: clean: no junk file type ") + (bad + 7) +
                         " (the list has 2)\n");
  }
  EXPECT_TRUE(Box.Exists("c/t/a.zzz"));
}

TEST_F(CliCommandLine, CountShowsItsProgressOnATerminal) {
  if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "needs script(1) for a terminal";
  Box.WriteFile("one.dat", OneTypeList());
  const auto r = test::RunProgram(
      "/usr/bin/script", {"-qec", "'" + Cli.Path() + "' --list=one.dat count 1", "/dev/null"},
      Cli.Options);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("\rNow counting Temp... "), std::string::npos) << r.Out;
  // Without a terminal, no progress line.
  EXPECT_EQ(Cli.Run({"--list=one.dat", "count", "1"}).Err, "");
}

}  // namespace
}  // namespace tidro

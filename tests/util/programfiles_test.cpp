// Where the program's files live: beside the program, or in the per-user folder.
#include "util/programfiles.h"

#include <gtest/gtest.h>

#include <set>

namespace tidro {
namespace {

// With a writable program folder every name is the program path plus a suffix, and the user folder
// passed in has no effect.
TEST(ProgramFiles, WritableProgramFolderKeepsThePortableLayout) {
  const auto portable = TProgramFiles::ForProgram("/opt/t/tidro");
  // Arguments are the program path, whether its folder is writable, the user folder, and a
  // function that tells whether a file exists. Here it answers yes to everything, so the help file
  // beside the program is accepted.
  const auto f = TProgramFiles::Locate("/opt/t/tidro", true, "/home/u/.local/share/tidro",
                                       [](const std::string&) { return true; });
  // Spelling out the first pair fixes the element type, so the entries after it can be plain
  // braces.
  for (const auto& [got, want] : {std::pair{f.ListFileName, "/opt/t/tidro.DAT"},
                                  {f.RecoveryFileName, "/opt/t/tidro.D$$"},
                                  {f.LogFileName, "/opt/t/tidro.LOG.TXT"},
                                  {f.TestLogFileName, "/opt/t/tidro.TEST.TXT"},
                                  {f.IniFileName, "/opt/t/tidro.INI"},
                                  {f.CountListFileName, "/opt/t/tidro.$$$.TXT"},
                                  {f.HelpFileName, "/opt/t/tidro.HLP"},
                                  {f.ProgramFolder, "/opt/t"},
                                  {f.DataFolder, "/opt/t"}})
    EXPECT_EQ(got, want);
  EXPECT_EQ(portable.DataFolder, "/opt/t");
}

TEST(ProgramFiles, ReadOnlyProgramFolderPutsTheFilesInTheUserFolder) {
  const auto f = TProgramFiles::Locate("/usr/bin/tidro", false, "/home/u/.local/share/tidro",
                                       [](const std::string&) { return false; });
  // The user folder ends in "tidro" and the files in it are named after the program, hence the
  // name twice.
  const std::string u = "/home/u/.local/share/tidro/tidro";
  for (const auto& [got, want] :
       {std::pair{f.ListFileName, u + ".DAT"},
        {f.RecoveryFileName, u + ".D$$"},
        {f.LogFileName, u + ".LOG.TXT"},
        {f.TestLogFileName, u + ".TEST.TXT"},
        {f.IniFileName, u + ".INI"},
        {f.CountListFileName, u + ".$$$.TXT"},
        // The program's own folder, never searched, stays where the program is.
        {f.ProgramFolder, std::string("/usr/bin")},
        {f.ProgramPath, std::string("/usr/bin/tidro")},
        {f.DataFolder, std::string("/home/u/.local/share/tidro")}})
    EXPECT_EQ(got, want);
  // Without any user folder the files stay beside the program (and fail loudly there).
  const auto none = TProgramFiles::Locate("/usr/bin/tidro", false, "", nullptr);
  // An empty user folder means there is none, so the read-only flag cannot move anything. The
  // existence function may be null.
  EXPECT_EQ(none.ListFileName, "/usr/bin/tidro.DAT");
  EXPECT_EQ(none.DataFolder, "/usr/bin");
}

// The last argument reports a list file beside the program. It keeps ListFileName there although
// the folder is read-only, so a list carried along with the program is used rather than one in the
// user folder; the recovery, log and settings files still move.
TEST(ProgramFiles, AListBesideAReadOnlyProgramIsTheList) {
  const auto f = TProgramFiles::Locate("/media/stick/tidro", false, "/home/u/.local/share/tidro",
                                       nullptr, true);
  const std::string u = "/home/u/.local/share/tidro/tidro";
  EXPECT_EQ(f.ListFileName, "/media/stick/tidro.DAT");
  // What the program writes of its own goes where it can be written.
  EXPECT_EQ(f.RecoveryFileName, u + ".D$$");
  EXPECT_EQ(f.LogFileName, u + ".LOG.TXT");
  EXPECT_EQ(f.IniFileName, u + ".INI");
  EXPECT_EQ(f.DataFolder, "/home/u/.local/share/tidro");
  EXPECT_EQ(f.UserFolder, "/home/u/.local/share/tidro");
}

// A folder that is not the user's own counts as installed whatever its path. For an owned folder
// the path decides, by whole leading components: /usr/bin matches, while /usrx/bin and /tmp/t/opt
// do not. The two /home/u/tidro rows differ only in ownership.
TEST(ProgramFiles, InstalledProgramFolders) {
  const struct {
    const char* folder;
    bool owned;
    bool installed;
  } cases[] = {
      {"/usr/bin", true, true},
      {"/usr/local/bin", true, true},
      {"/opt/tidro/bin", true, true},
      {"/bin", true, true},
      {"/snap/tidro/1/usr/bin", true, true},
      {"/home/u/tidro", false, true},
      {"/home/u/tidro", true, false},
      {"/usrx/bin", true, false},
      {"/media/stick/optics", true, false},
      {"/tmp/t/opt", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InstalledProgramFolder(c.folder, c.owned), c.installed) << c.folder << " " << c.owned;
}

// Existence decides, not writability: the file beside the program comes first, then the one under
// the install prefix. For /p/bin/tidro that second place is /p/share/tidro/tidro.HLP. The user
// folder is not expected in any row.
TEST(ProgramFiles, HelpFileIsTakenWhereItWasInstalled) {
  struct Case {
    // Stands in for the disk: the lambda below reports a path as existing if it is in this set.
    std::set<std::string> existing;
    bool writable;
    std::string help;
  };
  const Case cases[] = {
      // A build tree or a portable copy: beside the program.
      {{"/p/bin/tidro.HLP", "/p/share/tidro/tidro.HLP"}, true, "/p/bin/tidro.HLP"},
      {{"/p/bin/tidro.HLP"}, false, "/p/bin/tidro.HLP"},
      // Installed under a prefix.
      {{"/p/share/tidro/tidro.HLP"}, false, "/p/share/tidro/tidro.HLP"},
      {{"/p/share/tidro/tidro.HLP"}, true, "/p/share/tidro/tidro.HLP"},
      // Nowhere: the name beside the program, so that the error names the usual place.
      {{}, false, "/p/bin/tidro.HLP"},
  };
  for (const auto& c : cases) {
    const auto f =
        TProgramFiles::Locate("/p/bin/tidro", c.writable, "/h/tidro",
                              [&](const std::string& p) { return c.existing.count(p) > 0; });
    EXPECT_EQ(f.HelpFileName, c.help) << c.existing.size() << " " << c.writable;
  }
}

// The result is worked out from the path text alone: drop the program name, go up one folder, add
// share/tidro/tidro.HLP. A relative path has to stay usable, so "bin/tidro" goes up to "." and a
// bare "tidro" to "..". The dot in the folder x.y must not be taken for the start of an extension.
TEST(ProgramFiles, InstalledHelpFileName) {
  for (const auto& [program, help] : {std::pair{"/usr/bin/tidro", "/usr/share/tidro/tidro.HLP"},
                                      {"/usr/local/bin/tidro", "/usr/local/share/tidro/tidro.HLP"},
                                      {"/bin/tidro", "/share/tidro/tidro.HLP"},
                                      {"bin/tidro", "./share/tidro/tidro.HLP"},
                                      {"tidro", "../share/tidro/tidro.HLP"},
                                      {"/opt/x.y/bin/tidro.exe", "/opt/x.y/share/tidro/tidro.HLP"}})
    EXPECT_EQ(InstalledHelpFileName(program), help) << program;
}

// An absolute XDG_DATA_HOME wins, otherwise .local/share under the home folder is used. A home of
// "/" must not yield a double slash. With neither set the result is empty, which Locate takes as
// having no user folder.
TEST(ProgramFiles, UserDataFolder) {
  for (const auto& [xdg, home, folder] : {std::tuple{"/x/data", "/home/u", "/x/data/tidro"},
                                          {"", "/home/u", "/home/u/.local/share/tidro"},
                                          // A relative XDG_DATA_HOME is invalid and ignored.
                                          {"rel/data", "/home/u", "/home/u/.local/share/tidro"},
                                          {"", "/", "/.local/share/tidro"},
                                          {"", "", ""}})
    EXPECT_EQ(UserDataFolder(xdg, home), folder) << xdg << "|" << home;
}

}  // namespace
}  // namespace tidro

// Where the program's files live: beside the program, or in the per-user folders.
#include "util/programfiles.h"

#include <gtest/gtest.h>

#include <set>

namespace tidro {
namespace {

// The four folders stand in the order data, config, state, runtime and all differ, so a file
// placed in the wrong one shows up as a wrong path. Each already ends in the program's own
// subfolder.
const TUserPlaces kPlaces{"/home/u/.local/share/tidro", "/home/u/.config/tidro",
                          "/home/u/.local/state/tidro", "/run/user/1000/tidro"};

// Where each file lands, by layout and by the per-user folders known.
TEST(ProgramFiles, WhereEachFileLands) {
  // Folder plus base name without an extension: the rows below append only the ending, so d +
  // ".DAT" is "/home/u/.local/share/tidro/tidro.DAT".
  const std::string d = "/home/u/.local/share/tidro/tidro", c = "/home/u/.config/tidro/tidro",
                    s = "/home/u/.local/state/tidro/tidro", r = "/run/user/1000/tidro/tidro";
  struct Case {
    const char* Name;
    const char* Program;
    // True puts the files beside the program even though the per-user folders are known; the run
    // lock and the journals stay per user all the same.
    bool Writable;
    // An empty member means the folder is not known. The run lock then falls back from runtime to
    // state, and with only data known the settings, logs, lock and journals all land in the data
    // folder.
    TUserPlaces Places;
    // Moves the list file alone: in the row that sets it, the settings, logs and data folder are
    // where a plain installed copy has them.
    bool ListBeside;
    // Expected results in the order of the checks below. Journals is a folder that carries the
    // base name, while Data is the bare folder without it.
    std::string List, Ini, Recovery, Log, TestLog, CountList, RunLock, Journals, Data;
  } cases[] = {
      {"portable: beside the program, the run lock and journals per user", "/opt/t/tidro", true,
       kPlaces, false, "/opt/t/tidro.DAT", "/opt/t/tidro.INI", "/opt/t/tidro.D$$",
       "/opt/t/tidro.LOG.TXT", "/opt/t/tidro.TEST.TXT", "/opt/t/tidro.$$$.TXT", r + ".run.lock",
       s + ".claims", "/opt/t"},
      {"installed", "/usr/bin/tidro", false, kPlaces, false, d + ".DAT", c + ".INI", s + ".D$$",
       s + ".LOG.TXT", s + ".TEST.TXT", s + ".$$$.TXT", r + ".run.lock", s + ".claims",
       "/home/u/.local/share/tidro"},
      {"installed, a list kept beside the program", "/media/stick/tidro", false, kPlaces, true,
       "/media/stick/tidro.DAT", c + ".INI", s + ".D$$", s + ".LOG.TXT", s + ".TEST.TXT",
       s + ".$$$.TXT", r + ".run.lock", s + ".claims", "/home/u/.local/share/tidro"},
      {"installed, no runtime folder: the run lock beside the logs",
       "/usr/bin/tidro",
       false,
       {kPlaces.Data, kPlaces.Config, kPlaces.State, ""},
       false,
       d + ".DAT",
       c + ".INI",
       s + ".D$$",
       s + ".LOG.TXT",
       s + ".TEST.TXT",
       s + ".$$$.TXT",
       s + ".run.lock",
       s + ".claims",
       "/home/u/.local/share/tidro"},
      {"installed, only a data folder known",
       "/usr/bin/tidro",
       false,
       {kPlaces.Data, "", "", ""},
       false,
       d + ".DAT",
       d + ".INI",
       d + ".D$$",
       d + ".LOG.TXT",
       d + ".TEST.TXT",
       d + ".$$$.TXT",
       d + ".run.lock",
       d + ".claims",
       "/home/u/.local/share/tidro"},
      // Without any per-user folder the files stay beside the program (and fail loudly there).
      {"installed, no home",
       "/usr/bin/tidro",
       false,
       {},
       false,
       "/usr/bin/tidro.DAT",
       "/usr/bin/tidro.INI",
       "/usr/bin/tidro.D$$",
       "/usr/bin/tidro.LOG.TXT",
       "/usr/bin/tidro.TEST.TXT",
       "/usr/bin/tidro.$$$.TXT",
       "/usr/bin/tidro.run.lock",
       "/usr/bin/tidro.claims",
       "/usr/bin"},
  };
  for (const Case& k : cases) {
    // Many expectations share one pass, so the trace puts the row's name on whichever of them
    // fails.
    SCOPED_TRACE(k.Name);
    // The fourth argument is the file lookup that the help file test supplies; these rows check no
    // help file and pass none.
    const auto f = TProgramFiles::Locate(k.Program, k.Writable, k.Places, nullptr, k.ListBeside);
    EXPECT_EQ(f.ListFileName, k.List);
    EXPECT_EQ(f.IniFileName, k.Ini);
    EXPECT_EQ(f.RecoveryFileName, k.Recovery);
    EXPECT_EQ(f.LogFileName, k.Log);
    EXPECT_EQ(f.TestLogFileName, k.TestLog);
    EXPECT_EQ(f.CountListFileName, k.CountList);
    // The run lock and the journal folder are worked out from the located files by free functions,
    // not read from a member.
    EXPECT_EQ(RunLockFileName(f), k.RunLock);
    EXPECT_EQ(ClaimJournalFolder(f), k.Journals);
    EXPECT_EQ(f.DataFolder, k.Data);
    // The program's own folder, never searched, stays where the program is.
    EXPECT_EQ(f.ProgramFolder, TProgramFiles::ForProgram(k.Program).ProgramFolder);
  }
}

TEST(ProgramFiles, EveryPerUserFolderIsNamedOnceForTheSearchToLeaveOut) {
  const auto installed = TProgramFiles::Locate("/usr/bin/tidro", false, kPlaces, nullptr);
  // Vectors compare in order, so a folder named twice or a changed order fails as well as a
  // missing one.
  EXPECT_EQ(OwnFileFolders(installed),
            (std::vector<std::string>{"/home/u/.local/share/tidro", "/home/u/.config/tidro",
                                      "/home/u/.local/state/tidro", "/run/user/1000/tidro"}));
  const auto portable = TProgramFiles::Locate("/opt/t/tidro", true, kPlaces, nullptr);
  // A portable copy starts with the runtime folder and names no config folder, nor its own folder
  // "/opt/t".
  EXPECT_EQ(OwnFileFolders(portable),
            (std::vector<std::string>{"/run/user/1000/tidro", "/home/u/.local/state/tidro",
                                      "/home/u/.local/share/tidro"}));
}

// What an earlier version kept in the data folder and where it goes now.
TEST(ProgramFiles, TheFilesOfAnEarlierVersionThatMove) {
  const std::string d = "/home/u/.local/share/tidro/tidro", s = "/home/u/.local/state/tidro/tidro";
  // Flattens the moves to pairs of old and new name, which compare with == and print readably when
  // a check fails.
  auto moves = [](const TProgramFiles& f) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const TMovedFile& m : MovedFiles(f))
      out.emplace_back(m.Old, m.New);
    return out;
  };
  using Moves = std::vector<std::pair<std::string, std::string>>;
  // The list file is absent because its place is still the data folder, and so is the run lock.
  // The order of the moves is checked too.
  EXPECT_EQ(moves(TProgramFiles::Locate("/usr/bin/tidro", false, kPlaces, nullptr)),
            (Moves{{d + ".INI", "/home/u/.config/tidro/tidro.INI"},
                   {d + ".D$$", s + ".D$$"},
                   {d + ".LOG.TXT", s + ".LOG.TXT"},
                   {d + ".TEST.TXT", s + ".TEST.TXT"},
                   {d + ".$$$.TXT", s + ".$$$.TXT"},
                   {d + ".claims", s + ".claims"}}));
  // A portable copy kept only its journals in the per-user folder.
  EXPECT_EQ(moves(TProgramFiles::Locate("/opt/t/tidro", true, kPlaces, nullptr)),
            (Moves{{d + ".claims", s + ".claims"}}));
  // Where the state folder is not known, the files stay where they are.
  EXPECT_EQ(
      moves(TProgramFiles::Locate("/usr/bin/tidro", false, {kPlaces.Data, "", "", ""}, nullptr)),
      Moves{});
}

TEST(ProgramFiles, UserPlaces) {
  // The subfolder is joined to each base with a single slash: "/d" gives "/d/tidro", and the root
  // gives "/tidro" rather than "//tidro".
  const TUserPlaces p = UserPlaces("/d", "/c", "/", "rel/run");
  EXPECT_EQ(p.Data, "/d/tidro");
  EXPECT_EQ(p.Config, "/c/tidro");
  EXPECT_EQ(p.State, "/tidro");
  // A relative folder is invalid and ignored.
  EXPECT_EQ(p.Runtime, "");
  // An empty base must stay empty and not become "/tidro", since an empty member is what makes the
  // lookup fall back to another folder.
  EXPECT_EQ(UserPlaces("", "", "", "").Data, "");
}

TEST(ProgramFiles, InstalledProgramFolders) {
  // With owned false the folder counts as installed wherever it is, as "/home/u/tidro" shows in
  // both forms. With owned true the path decides, by whole names from the root: "/usrx/bin",
  // "/media/stick/optics" and "/tmp/t/opt" only resemble installed places.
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

TEST(ProgramFiles, HelpFileIsTakenWhereItWasInstalled) {
  struct Case {
    // The paths the lookup reports as present. When the help file is in both places, the one
    // beside the program wins; writable does not change the choice.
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
    // The lookup answers from the row's set, so the test lays out no files on disk.
    const auto f =
        TProgramFiles::Locate("/p/bin/tidro", c.writable, {"/h/tidro", "", "", ""},
                              [&](const std::string& p) { return c.existing.count(p) > 0; });
    EXPECT_EQ(f.HelpFileName, c.help) << c.existing.size() << " " << c.writable;
  }
}

TEST(ProgramFiles, InstalledHelpFileName) {
  // The first element spells out std::pair to fix the element type for the braced ones after it.
  // The program's folder is swapped for share/tidro next to it: "/usr/bin/tidro" lies in
  // "/usr/bin", whose parent "/usr" gives "/usr/share/tidro/tidro.HLP". A relative "bin" has the
  // parent ".", and a bare name goes up through "..".
  for (const auto& [program, help] : {std::pair{"/usr/bin/tidro", "/usr/share/tidro/tidro.HLP"},
                                      {"/usr/local/bin/tidro", "/usr/local/share/tidro/tidro.HLP"},
                                      {"/bin/tidro", "/share/tidro/tidro.HLP"},
                                      {"bin/tidro", "./share/tidro/tidro.HLP"},
                                      {"tidro", "../share/tidro/tidro.HLP"},
                                      {"/opt/x.y/bin/tidro.exe", "/opt/x.y/share/tidro/tidro.HLP"}})
    EXPECT_EQ(InstalledHelpFileName(program), help) << program;
}

}  // namespace
}  // namespace tidro

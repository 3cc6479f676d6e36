// The program's own files on a shared machine, with two real local users: a list, log, lock
// or per-user folder another user could replace is refused (exit 3) and nothing of the user's
// is touched; a run takes its folders from the identity it runs as, not from a HOME or XDG
// folder of another user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "junktypes/listfile.h"
#include "support/localusers.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

namespace fs = std::filesystem;
using test::RunProgram;
using test::TCliUnderTest;
using test::TLocalUser;
using test::TRunOptions;
using test::TSandbox;

// A list of one type that deletes every *.doc below C:\docs.
std::string DeleteDocsList() {
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Docs", true, 2, "C:\\docs", "*.doc", "", 0));
  return WriteJunkList(rows);
}

// The sandbox as a shared machine: alice has a home and documents of her own in it.
struct TSharedMachine {
  TSharedMachine(const TLocalUser& alice) : Alice(alice) {
    chmod(Box.Root().c_str(), 0755);
    Box.MakeDir("c");
    chmod(Box.Path("c").c_str(), 0755);
    for (const char* name : {"alice", "c/docs", "alice-run"}) {
      Box.MakeDir(name);
      test::ChownTo(Box.Path(name), alice);
    }
    chmod(Box.Path("alice-run").c_str(), 0700);
    for (int i = 1; i <= 3; ++i)
      test::ChownTo(Box.WriteFile(Doc(i), "hers"), alice);
  }
  static std::string Doc(int i) { return "c/docs/letter" + std::to_string(i) + ".doc"; }
  // Her environment: her home, her data folders, drive C: of the sandbox.
  TRunOptions Her(const TLocalUser* as) const {
    TRunOptions o;
    o.WorkDir = Box.Root();
    o.AsUser = as;
    o.Env = {{"TIDRO_DRIVES", "C=" + Box.Path("c")},
             {"TIDRO_REGISTRY", Box.Path("alice/registry")},
             {"HOME", Box.Path("alice")},
             {"XDG_DATA_HOME", Box.Path("alice/.local/share")},
             {"XDG_CONFIG_HOME", Box.Path("alice/.config")},
             {"XDG_STATE_HOME", Box.Path("alice/.local/state")},
             {"XDG_RUNTIME_DIR", Box.Path("alice-run")}};
    return o;
  }
  // A copy of tidro-cli in `folder` (made, root's) with the mode and group given.
  std::string CopyProgram(const std::string& folder, mode_t mode, gid_t group = 0) const {
    const std::string dir = Box.MakeDir(folder);
    const char* cli = std::getenv("TIDRO_CLI");
    if (!cli) throw std::runtime_error("TIDRO_CLI does not name the tidro-cli to test");
    const std::string program = dir + "/tidro-cli";
    fs::copy_file(cli, program, fs::copy_options::overwrite_existing);
    chmod(program.c_str(), 0755);
    if (chown(dir.c_str(), 0, group) != 0 || chmod(dir.c_str(), mode) != 0)
      throw std::runtime_error("cannot set up " + dir);
    return program;
  }
  int DocsLeft() const {
    int n = 0;
    for (int i = 1; i <= 3; ++i)
      n += Box.Exists(Doc(i));
    return n;
  }
  const TLocalUser& Alice;
  TSandbox Box;
};

TEST(OwnFilesOnASharedMachine, HisListBesideACopyOfTheProgramIsNeverRunAsHers) {
  TIDRO_REQUIRE_LOCAL_USERS();
  struct {
    const char* Name;
    mode_t Mode;
    bool HisGroup;
  } cases[] = {
      {"a shared sticky folder", 01777, false},
      {"an installed program folder his group may write", 0775, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSharedMachine m(alice);
    const std::string program = m.CopyProgram("shared", c.Mode, c.HisGroup ? bob.Gid : 0);
    test::ChownTo(m.Box.WriteFile("shared/tidro.DAT", DeleteDocsList()), bob);
    const auto r = RunProgram(program, {"clean"}, m.Her(&alice));
    EXPECT_EQ(r.ExitCode, 3) << r.Err;
    EXPECT_NE(r.Err.find("Bad owner or permissions on \"" + m.Box.Path("shared")),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("owner " + (c.HisGroup ? std::string("root") : bob.Name)),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(m.DocsLeft(), 3);
    EXPECT_FALSE(m.Box.Exists("alice/.local/share/tidro/tidro.LOG.TXT"));
  }
}

TEST(OwnFilesOnASharedMachine, LinksHePlantedWhereRootsFilesGoAreNotWrittenThrough) {
  TIDRO_REQUIRE_LOCAL_USERS();
  TSharedMachine m(alice);
  // Root runs a copy of the program in a shared sticky folder of its own: its files lie
  // beside the program, where bob may add names.
  const std::string program = m.CopyProgram("shared", 01777);
  m.Box.WriteFile("shared/tidro.DAT", DeleteDocsList());
  const std::string secret = m.Box.WriteFile("root-secret", "root's own\n");
  struct {
    const char* Name;
    const char* Link;
    const char* Command;
  } cases[] = {
      {"the test log", "tidro.TEST.TXT", "test"},
      {"the clean-up log", "tidro.LOG.TXT", "clean"},
  };
  TRunOptions root = m.Her(nullptr);
  root.Env = {{"TIDRO_DRIVES", "C=" + m.Box.Path("c")},
              {"TIDRO_REGISTRY", m.Box.Path("registry")},
              {"HOME", m.Box.Path("root-home")},
              {"XDG_DATA_HOME", m.Box.Path("root-home/.local/share")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string link = m.Box.Path(std::string("shared/") + c.Link);
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    test::ChownTo(link, bob);
    const auto r = RunProgram(program, {c.Command}, root);
    unlink(link.c_str());
    EXPECT_EQ(r.ExitCode, 3) << r.Err;
    EXPECT_NE(r.Err.find("Bad owner or permissions on \"" + link + "\" (owner " + bob.Name),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(m.Box.ReadFile("root-secret"), "root's own\n");
  }
  EXPECT_EQ(m.DocsLeft(), 3);
}

TEST(OwnFilesOnASharedMachine, APerUserFolderOrLockAnotherUserCouldHoldIsRefused) {
  TIDRO_REQUIRE_LOCAL_USERS();
  struct {
    const char* Name;
    std::string Folder;  // her per-user folder, below the sandbox
    mode_t FolderMode;
    std::string His;      // an entry of bob's in that folder ("" none)
    std::string Refused;  // below the sandbox
  } cases[] = {
      {"her data folder anyone may write", "alice/.local/share/tidro", 0777, "",
       "alice/.local/share/tidro"},
      {"her state folder anyone may write", "alice/.local/state/tidro", 0777, "",
       "alice/.local/state/tidro"},
      {"a run lock in her runtime folder that is his", "alice-run/tidro", 0700, "tidro.run.lock",
       "alice-run/tidro/tidro.run.lock"},
      {"a journal folder in her state folder that is his", "alice/.local/state/tidro", 0700,
       "tidro.claims/", "alice/.local/state/tidro/tidro.claims"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSharedMachine m(alice);
    // An installed program: its files go to her per-user folders.
    const std::string program = m.CopyProgram("bin", 0755);
    for (const char* part : {"alice/.local", "alice/.local/share", "alice/.local/share/tidro",
                             "alice/.local/state", "alice/.local/state/tidro", "alice-run/tidro"})
      test::ChownTo(m.Box.MakeDir(part), alice);
    ASSERT_EQ(chmod(m.Box.Path(c.Folder).c_str(), c.FolderMode), 0);
    test::ChownTo(m.Box.WriteFile("alice/.local/share/tidro/tidro.DAT", DeleteDocsList()), alice);
    if (!c.His.empty()) {
      const std::string his = c.Folder + "/" + c.His;
      const std::string entry =
          his.back() == '/' ? m.Box.MakeDir(his.substr(0, his.size() - 1)) : m.Box.WriteFile(his);
      test::ChownTo(entry, bob);
      chmod(entry.c_str(), his.back() == '/' ? 0700 : 0600);
    }
    const auto r = RunProgram(program, {"clean"}, m.Her(&alice));
    EXPECT_EQ(r.ExitCode, 3) << r.Err;
    EXPECT_NE(r.Err.find("Bad owner or permissions on \"" + m.Box.Path(c.Refused) + "\""),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("--wait"), std::string::npos) << r.Err;
    EXPECT_EQ(m.DocsLeft(), 3);
  }
}

TEST(OwnFilesOnASharedMachine, ARunWithAnotherUsersHomeUsesItsOwnFolders) {
  TIDRO_REQUIRE_LOCAL_USERS();
  TSharedMachine m(alice);
  const std::string program = m.CopyProgram("bin", 0755);
  // Bob's run with her HOME and XDG folders (as root's under sudo -E): the run lock, the
  // journals and the trash are his own, in his home; nothing is made in hers.
  TRunOptions his = m.Her(&bob);
  his.Env[1] = {"TIDRO_REGISTRY", m.Box.Path("bob-registry")};
  m.Box.MakeDir("bob-registry");
  test::ChownTo(m.Box.Path("bob-registry"), bob);
  // Her runtime folder is not his either: his lock lies in his own state folder.
  const std::string hisFolder = bob.Home + "/.local/state/tidro";
  test::ChownTo(m.Box.WriteFile("bob-list.DAT", DeleteDocsList()), bob);
  const auto r = RunProgram(program, {"--list=" + m.Box.Path("bob-list.DAT"), "test"}, his);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  for (const std::string& variable :
       {"HOME=" + m.Box.Path("alice"), "XDG_STATE_HOME=" + m.Box.Path("alice/.local/state"),
        "XDG_RUNTIME_DIR=" + m.Box.Path("alice-run")})
    EXPECT_NE(r.Err.find(variable + " is not the folder of " + bob.Name), std::string::npos)
        << variable << "\n"
        << r.Err;
  EXPECT_TRUE(fs::exists(hisFolder + "/tidro.run.lock"));
  EXPECT_FALSE(m.Box.Exists("alice/.local"));
  EXPECT_FALSE(m.Box.Exists("alice-run/tidro"));
  fs::remove_all(hisFolder);

  // Root with her folders: the same note, and nothing of root's lands in her home.
  const auto rootRun = RunProgram(m.CopyProgram("root-bin", 0755), {"list"}, m.Her(nullptr));
  EXPECT_NE(rootRun.Err.find("HOME=" + m.Box.Path("alice") + " is not the folder of root"),
            std::string::npos)
      << rootRun.Err;
  EXPECT_NE(rootRun.Err.find("XDG_DATA_HOME=" + m.Box.Path("alice/.local/share")),
            std::string::npos)
      << rootRun.Err;
  EXPECT_FALSE(m.Box.Exists("alice/.local"));
}

TEST(CliRunLockReason, ALockThatCannotBeOpenedNamesItsCauseWithoutTheWaitHint) {
  TSandbox box;
  TCliUnderTest cli{box};
  box.WriteFile("bin/tidro.DAT", DeleteDocsList());
  box.MakeDir("home/run/tidro/tidro.run.lock");  // a folder in the lock's place
  const auto r = cli.Run({"test"});
  EXPECT_EQ(r.ExitCode, 5) << r.Err;
  EXPECT_NE(r.Err.find("tidro.run.lock\". Is a directory"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("--wait"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace tidro

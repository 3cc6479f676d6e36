// The rule for the program's own files (owner and mode of a file and its folder), the opens
// that apply it on the descriptors, and the user's own folders chosen from the environment.
#include "platform/posix/ownfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/posix/atomicfile.h"
#include "platform/posix/userhome.h"
#include "platform/programlocation.h"
#include "program/inifile.h"
#include "support/envguard.h"
#include "support/localusers.h"
#include "support/sandbox.h"
#include "util/programfiles.h"

namespace tidro {
namespace {

using test::TSandbox;

// Tests the ownership rule from pure logic up to real files. The rule and the choice of user
// folders are first fed made-up owners, modes and environments through tables and callbacks, so
// those tests need no special accounts. The later tests change owners on disk and check that the
// opens, the atomic write, the start check and the settings reader obey the same rule. This helper
// builds the made-up records: owner, group and mode are set and the remaining fields are zero.
struct stat Entry(uid_t owner, gid_t group, mode_t mode) {
  struct stat st {};
  st.st_uid = owner;
  st.st_gid = group;
  st.st_mode = mode;
  return st;
}

TEST(OwnFileRule, JudgesOwnerAndModeOfTheFileAndItsFolder) {
  constexpr uid_t kAlice = 1001, kBob = 1002;
  constexpr gid_t kAliceGroup = 1001, kShared = 2000;
  // Stands in for the group lookup: group 1001 counts as private to its user, group 2000 and Bob's
  // do not. That is why mode 0664 passes with her own group and fails with the shared one.
  const auto privateGroup = [](gid_t gid) { return gid == kAliceGroup; };
  // Each row is judged as uid 1001. The sticky bit helps only where root owns the folder: her file
  // passes in root's 01777 folder but not in Bob's, since a folder's owner can replace entries
  // despite that bit. World-writable /dev/null passes because it is a character device, while a
  // pipe with the same mode is refused.
  struct {
    const char* Name;
    struct stat Folder;
    // No value means the file does not exist yet; the judge then gets a null pointer and has just
    // the folder to go by.
    std::optional<struct stat> File;
    // InFolder tells whether the folder or the file is at fault.
    bool Usable, InFolder;
    // The uid expected to be blamed: the folder's owner if InFolder is set, otherwise the file's.
    // Her own file with mode 0666 therefore names her.
    uid_t Owner;
  } cases[] = {
      {"her file in her folder", Entry(kAlice, kAliceGroup, S_IFDIR | 0755),
       Entry(kAlice, kAliceGroup, S_IFREG | 0644), true, false, 0},
      {"root's file in root's folder", Entry(0, 0, S_IFDIR | 0755), Entry(0, 0, S_IFREG | 0644),
       true, false, 0},
      {"a file not made yet", Entry(kAlice, kAliceGroup, S_IFDIR | 0700), std::nullopt, true, false,
       0},
      {"his file in her folder", Entry(kAlice, kAliceGroup, S_IFDIR | 0755),
       Entry(kBob, kBob, S_IFREG | 0644), false, false, kBob},
      {"her file, anyone may write it", Entry(kAlice, kAliceGroup, S_IFDIR | 0755),
       Entry(kAlice, kAliceGroup, S_IFREG | 0666), false, false, kAlice},
      {"her file, a shared group may write it", Entry(kAlice, kAliceGroup, S_IFDIR | 0755),
       Entry(kAlice, kShared, S_IFREG | 0664), false, false, kAlice},
      {"her file, her own group may write it", Entry(kAlice, kAliceGroup, S_IFDIR | 0775),
       Entry(kAlice, kAliceGroup, S_IFREG | 0664), true, false, 0},
      {"her file in his folder", Entry(kBob, kBob, S_IFDIR | 0755),
       Entry(kAlice, kAliceGroup, S_IFREG | 0644), false, true, kBob},
      {"her file in his sticky folder", Entry(kBob, kBob, S_IFDIR | 01777),
       Entry(kAlice, kAliceGroup, S_IFREG | 0644), false, true, kBob},
      {"her file in a folder anyone may write", Entry(0, 0, S_IFDIR | 0777),
       Entry(kAlice, kAliceGroup, S_IFREG | 0644), false, true, 0},
      {"an installed folder a shared group may write", Entry(0, kShared, S_IFDIR | 0775),
       Entry(0, 0, S_IFREG | 0644), false, true, 0},
      {"her file in root's sticky folder", Entry(0, 0, S_IFDIR | 01777),
       Entry(kAlice, kAliceGroup, S_IFREG | 0600), true, false, 0},
      {"his file in root's sticky folder", Entry(0, 0, S_IFDIR | 01777),
       Entry(kBob, kBob, S_IFREG | 0644), false, false, kBob},
      {"root's /dev/null", Entry(0, 0, S_IFDIR | 0755), Entry(0, 0, S_IFCHR | 0666), true, false,
       0},
      {"a pipe anyone may write", Entry(kAlice, kAliceGroup, S_IFDIR | 0755),
       Entry(kAlice, kAliceGroup, S_IFIFO | 0666), false, false, kAlice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TOwnFileProblem p =
        JudgeOwnFile(c.Folder, c.File ? &*c.File : nullptr, kAlice, privateGroup);
    EXPECT_EQ(p.Reason.empty(), c.Usable) << p.Reason;
    // The place and the owner of a problem are compared just for refusals; the values in usable
    // rows are fillers.
    if (c.Usable) continue;
    EXPECT_EQ(p.InFolder, c.InFolder);
    EXPECT_EQ(p.Owner, c.Owner);
  }
  // Root trusts only root.
  const struct stat folder = Entry(0, 0, S_IFDIR | 0755);
  // Modes 0644 and 0755 let nobody but the owners write, so ownership alone must cause this
  // refusal.
  const struct stat hers = Entry(kAlice, kAliceGroup, S_IFREG | 0644);
  EXPECT_EQ(JudgeOwnFile(folder, &hers, 0, privateGroup).Owner, kAlice);
  EXPECT_FALSE(JudgeOwnFile(folder, &hers, 0, privateGroup).Reason.empty());
}

TEST(UserFolders, TheEnvironmentCountsOnlyWhereItIsTheUsersOwn) {
  constexpr uid_t kAlice = 1001;
  // A make-believe file system of owners and modes. Some paths used below are left out on purpose:
  // /home/alice/conf is accepted for her and /home/alice/data refused for root though neither is
  // listed, so the verdict cannot rest on the facts of the folder itself alone.
  const std::map<std::string, TFolderFacts> folders = {
      {"/", {0, S_IFDIR | 0755}},
      {"/home", {0, S_IFDIR | 0755}},
      {"/home/alice", {kAlice, S_IFDIR | 0755}},
      {"/home/alice/.local", {kAlice, S_IFDIR | 0700}},
      {"/root", {0, S_IFDIR | 0700}},
      {"/srv/box", {0, S_IFDIR | 0755}},
      {"/srv/box/home", {0, S_IFDIR | 0755}},
      {"/run/user/1001", {kAlice, S_IFDIR | 0700}},
      {"/run/user/0", {0, S_IFDIR | 0700}},
      {"/tmp/open-run", {kAlice, S_IFDIR | 0755}},
      {"/tmp/run-file", {kAlice, S_IFREG | 0700}},
  };
  // An unlisted path has no facts, which is how a missing folder looks to the code under test.
  const auto factsOf = [&](const std::string& path) -> std::optional<TFolderFacts> {
    auto it = folders.find(path);
    return it == folders.end() ? std::nullopt : std::optional<TFolderFacts>(it->second);
  };
  // A refused HOME falls back to AccountHome, and the defaults of the data, config and state
  // folders follow whichever home was chosen: with /srv/box/home accepted for root, the config
  // folder becomes /srv/box/home/.config. The runtime folder has no default and ends up empty if
  // it cannot be used.
  struct {
    const char* Name;
    uid_t Uid;
    std::string AccountHome;
    std::map<std::string, std::string> Env;
    std::string Home, DataHome, ConfigHome, StateHome, RuntimeDir;
    // A note is expected when a value is turned down for its owner or for being open to others, as
    // with mode 0755 on the runtime folder. Relative paths, a missing runtime folder and one that
    // is a file are dropped silently.
    bool Noted;
  } cases[] = {
      {"her own HOME and XDG folders",
       kAlice,
       "/home/alice",
       {{"HOME", "/home/alice"},
        {"XDG_DATA_HOME", "/home/alice/.local/share"},
        {"XDG_CONFIG_HOME", "/home/alice/conf"},
        {"XDG_STATE_HOME", "/home/alice/.local/st"},
        {"XDG_RUNTIME_DIR", "/run/user/1001"}},
       "/home/alice",
       "/home/alice/.local/share",
       "/home/alice/conf",
       "/home/alice/.local/st",
       "/run/user/1001",
       false},
      {"root with her HOME and XDG folders (sudo -E)",
       0,
       "/root",
       {{"HOME", "/home/alice"},
        {"XDG_DATA_HOME", "/home/alice/.local/share"},
        {"XDG_CONFIG_HOME", "/home/alice/.config"},
        {"XDG_STATE_HOME", "/home/alice/.local/state"},
        {"XDG_RUNTIME_DIR", "/run/user/1001"}},
       "/root",
       "/root/.local/share",
       "/root/.config",
       "/root/.local/state",
       "",
       true},
      {"root with only her XDG_RUNTIME_DIR",
       0,
       "/root",
       {{"HOME", "/root"}, {"XDG_RUNTIME_DIR", "/run/user/1001"}},
       "/root",
       "/root/.local/share",
       "/root/.config",
       "/root/.local/state",
       "",
       true},
      {"root with its own runtime folder",
       0,
       "/root",
       {{"HOME", "/root"}, {"XDG_RUNTIME_DIR", "/run/user/0"}},
       "/root",
       "/root/.local/share",
       "/root/.config",
       "/root/.local/state",
       "/run/user/0",
       false},
      {"root with her XDG_STATE_HOME only",
       0,
       "/root",
       {{"HOME", "/root"}, {"XDG_STATE_HOME", "/home/alice/.local/state"}},
       "/root",
       "/root/.local/share",
       "/root/.config",
       "/root/.local/state",
       "",
       true},
      {"her runtime folder open to others",
       kAlice,
       "/home/alice",
       {{"XDG_RUNTIME_DIR", "/tmp/open-run"}},
       "/home/alice",
       "/home/alice/.local/share",
       "/home/alice/.config",
       "/home/alice/.local/state",
       "",
       true},
      {"a runtime folder that is missing",
       kAlice,
       "/home/alice",
       {{"XDG_RUNTIME_DIR", "/run/user/1002"}},
       "/home/alice",
       "/home/alice/.local/share",
       "/home/alice/.config",
       "/home/alice/.local/state",
       "",
       false},
      {"a runtime folder that is a file",
       kAlice,
       "/home/alice",
       {{"XDG_RUNTIME_DIR", "/tmp/run-file"}},
       "/home/alice",
       "/home/alice/.local/share",
       "/home/alice/.config",
       "/home/alice/.local/state",
       "",
       false},
      {"root with a sandbox root owns",
       0,
       "/root",
       {{"HOME", "/srv/box/home"}, {"XDG_DATA_HOME", "/srv/box/home/.local/share"}},
       "/srv/box/home",
       "/srv/box/home/.local/share",
       "/srv/box/home/.config",
       "/srv/box/home/.local/state",
       "",
       false},
      {"root with its own HOME and her XDG_DATA_HOME",
       0,
       "/root",
       {{"HOME", "/srv/box/home"}, {"XDG_DATA_HOME", "/home/alice/data"}},
       "/srv/box/home",
       "/srv/box/home/.local/share",
       "/srv/box/home/.config",
       "/srv/box/home/.local/state",
       "",
       true},
      {"no HOME",
       kAlice,
       "/home/alice",
       {},
       "/home/alice",
       "/home/alice/.local/share",
       "/home/alice/.config",
       "/home/alice/.local/state",
       "",
       false},
      {"relative XDG folders",
       kAlice,
       "/home/alice",
       {{"HOME", "/home/alice"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_STATE_HOME", "state"},
        {"XDG_RUNTIME_DIR", "run"}},
       "/home/alice",
       "/home/alice/.local/share",
       "/home/alice/.config",
       "/home/alice/.local/state",
       "",
       false},
      {"she with root's HOME",
       kAlice,
       "/home/alice",
       {{"HOME", "/root"}},
       "/home/alice",
       "/home/alice/.local/share",
       "/home/alice/.config",
       "/home/alice/.local/state",
       "",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string notes;
    const TUserFolders f = ChooseUserFolders(
        [&](const char* name) -> std::optional<std::string> {
          // A variable that the row does not list counts as unset, so the real environment of the
          // test run has no influence.
          auto it = c.Env.find(name);
          return it == c.Env.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        c.Uid, c.AccountHome, factsOf, &notes);
    EXPECT_EQ(f.Home, c.Home);
    EXPECT_EQ(f.DataHome, c.DataHome);
    EXPECT_EQ(f.ConfigHome, c.ConfigHome);
    EXPECT_EQ(f.StateHome, c.StateHome);
    EXPECT_EQ(f.RuntimeDir, c.RuntimeDir);
    // Whether anything was noted is what counts here; the wording is shown on failure but not
    // compared.
    EXPECT_EQ(!notes.empty(), c.Noted) << notes;
  }
}

// On the real file system: a HOME that is the user's own through a link counts; one that
// leads to another user's folder does not.
TEST(UserFolders, AHomeThroughALinkCountsByTheFolderItLeadsTo) {
  TIDRO_REQUIRE_LOCAL_USERS();
  TSandbox box;
  test::TEnvGuard env;
  // With the XDG variables unset, DataHome has to be derived from HOME, and values from the
  // caller's environment cannot disturb the result.
  env.Unset("XDG_DATA_HOME");
  env.Unset("XDG_CONFIG_HOME");
  env.Unset("XDG_CACHE_HOME");
  const std::string own = box.MakeDir("real-home");
  ASSERT_EQ(symlink(own.c_str(), box.Path("home").c_str()), 0);
  env.Set("HOME", box.Path("home"));
  // The path is kept as HOME spells it, through the link, and is not replaced by the folder it
  // resolves to.
  EXPECT_EQ(UserFolders().Home, box.Path("home"));
  EXPECT_EQ(UserFolders().DataHome, box.Path("home") + "/.local/share");
  const std::string hers = box.MakeDir("her-home");
  // The target changes hands before the link to it is made, so what differs from the first half is
  // the owner of the folder behind the link.
  test::ChownTo(hers, alice);
  ASSERT_EQ(symlink(hers.c_str(), box.Path("her-link").c_str()), 0);
  env.Set("HOME", box.Path("her-link"));
  EXPECT_NE(UserFolders().Home, box.Path("her-link"));
  // Searching backwards from position 0 can match only at the start, so npos means that DataHome
  // does not begin with the link's path.
  EXPECT_EQ(UserFolders().DataHome.rfind(box.Path("her-link"), 0), std::string::npos);
}

// The opens on a real file system, as root: files another user made (or links he planted)
// are refused on the open descriptor, and nothing is written through them.
TEST(OwnFileOpen, RefusesWhatAnotherUserCouldReplaceAndKeepsTheUsersOwnLinks) {
  TIDRO_REQUIRE_LOCAL_USERS();
  TSandbox box;
  // The content of this file is the probe: a write that followed Bob's link would show up in it.
  const std::string victim = box.WriteFile("root-secret", "root's own\n");
  const std::string shared = box.MakeDir("shared");
  // A sticky folder of root's satisfies the folder half of the rule, so the refusals below must
  // come from the entries themselves.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  // Bob's link where root's log goes, his file where its list goes.
  ASSERT_EQ(symlink(victim.c_str(), (shared + "/tidro.TEST.TXT").c_str()), 0);
  test::ChownTo(shared + "/tidro.TEST.TXT", bob);
  const std::string hisList = box.WriteFile("shared/tidro.DAT", "his list");
  test::ChownTo(hisList, bob);
  // Root's own link to its own file still leads there.
  ASSERT_EQ(symlink(victim.c_str(), (shared + "/tidro.INI").c_str()), 0);

  // These flags would empty root-secret if the link were followed, so the content check after the
  // next write covers both attempts.
  EXPECT_THROW(OpenOwnFile(shared + "/tidro.TEST.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0666),
               TUnsafeFileError);
  EXPECT_THROW(WriteFileAtomic(shared + "/tidro.TEST.TXT", "overwritten"), TUnsafeFileError);
  EXPECT_EQ(box.ReadFile("root-secret"), "root's own\n");
  // Caught by hand because the details of the exception are checked too: it carries the path as
  // given and the owner as an account name, not as a uid.
  try {
    OpenOwnFile(hisList, O_RDONLY);
    ADD_FAILURE() << "his list was opened";
  } catch (const TUnsafeFileError& e) {
    EXPECT_EQ(e.File, hisList);
    EXPECT_EQ(e.Owner, bob.Name);
    EXPECT_NE(std::string(e.what()).find("Bad owner or permissions"), std::string::npos);
  }
  // Replacing the path itself with a new file would destroy the link. The write has to land in the
  // target, which is checked by its new content and by the link still being there.
  EXPECT_EQ(WriteFileAtomic(shared + "/tidro.INI", "root's settings\n"), 0);
  EXPECT_EQ(box.ReadFile("root-secret"), "root's settings\n");
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report the regular file behind it.
  ASSERT_EQ(lstat((shared + "/tidro.INI").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A file of his that O_TRUNC would have emptied before any check keeps its bytes.
  const std::string hisLog = box.WriteFile("shared/his.log", "his bytes");
  test::ChownTo(hisLog, bob);
  EXPECT_THROW(OpenOwnFile(hisLog, O_WRONLY | O_TRUNC), TUnsafeFileError);
  EXPECT_EQ(box.ReadFile("shared/his.log"), "his bytes");

  // As alice: a folder anyone may write is refused, also for a lock she would make there.
  const std::string open = box.MakeDir("open");
  // Unlike the shared folder above, this one has no sticky bit, so anyone could swap its entries
  // even though root owns it.
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  // Alice needs search permission on the sandbox root; without it her open could fail for lack of
  // access before the rule is put to the test.
  ASSERT_EQ(chmod(box.Root().c_str(), 0755), 0);
  // The outcome comes back as the callback's return value, so it is encoded as 0 for the expected
  // refusal and 1 for anything else that returns normally.
  const int rc = test::RunAsUser(alice, [&] {
    try {
      const int fd = OpenOwnFile(open + "/tidro.run.lock", O_RDWR | O_CREAT, 0600);
      // An ordinary failure with a negative descriptor also ends in 1: being unable to open the
      // file is not the same as refusing it.
      if (fd >= 0) close(fd);
      return 1;
    } catch (const TUnsafeFileError&) {
      return 0;
    }
  });
  EXPECT_EQ(rc, 0);
  // O_CREAT was among the flags, so this shows that the refusal leaves no lock file behind.
  EXPECT_FALSE(box.Exists("open/tidro.run.lock"));
}

// The desktop program's start: a settings file of another user beside the program ends it
// before any window opens; the same files of the user's own pass.
TEST(OwnFileOpen, TheStartCheckRefusesSettingsAnotherUserOwns) {
  TIDRO_REQUIRE_LOCAL_USERS();
  TSandbox box;
  auto platform = CreatePosixPlatform({{'C', box.Root()}});
  const TProgramFiles files = TProgramFiles::ForProgram(box.Path("bin/tidro"));
  box.WriteFile("bin/tidro.DAT");
  const std::string ini = box.WriteFile("bin/tidro.INI", "[Main]\n");
  // The passing check is the baseline: the next one differs only in the owner of the INI file, so
  // its exception must stem from that.
  EXPECT_NO_THROW(CheckProgramFiles(*platform, files));
  test::ChownTo(ini, bob);
  EXPECT_THROW(CheckProgramFiles(*platform, files), TUnsafeFileError);
  // Read for its values, his settings give the defaults: none of his is taken.
  box.WriteFile("bin/tidro.INI", "[Main]\nLeft=7\n");
  // The owner is set again after the rewrite, so the test does not depend on whether WriteFile
  // kept the existing file or made a new one.
  test::ChownTo(ini, bob);
  // The result is the default -1 and not the 7 in the file. Unlike the start check, this read does
  // not throw; it behaves as if the key were absent.
  EXPECT_EQ(TIniFile(*platform, ini).ReadInteger("Main", "Left", -1), -1);
}

}  // namespace
}  // namespace tidro

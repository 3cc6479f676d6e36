// tidro-cli's Recycle Bin on Linux as the desktop and other users meet it: a trash on a second
// disk that the desktop's own tools list and restore from (also after the disk is mounted
// elsewhere), and a second user who swaps links and folders into the user's trash on a
// shared disk while her run goes on.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "junktypes/listfile.h"
#include "support/localusers.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

namespace fs = std::filesystem;
using test::TCliUnderTest;
using test::TSandbox;

class DesktopTrash : public ::testing::Test {
 protected:
  void SaveList(const std::string& folders) {
    TJunkList rows;
    rows.push_back(TJunkFileObj::CreateFromTexts("Junk", true, 0, folders, "*.tmp", "", 0));
    Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
  }
  // A tool of the desktop, run with the sandbox's home.
  test::TRunResult Tool(const std::string& program, const std::vector<std::string>& args,
                        const std::string& workDir = "", const std::string& input = "") {
    test::TRunOptions options = Cli.Options;
    if (!workDir.empty()) options.WorkDir = workDir;
    options.Input = input;
    return test::RunProgram(program, args, options);
  }

  TSandbox Box;
  TCliUnderTest Cli{Box};
};

// Where a program is found in PATH; "" when it is not installed.
std::string Installed(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// The disk mounted somewhere else for a while.
class TMountedElsewhere {
 public:
  TMountedElsewhere(const std::string& image, const std::string& folder) : Folder_(folder) {
    fs::create_directories(folder);
    Ok_ = test::RunProgram("/bin/mount", {"-o", "loop", image, folder}).ExitCode == 0;
  }
  ~TMountedElsewhere() {
    if (Ok_) test::RunProgram("/bin/umount", {Folder_});
  }
  TMountedElsewhere(const TMountedElsewhere&) = delete;
  TMountedElsewhere& operator=(const TMountedElsewhere&) = delete;
  bool Ok() const { return Ok_; }

 private:
  std::string Folder_;
  bool Ok_ = false;
};

TEST_F(DesktopTrash, TheDesktopsToolsListAndRestoreAFileTrashedOnASecondDiskMountedElsewhere) {
  struct TTool {
    const char* Name;
    const char* Program;
    const char* Package;
  };
  std::string skipped;
  int tried = 0;
  for (const TTool t :
       {TTool{"trash-cli", "trash-list", "trash-cli"}, TTool{"GLib", "gio", "libglib2.0-bin"}}) {
    SCOPED_TRACE(t.Name);
    const std::string program = Installed(t.Program);
    if (program.empty()) {
      skipped += std::string(t.Program) + " is not installed (Debian package " + t.Package + "); ";
      continue;
    }
    const std::string disk = Box.Path("c/disk");
    std::string moved;
    {
      test::TExt4Drive drive(disk, 0755);
      if (!drive.Ok()) GTEST_SKIP() << drive.Why();
      Box.WriteFile("c/disk/photos/a.tmp", "photo");
      SaveList("C:\\disk");
      const auto run = Cli.Run({"--yes", "clean"});
      ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
      ASSERT_FALSE(Box.Exists("c/disk/photos/a.tmp"));
      // The disk goes to another place; the trash on it still knows where its file was.
      ASSERT_EQ(test::RunProgram("/bin/umount", {disk}).ExitCode, 0);
      moved = Box.Path(std::string("c/moved-") + t.Program);
      TMountedElsewhere elsewhere(disk + ".img", moved);
      ASSERT_TRUE(elsewhere.Ok());
      const std::string original = moved + "/photos/a.tmp";
      if (std::string(t.Program) == "trash-list") {
        const auto list = Tool(program, {});
        EXPECT_NE(list.Out.find(original), std::string::npos) << list.Out << list.Err;
        const auto restore = Tool(Installed("trash-restore"), {}, moved, "0\n");
        EXPECT_EQ(restore.ExitCode, 0) << restore.Out << restore.Err;
      } else {
        // gio reaches the trash through gvfs's trash:// backend, a daemon of the session bus:
        // a bus of its own for each command.
        const std::string session = Installed("dbus-run-session");
        const auto gio = [&](const std::vector<std::string>& args) {
          std::vector<std::string> all{"--", program};
          all.insert(all.end(), args.begin(), args.end());
          return session.empty() ? Tool(program, args) : Tool(session, all);
        };
        const auto list = gio({"trash", "--list"});
        if (list.ExitCode != 0) {
          skipped +=
              "gio trash --list failed (needs gvfs and dbus-run-session): " + list.Err + "; ";
          continue;
        }
        // Lines "URI<tab>original path".
        std::string uri;
        for (size_t pos = 0; pos < list.Out.size();) {
          size_t end = list.Out.find('\n', pos);
          if (end == std::string::npos) end = list.Out.size();
          const std::string line = list.Out.substr(pos, end - pos);
          const size_t tab = line.find('\t');
          if (tab != std::string::npos && line.substr(tab + 1) == original)
            uri = line.substr(0, tab);
          pos = end + 1;
        }
        ASSERT_FALSE(uri.empty()) << list.Out;
        const auto restore = gio({"trash", "--restore", uri});
        EXPECT_EQ(restore.ExitCode, 0) << restore.Out << restore.Err;
      }
      ++tried;
      const std::string back = std::string("c/moved-") + t.Program + "/photos/a.tmp";
      EXPECT_TRUE(Box.Exists(back));
      if (Box.Exists(back)) {
        EXPECT_EQ(Box.ReadFile(back), "photo");
      }
    }
    fs::remove(moved);
  }
  if (tried == 0) GTEST_SKIP() << skipped;
  // A tool that could not be tried is named in the test's output.
  if (!skipped.empty()) std::cout << "[  NOT RUN ] " << skipped << "\n";
}

// Every regular file below a folder.
std::vector<fs::path> FilesBelow(const std::string& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) found.push_back(it->path());
  return found;
}

TEST_F(DesktopTrash, ASecondUserSwappingLinksIntoHerTrashOnASharedDiskGetsNoneOfHerFiles) {
  TIDRO_REQUIRE_LOCAL_USERS();
  constexpr int kFiles = 2000;
  // She runs the clean-up herself, and root runs one on a shared disk.
  for (const test::TLocalUser* victim : {&alice, static_cast<const test::TLocalUser*>(nullptr)}) {
    SCOPED_TRACE(victim ? victim->Name : "root");
    TSandbox box;
    TCliUnderTest cli{box};
    const uid_t victimUid = victim ? victim->Uid : 0;
    // The sandbox is hers; the shared disk is everybody's (1777), as a shared or removable
    // disk is.
    if (victim) {
      for (const std::string& f : {box.Root(), box.Path("bin"), box.Path("bin/tidro-cli"),
                                   box.Path("c"), box.Path("home")})
        test::ChownTo(f, *victim);
    }
    // He can reach the shared disk, as he could a mounted disk.
    for (const std::string& f : {box.Root(), box.Path("c")})
      ASSERT_EQ(chmod(f.c_str(), 0755), 0);
    test::TExt4Drive drive(box.Path("c/shared"), 01777);
    if (!drive.Ok()) GTEST_SKIP() << drive.Why();
    const std::string top = box.Path("c/shared");
    const std::string uid = std::to_string(victimUid);
    const auto makeFiles = [&] {
      for (int i = 0; i < kFiles; ++i)
        box.WriteFile("c/shared/a/" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".tmp",
                      "content " + std::to_string(i));
      return 0;
    };
    ASSERT_EQ(victim ? test::RunAsUser(*victim, makeFiles) : makeFiles(), 0);
    TJunkList rows;
    rows.push_back(TJunkFileObj::CreateFromTexts("Junk", true, 0, "C:\\shared\\a", "*.tmp", "", 0));
    box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
    if (victim) test::ChownTo(box.Path("bin/tidro.DAT"), *victim);
    // His folder, which he wants her files in; and a shared .Trash of his, whose sticky bit
    // still lets him, its owner, rename what she makes in it.
    const std::string his = top + "/his";
    ASSERT_EQ(test::RunAsUser(bob,
                              [&] {
                                for (const std::string& f : {his, his + "/files", his + "/info"})
                                  if (mkdir(f.c_str(), 0777) != 0 || chmod(f.c_str(), 0777) != 0)
                                    return 1;
                                const std::string shared = top + "/.Trash";
                                return mkdir(shared.c_str(), 01777) == 0 &&
                                               chmod(shared.c_str(), 01777) == 0
                                           ? 0
                                           : 1;
                              }),
              0);
    const std::string stop = top + "/stop";
    int attack = -1;
    std::thread attacker([&] {
      attack = test::RunAsUser(bob, [&] {
        const std::string mine = top + "/.Trash/" + uid;
        const std::string own = top + "/.Trash-" + uid;
        for (int n = 0; access(stop.c_str(), F_OK) != 0; ++n) {
          struct stat st;
          // A link in the place of her own .Trash-$uid, where she has not made it yet; and
          // her folder in his .Trash swapped for a link to his folder again and again (the
          // owner of a sticky folder may rename what others made in it).
          if (lstat(own.c_str(), &st) != 0) symlink(his.c_str(), own.c_str());
          if (lstat(mine.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const std::string taken = top + "/.Trash/taken-" + std::to_string(n);
            if (rename(mine.c_str(), taken.c_str()) == 0) {
              symlink(his.c_str(), mine.c_str());
              sched_yield();
              unlink(mine.c_str());
              rename(taken.c_str(), mine.c_str());
            }
          }
        }
        return 0;
      });
    });
    cli.Options.AsUser = victim;
    const auto run = cli.Run({"--yes", "clean"});
    box.WriteFile("c/shared/stop", "");
    attacker.join();
    EXPECT_EQ(attack, 0);
    EXPECT_LE(run.ExitCode, 1) << run.Out << run.Err;
    // None of her files is in his folder or readable through it.
    EXPECT_TRUE(FilesBelow(his).empty());
    // Every file is in place or in a trash folder of her own that nobody else may enter,
    // with its info file.
    std::map<std::string, int> where;
    for (const fs::path& p : FilesBelow(top)) {
      const std::string name = p.filename().string();
      if (name.rfind("f", 0) != 0 || p.extension() != ".tmp") continue;
      const std::string in = p.parent_path().string();
      if (in.rfind(top + "/a/", 0) == 0) {
        ++where[name];
        continue;
      }
      ASSERT_EQ(p.parent_path().filename(), "files") << p;
      const fs::path trash = p.parent_path().parent_path();
      struct stat st;
      ASSERT_EQ(lstat(trash.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, victimUid) << trash;
      EXPECT_EQ(st.st_mode & 077, 0u) << trash;
      EXPECT_TRUE(fs::exists(trash / "info" / (name + ".trashinfo"))) << p;
      ++where[name];
    }
    for (int i = 0; i < kFiles; ++i)
      EXPECT_EQ(where["f" + std::to_string(i) + ".tmp"], 1) << i;
  }
}

}  // namespace
}  // namespace tidro

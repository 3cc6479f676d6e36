/*
 * Checks the translation between mounted file systems and drive letters. Mount listing text goes
 * through ParseMountInfo and then BuildDriveTable, with two probe callbacks answering what the
 * text cannot tell, so the expected letters do not depend on the machine. A TIDRO_DRIVES value
 * takes another route, through ParseDriveOverride, and must name existing folders, which a sandbox
 * supplies. The path tests build a TDriveTable directly from made-up roots and map in both
 * directions.
 */
#include "platform/posix/drivetable.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TSandbox;

struct TExpectedDrive {
  char Letter;
  std::string Root;
  TDriveType Type;
  std::string Target;
  bool Substitute;
};

// Drives must hold the whole result in letter order, because the test compares the counts and then
// position by position.
struct TMountCase {
  const char* Name;
  std::string Text;
  std::vector<TExpectedDrive> Drives;
};

TMountProbe TestProbe() {
  TMountProbe p;
  // The disk 8:16 is a USB stick; its partition 8:17 is what gets mounted.
  p.IsRemovable = [](unsigned major, unsigned minor) { return major == 8 && minor == 17; };
  // /etc/hosts plays a single file bound into a container: a mount point that is no folder must
  // get no letter.
  p.IsFolder = [](const std::string& path) { return path != "/etc/hosts"; };
  return p;
}

// Letters follow the sorted mount points, starting at C. In the desktop case /work shows
// /alice/work of device 8:3, whose root is mounted at /home as F, so its target is F:\alice\work;
// /mnt/all repeats the root of 8:2 and becomes a substitute for C:\. Kernel file systems such as
// proc and sysfs take no letter, nor do the two malformed lines.
TEST(DriveTable, BuildsDrivesFromMountInfo) {
  // In the container case no drive holds the root of device 254:1, so /mnt/my dir counts as a
  // drive of its own although it shows a mere folder. The second mount on /tmp hides the first,
  // hence \Device\second. In the btrfs case taking the subvolume /@ off /@/srv/x leaves C:\srv\x.
  const std::vector<TMountCase> cases = {
      {"desktop",
       "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
       "23 22 0:21 / /proc rw shared:12 - proc proc rw\n"
       "24 22 0:22 / /sys rw shared:2 master:7 - sysfs sysfs rw\n"
       "25 22 0:5 / /dev rw shared:3 - devtmpfs udev rw\n"
       "26 25 0:23 / /dev/shm rw shared:4 - tmpfs tmpfs rw\n"
       "27 24 0:30 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
       "30 22 8:3 / /home rw shared:5 - ext4 /dev/sda3 rw\n"
       "31 22 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
       "32 22 0:40 / /mnt/nas rw - nfs4 server:/export rw\n"
       "33 22 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
       "34 22 8:2 /srv/data /data rw - ext4 /dev/sda2 rw\n"
       "35 22 0:41 / /run/user/1000 rw - tmpfs tmpfs rw\n"
       "36 22 8:3 /alice/work /work rw - ext4 /dev/sda3 rw\n"
       "37 22 8:2 / /mnt/all rw - ext4 /dev/sda2 rw\n"
       "this line is no mount\n"
       "38 22 0:50 / /broken rw ext4 no separator here\n",
       {{'C', "/", TDriveType::Fixed, "\\Device\\sda2", false},
        {'D', "/data", TDriveType::Fixed, "\\??\\C:\\srv\\data", true},
        {'E', "/dev/shm", TDriveType::RamDisk, "\\Device\\tmpfs", false},
        {'F', "/home", TDriveType::Fixed, "\\Device\\sda3", false},
        {'G', "/media/usb", TDriveType::Removable, "\\Device\\sdb1", false},
        {'H', "/mnt/all", TDriveType::Fixed, "\\??\\C:\\", true},
        {'I', "/mnt/nas", TDriveType::Remote, "\\Device\\server:\\export", false},
        {'J', "/run/user/1000", TDriveType::RamDisk, "\\Device\\tmpfs", false},
        {'K', "/snap/core/1", TDriveType::CdRom, "\\Device\\loop0", false},
        {'L', "/work", TDriveType::Fixed, "\\??\\F:\\alice\\work", true}}},
      {"btrfs subvolumes are volumes, a folder of one is a substitute",
       "28 1 0:31 /@ / rw - btrfs /dev/nvme0n1p2 rw,subvolid=256,subvol=/@\n"
       "29 28 0:31 /@home /home rw - btrfs /dev/nvme0n1p2 rw,subvolid=257,subvol=/@home\n"
       "30 28 0:31 /@/srv/x /x rw - btrfs /dev/nvme0n1p2 rw,subvolid=256,subvol=/@\n",
       {{'C', "/", TDriveType::Fixed, "\\Device\\nvme0n1p2", false},
        {'D', "/home", TDriveType::Fixed, "\\Device\\nvme0n1p2", false},
        {'E', "/x", TDriveType::Fixed, "\\??\\C:\\srv\\x", true}}},
      {"container: overlay root, bound files, escapes, a mount hidden by another",
       "100 99 0:50 / / rw - overlay overlay rw,lowerdir=/a\n"
       "101 100 0:51 / /proc rw - proc proc rw\n"
       "102 100 254:1 /var/lib/docker/containers/abc/hosts /etc/hosts rw - ext4 /dev/vda1 rw\n"
       "103 100 254:1 /home/u/my\\040dir /mnt/my\\040dir rw - ext4 /dev/vda1 rw\n"
       "104 100 0:60 / /tmp rw - tmpfs tmpfs rw,size=1k\n"
       "105 104 0:61 / /tmp rw - tmpfs second rw\n"
       "106 100 0:70 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n",
       {{'C', "/", TDriveType::Fixed, "\\Device\\overlay", false},
        {'D', "/mnt/my dir", TDriveType::Fixed, "\\Device\\vda1", false},
        {'E', "/tmp", TDriveType::RamDisk, "\\Device\\second", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto drives = BuildDriveTable(ParseMountInfo(c.Text), TestProbe());
    // Stops at a differing count, since the loop below indexes both lists with one bound.
    ASSERT_EQ(drives.size(), c.Drives.size());
    for (size_t i = 0; i < drives.size(); ++i) {
      SCOPED_TRACE(c.Drives[i].Root);
      EXPECT_EQ(drives[i].Letter, c.Drives[i].Letter);
      EXPECT_EQ(drives[i].Root, c.Drives[i].Root);
      EXPECT_EQ(drives[i].Type, c.Drives[i].Type);
      EXPECT_EQ(drives[i].DosTarget, c.Drives[i].Target);
      EXPECT_EQ(drives[i].Substitute, c.Drives[i].Substitute);
    }
  }
}

TEST(DriveTable, ParsesMountInfoFields) {
  // The text holds octal escapes: \134 is a backslash and \011 a tab. The number of optional
  // fields such as master:1 varies, so the file system type can only be located by the lone dash
  // before it.
  auto m = ParseMountInfo(
      "36 35 98:0 /mnt1 /mnt\\134two\\011x rw,noatime master:1 shared:2 - ext3 /dev/root "
      "rw,errors=continue\n");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].MountId, 36);
  EXPECT_EQ(m[0].ParentId, 35);
  EXPECT_EQ(m[0].Major, 98u);
  EXPECT_EQ(m[0].Minor, 0u);
  EXPECT_EQ(m[0].Root, "/mnt1");
  EXPECT_EQ(m[0].MountPoint, "/mnt\\two\tx");
  EXPECT_EQ(m[0].FsType, "ext3");
  EXPECT_EQ(m[0].Source, "/dev/root");
  EXPECT_EQ(m[0].SuperOptions, "rw,errors=continue");
}

TEST(DriveTable, OverrideGivesFixedDrives) {
  TSandbox box;
  box.MakeDir("c");
  box.MakeDir("d");
  // Has a lower-case letter, drives out of order, a slash after a folder and a semicolon at the
  // end. The result must still have upper-case letters in order and roots without that slash.
  auto drives = ParseDriveOverride("d=" + box.Path("d") + ";C=" + box.Path("c") + "/;");
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].Letter, 'C');
  EXPECT_EQ(drives[0].Root, box.Path("c"));
  EXPECT_EQ(drives[1].Letter, 'D');
  EXPECT_EQ(drives[1].Root, box.Path("d"));
  for (const auto& d : drives) {
    EXPECT_EQ(d.Type, TDriveType::Fixed);
    EXPECT_FALSE(d.Substitute);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(d.DosTarget.rfind("\\Device\\", 0), 0u);
  }
}

TEST(DriveTable, MalformedOverrideIsAnError) {
  TSandbox box;
  box.MakeDir("c");
  box.WriteFile("file", "x");
  const std::string c = box.Path("c");
  // A value needs at least one drive, written as a single letter, an equals sign and an existing
  // folder. A letter may appear once, and C and c count as the same.
  const std::vector<std::string> values = {"",
                                           ";",
                                           "C",
                                           "C=",
                                           "C:" + c,
                                           "CD=" + c,
                                           "1=" + c,
                                           "C=" + box.Path("missing"),
                                           "C=" + box.Path("file"),
                                           "C=" + c + ";c=" + c};
  for (const auto& v : values) {
    SCOPED_TRACE(v);
    try {
      ParseDriveOverride(v);
      // Reached only when no exception came, that is, when the malformed value was taken.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("TIDRO_DRIVES: ", 0), 0u) << e.what();
    }
  }
}

TEST(DriveTable, PlatformReadsTheOverrideFromTheEnvironment) {
  TSandbox box;
  box.MakeDir("c");
  const char* old = getenv("TIDRO_DRIVES");
  // Copied before setenv, which may invalidate the string getenv returned. Afterwards the old
  // pointer is only tested for null, to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  setenv("TIDRO_DRIVES", ("E=" + box.Path("c")).c_str(), 1);
  auto p = CreatePosixPlatform();
  // One bit per letter with A as bit 0, so E alone gives 1 << 4, or 16.
  EXPECT_EQ(p->LogicalDrives(), 1u << 4);
  EXPECT_EQ(p->ToHostPath("e:\\x"), box.Path("c") + "/x");
  // Has a colon where the equals sign belongs; the factory must pass the error on instead of
  // falling back to other drives.
  setenv("TIDRO_DRIVES", "E:/nowhere", 1);
  EXPECT_THROW(CreatePosixPlatform(), std::runtime_error);
  if (old)
    setenv("TIDRO_DRIVES", saved.c_str(), 1);
  else
    unsetenv("TIDRO_DRIVES");
}

TEST(DriveTable, MapsPathsBothWays) {
  // D lies inside C's folder and the third letter is lower case, so lookups must choose between
  // nested roots and ignore the case of letters.
  TDriveTable t({{'C', "/r/c", TDriveType::Fixed, "", false},
                 {'D', "/r/c/d", TDriveType::Fixed, "", false},
                 {'e', "/r/e", TDriveType::Fixed, "", false}});
  // Dot components are resolved within the drive: C:\..\..\x stops at the root and gives /r/c/x.
  // After the colon only a backslash or the end may follow, so C:a is refused.
  const std::vector<std::pair<std::string, std::optional<std::string>>> toHost = {
      {"C:", "/r/c"},
      {"c:\\", "/r/c"},
      {"C:\\a\\b", "/r/c/a/b"},
      {"C:\\a\\\\b\\", "/r/c/a/b"},
      {"C:\\..\\..\\x", "/r/c/x"},
      {"C:\\a\\.\\b\\..\\c", "/r/c/a/c"},
      {"E:\\x", "/r/e/x"},
      {"Z:\\a", std::nullopt},
      {"C", std::nullopt},
      {"C:a", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [drive, host] : toHost)
    EXPECT_EQ(t.ToHostPath(drive), host) << drive;
  // The deepest root matching whole components wins: /r/c/d/f belongs to D, but /r/c/dd merely
  // begins like /r/c/d and stays on C. A host name containing a backslash has no drive form, as it
  // would read as two components.
  const std::vector<std::pair<std::string, std::optional<std::string>>> toDrive = {
      {"/r/c", "C:\\"},
      {"/r/c/x/y", "C:\\x\\y"},
      {"/r/c/d/f", "D:\\f"},
      {"/r/c/dd", "C:\\dd"},
      {"/r/e/", "E:\\"},
      {"/r/c//x/./y", "C:\\x\\y"},
      {"/r/c/a\\b", std::nullopt},
      {"/r/other", std::nullopt},
      {"/r", std::nullopt},
      {"relative/path", std::nullopt},
  };
  for (const auto& [host, drive] : toDrive)
    EXPECT_EQ(t.ToDrivePath(host), drive) << host;
  for (std::string host : {"/r/c/x/y z", "/r/c/d", "/r/e/1/2/3"})
    EXPECT_EQ(t.ToHostPath(*t.ToDrivePath(host)), host);
}

// A root of / already ends in the separator, so joining must give /usr/lib and not //usr/lib.
TEST(DriveTable, RootDriveMapsEverything) {
  TDriveTable t({{'C', "/", TDriveType::Fixed, "", false}});
  EXPECT_EQ(t.ToDrivePath("/"), "C:\\");
  EXPECT_EQ(t.ToDrivePath("/usr/lib"), "C:\\usr\\lib");
  EXPECT_EQ(t.ToHostPath("C:\\"), "/");
  EXPECT_EQ(t.ToHostPath("C:\\usr\\lib"), "/usr/lib");
}

}  // namespace
}  // namespace tidro

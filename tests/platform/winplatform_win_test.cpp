// The Windows backend under Wine: its drives, paths, file operations, Recycle Bin, registry
// and services on a sandbox drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "junktypes/drives.h"
#include "junktypes/junkfileobj.h"
#include "platform/platform.h"
#include "platform/windows/winapi.h"
#include "platform/windows/winerror.h"
#include "platform/windows/winrecycle.h"
#include "runs/junkdelthread.h"
#include "support/sandbox.h"
#include "util/dispatcher.h"

namespace tidro {
namespace {

using test::TSandbox;

class WinPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    Box.MakeDir("c");
    P = CreateWindowsPlatform({{'C', Box.Path("c")}, {'D', Box.Path("d")}});
  }
  // A file's content read by the test itself, or nullopt when it is missing.
  std::optional<std::string> Content(const std::string& relative) {
    if (!Box.Exists(relative)) return std::nullopt;
    return Box.ReadFile(relative);
  }
  // A sandbox path in the long-path form, which takes every name exactly as written (the
  // plain form cuts off a final period or space).
  std::wstring ExactPath(const std::string& relative) {
    std::wstring path = L"\\\\?\\" + std::filesystem::path(Box.Path(relative)).wstring();
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
  }
  // Writes a file of exactly that name, making its folders first.
  void WriteExact(const std::string& relative, const std::string& content) {
    for (size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1))
      CreateDirectoryW(ExactPath(relative.substr(0, slash)).c_str(), nullptr);
    HANDLE file = CreateFileW(ExactPath(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << relative;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr));
    CloseHandle(file);
  }
  // The content of the file of exactly that name; nullopt when there is none.
  std::optional<std::string> ExactContent(const std::string& relative) {
    HANDLE file = CreateFileW(ExactPath(relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string content(4096, '\0');
    DWORD read = 0;
    ReadFile(file, content.data(), DWORD(content.size()), &read, nullptr);
    CloseHandle(file);
    content.resize(read);
    return content;
  }
  // The names the system's own directory search gives for a pattern in a sandbox folder,
  // each with its short name (empty when the long one is short already), sorted.
  using TNames = std::vector<std::pair<std::string, std::string>>;
  TNames SystemSearch(const std::string& folder, const std::wstring& pattern) {
    TNames names;
    WIN32_FIND_DATAW find;
    HANDLE search = FindFirstFileW((ExactPath(folder) + L"\\" + pattern).c_str(), &find);
    if (search == INVALID_HANDLE_VALUE) return names;
    do
      names.emplace_back(std::filesystem::path(find.cFileName).string(),
                         std::filesystem::path(find.cAlternateFileName).string());
    while (FindNextFileW(search, &find));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }
  void MakeReadOnly(const std::string& relative) {
    const std::wstring path = std::filesystem::path(Box.Path(relative)).wstring();
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  }

  TSandbox Box;
  std::unique_ptr<IPlatform> P;
};

TEST_F(WinPlatform, SandboxDrivesMapOntoTheirFolders) {
  const std::string root = *P->ToHostPath("C:\\");
  struct {
    std::string DrivePath;
    std::optional<std::string> Host;  // below the root of C:
  } const cases[] = {
      {"C:\\a\\b.tmp", "\\a\\b.tmp"},
      {"c:/a//b.tmp", "\\a\\b.tmp"},
      {"C:\\a\\.\\x\\..\\b.tmp", "\\a\\b.tmp"},
      {"C:\\..\\..\\b.tmp", "\\b.tmp"},  // never above the drive's root
      {"C:a.tmp", std::nullopt},         // relative to the drive's current folder
      {"E:\\a.tmp", std::nullopt},       // no such drive
      {"\\\\server\\share\\a.tmp", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto host = P->ToHostPath(c.DrivePath);
    if (!c.Host) {
      EXPECT_EQ(host, std::nullopt) << c.DrivePath;
    } else {
      EXPECT_EQ(host, root + *c.Host) << c.DrivePath;
      EXPECT_EQ(P->ToDrivePath(*host), "C:" + *c.Host) << c.DrivePath;
    }
  }
  // Whole components only, without regard to case; the longer root wins.
  EXPECT_EQ(P->ToDrivePath(root + "x\\a.tmp"), std::nullopt);
  std::string upper = root;
  for (auto& ch : upper)
    ch = char(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(P->ToDrivePath(upper + "\\A.TMP"), "C:\\A.TMP");
  EXPECT_EQ(P->LogicalDrives(), (1u << 2) | (1u << 3));
  EXPECT_EQ(P->DriveType('c'), TDriveType::Fixed);
  EXPECT_EQ(P->DriveType('E'), TDriveType::NoRootDir);
  int error = -1;
  EXPECT_EQ(P->QueryDosDevice('C', error), "\\??\\" + root);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(P->QueryDosDevice('E', error), "");
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(P->VolumeSerial('C').has_value());
  EXPECT_GT(P->DriveTotalSize('C').value_or(0), 0u);
}

TEST_F(WinPlatform, TheSystemsOwnDrivesArePathsOfTheirOwn) {
  auto system = CreateWindowsPlatform();
  // The prefix's C: drive holds the system; Wine's Z: (the whole machine) is removed.
  EXPECT_TRUE(system->LogicalDrives() & (1u << 2));
  EXPECT_FALSE(system->LogicalDrives() & (1u << 25));
  EXPECT_EQ(system->ToHostPath("c:\\Windows\\..\\users"), "C:\\users");
  EXPECT_EQ(system->ToDrivePath("C:/users/x"), "C:\\users\\x");
  EXPECT_EQ(system->ToHostPath("Z:\\etc"), std::nullopt);
  EXPECT_EQ(system->DriveType('C'), TDriveType::Fixed);
  int error = -1;
  EXPECT_FALSE(system->QueryDosDevice('C', error).empty());
  EXPECT_EQ(error, 0);
  // The special folders exist and end with a backslash.
  for (const auto& folder : {system->TempPath(), system->WindowsPath()}) {
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->back(), '\\');
    EXPECT_TRUE(system->ListFolder(*folder)) << *folder;
  }
  EXPECT_EQ(system->WindowsPath(), "C:\\windows\\");
  ASSERT_TRUE(system->InternetCachePath());
  EXPECT_EQ(system->InternetCachePath()->back(), '\\');
}

TEST_F(WinPlatform, FolderReadsGiveLongAndShortNamesAndIdentities) {
  Box.WriteFile("c/data/Very long name.tmp", "12345");
  Box.WriteFile("c/data/short.tmp", "1");
  Box.MakeDir("c/data/sub");
  auto listing = P->ListFolder("C:\\data");
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->Count(), 3u);
  int seen = 0;
  for (size_t i = 0; i < listing->Count(); ++i) {
    TFindData data;
    ASSERT_TRUE(listing->Stat(i, data));
    EXPECT_EQ(data.FileName, listing->Name(i));
    EXPECT_TRUE(data.Identity.Known());
    if (data.FileName == "Very long name.tmp") {
      ++seen;
      EXPECT_EQ(data.Size(), 5u);
      EXPECT_FALSE(listing->MayBeDirectory(i));
      // The system's 8.3 name: at most eight and three characters, the same name that the
      // short path gives, and a road to the same file.
      EXPECT_NE(data.AlternateName, data.FileName);
      EXPECT_LE(data.AlternateName.size(), 12u);
      const auto shortPath = P->GetShortPathName("C:\\data\\Very long name.tmp");
      EXPECT_EQ(shortPath, "C:\\data\\" + data.AlternateName);
      ASSERT_TRUE(shortPath);
      EXPECT_TRUE(P->FindFile(*shortPath)->Identity.SameEntry(data.Identity));
    } else if (data.FileName == "short.tmp") {
      ++seen;
      EXPECT_EQ(data.AlternateName, "short.tmp");
    } else {
      ++seen;
      EXPECT_EQ(data.FileName, "sub");
      EXPECT_TRUE(data.IsDirectory());
      EXPECT_TRUE(listing->MayBeDirectory(i));
    }
  }
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(P->ListFolder("C:\\data\\short.tmp"), nullptr);
  EXPECT_EQ(P->ListFolder("C:\\missing"), nullptr);
  EXPECT_FALSE(P->ListFolder("C:\\")->IsFileSystemTop());  // a folder of a volume
  // Wildcards name no file.
  EXPECT_EQ(P->FindFile("C:\\data\\*.tmp"), std::nullopt);
  EXPECT_EQ(P->FindFile("C:\\"), std::nullopt);
}

TEST_F(WinPlatform, DeletingActsOnlyOnTheFileThatWasFound) {
  Box.WriteFile("c/a.tmp", "a");
  Box.WriteFile("c/ro.tmp", "r");
  Box.WriteFile("c/held.tmp", "h");
  Box.WriteFile("c/swapped.tmp", "old");
  Box.MakeDir("c/folder");
  MakeReadOnly("c/ro.tmp");
  const TFileIdentity swappedId = P->FindFile("C:\\swapped.tmp")->Identity;
  ASSERT_EQ(P->DeleteFile("C:\\swapped.tmp"), 0);
  Box.WriteFile("c/swapped.tmp", "new");
  // A program holds held.tmp open without letting others delete it.
  const std::wstring held = std::filesystem::path(Box.Path("c/held.tmp")).wstring();
  HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  struct {
    std::string Path;
    TFileIdentity Expect;
    int Result;
    std::string Relative;
    std::optional<std::string> After;
  } const cases[] = {
      {"C:\\ro.tmp", {}, EACCES, "c/ro.tmp", "r"},
      {"C:\\held.tmp", {}, kErrFileInUse, "c/held.tmp", "h"},
      {"C:\\swapped.tmp", swappedId, kErrFileChanged, "c/swapped.tmp", "new"},
      {"C:\\folder", {}, EISDIR, "c/folder", ""},
      {"C:\\missing.tmp", {}, ENOENT, "c/missing.tmp", std::nullopt},
      {"C:\\a.tmp", {}, 0, "c/a.tmp", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(P->DeleteFile(c.Path, c.Expect), c.Result) << c.Path;
    EXPECT_EQ(Box.Exists(c.Relative), c.After.has_value()) << c.Path;
  }
  CloseHandle(holder);
  EXPECT_EQ(P->DeleteFile("C:\\held.tmp"), 0);
  // Normal attributes make a read-only file deletable.
  EXPECT_EQ(P->SetFileAttributes("C:\\ro.tmp", faNormal), 0);
  EXPECT_EQ(P->DeleteFile("C:\\ro.tmp"), 0);
  EXPECT_FALSE(Box.Exists("c/ro.tmp"));
}

TEST_F(WinPlatform, MovingNeverReplacesUnlessAskedAndThenOnlyTheFoundFile) {
  Box.WriteFile("c/src.tmp", "source");
  Box.WriteFile("c/dst.tmp", "target");
  Box.MakeDir("c/held");
  Box.MakeDir("d");
  EXPECT_EQ(P->MoveFile("C:\\src.tmp", "C:\\dst.tmp"), EEXIST);
  EXPECT_EQ(Content("c/src.tmp"), "source");
  EXPECT_EQ(Content("c/dst.tmp"), "target");
  // A folder never gives way.
  EXPECT_EQ(P->MoveFile("C:\\src.tmp", "C:\\held", {}, true), EACCES);
  // Not the file that was found: the target stays as it was.
  TFileIdentity other = P->FindFile("C:\\dst.tmp")->Identity;
  EXPECT_EQ(P->MoveFile("C:\\src.tmp", "C:\\dst.tmp", other, true), kErrFileChanged);
  EXPECT_EQ(Content("c/dst.tmp"), "target");
  const TFileIdentity found = P->FindFile("C:\\src.tmp")->Identity;
  EXPECT_EQ(P->MoveFile("C:\\src.tmp", "C:\\dst.tmp", found, true), 0);
  EXPECT_EQ(Content("c/src.tmp"), std::nullopt);
  EXPECT_EQ(Content("c/dst.tmp"), "source");
  // Into a folder of another drive, created first.
  EXPECT_EQ(P->ForceDirectories("D:\\hold\\deep"), 0);
  EXPECT_EQ(P->MoveFile("C:\\dst.tmp", "D:\\hold\\deep\\dst.tmp"), 0);
  EXPECT_EQ(Content("d/hold/deep/dst.tmp"), "source");
  EXPECT_TRUE(P->FileExists("D:\\hold\\deep\\dst.tmp"));
  EXPECT_FALSE(P->FileExists("D:\\hold\\deep"));
}

TEST_F(WinPlatform, MovingReplacesOnlyTheEntryOfExactlyThatName) {
  // Under Wine every folder finds names without regard to case, as Windows folders do: the
  // name a.tmp reaches A.TMP, the folder sub reaches Sub.
  for (const char* name : {"one/A.TMP", "two/a.tmp", "three/x.tmp", "four/x.tmp", "five/A.TMP"})
    Box.WriteFile(std::string("c/") + name, name);
  ASSERT_EQ(P->ForceDirectories("C:\\hold\\y"), 0);
  ASSERT_EQ(P->ForceDirectories("C:\\hold\\Sub"), 0);
  ASSERT_EQ(P->ForceDirectories("C:\\hold\\sub"), 0);  // the folder Sub
  struct {
    std::string From, To;
    int Result;
  } const cases[] = {
      {"C:\\one\\A.TMP", "C:\\hold\\y\\A.TMP", 0},
      // Another file whose name differs only in case is in the way, in the file's own name
      // or in a folder's: it is not replaced, and the file stays.
      {"C:\\two\\a.tmp", "C:\\hold\\y\\a.tmp", kErrOtherCaseInTheWay},
      {"C:\\three\\x.tmp", "C:\\hold\\Sub\\x.tmp", 0},
      {"C:\\four\\x.tmp", "C:\\hold\\sub\\x.tmp", kErrOtherCaseInTheWay},
      // The older copy of exactly that name gives way.
      {"C:\\five\\A.TMP", "C:\\hold\\y\\A.TMP", 0},
  };
  for (const auto& c : cases) {
    const TFileIdentity found = P->FindFile(c.From)->Identity;
    EXPECT_EQ(P->MoveFile(c.From, c.To, found, true), c.Result) << c.From << " -> " << c.To;
  }
  // Without a replace, the other file is in the way as any entry is.
  EXPECT_EQ(P->MoveFile("C:\\two\\a.tmp", "C:\\hold\\y\\a.tmp"), EEXIST);
  EXPECT_EQ(SystemSearch("c/hold/y", L"*"), (TNames{{".", ""}, {"..", ""}, {"A.TMP", ""}}));
  EXPECT_EQ(Content("c/hold/y/A.TMP"), "five/A.TMP");
  EXPECT_EQ(Content("c/hold/Sub/x.tmp"), "three/x.tmp");
  EXPECT_EQ(Content("c/two/a.tmp"), "two/a.tmp");
  EXPECT_EQ(Content("c/four/x.tmp"), "four/x.tmp");
  EXPECT_EQ(P->SysErrorMessage(kErrOtherCaseInTheWay),
            "Another file whose name differs only in case is there already; it is not replaced");
}

TEST_F(WinPlatform, TheRecycleBinTakesEveryFileOfABatchItCan) {
  // Names of this run's own, so that the Recycle Bin's earlier content cannot answer.
  const std::string tag = Box.Root().substr(Box.Root().size() - 6);
  Box.WriteFile("c/bin/one" + tag + ".tmp", "1");
  Box.WriteFile("c/bin/two" + tag + ".tmp", "22");
  Box.WriteFile("c/bin/three" + tag + ".tmp", "333");
  Box.MakeDir("c/bin/folder");
  const auto results = P->TrashFiles({{"C:\\bin\\one" + tag + ".tmp", {}},
                                      {"C:\\bin\\gone.tmp", {}},
                                      {"C:\\bin\\folder", {}},
                                      {"C:\\bin\\two" + tag + ".tmp", {1, 2}},
                                      {"C:\\bin\\three" + tag + ".tmp", {}}});
  EXPECT_EQ(results, (std::vector<int>{0, ENOENT, EISDIR, kErrFileChanged, 0}));
  EXPECT_FALSE(Box.Exists("c/bin/one" + tag + ".tmp"));
  EXPECT_FALSE(Box.Exists("c/bin/three" + tag + ".tmp"));
  EXPECT_EQ(Content("c/bin/two" + tag + ".tmp"), "22");
  EXPECT_TRUE(Box.Exists("c/bin/folder"));
  // Under Wine the shell's Recycle Bin is the desktop's trash of the Unix user
  // (scripts/wine-run.sh points XDG_DATA_HOME into the prefix): each file is there once,
  // with its content.
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  std::string trash = std::string("\\\\?\\unix") + data + "/Trash/files/";
  for (auto& ch : trash)
    if (ch == '/') ch = '\\';
  std::map<std::string, std::string> binned;
  for (const auto& entry : std::filesystem::directory_iterator(trash)) {
    const std::string name = entry.path().filename().string();
    if (name.find(tag) == std::string::npos) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    binned[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(binned, (std::map<std::string, std::string>{{"one" + tag + ".tmp", "1"},
                                                        {"three" + tag + ".tmp", "333"}}));
}

TEST_F(WinPlatform, TheRecycleBinRefusesANameTheShellWouldReadAsAnother) {
  const std::string tag = Box.Root().substr(Box.Root().size() - 6);
  // Each name beside the file that the shell's path parsing would make of it, which no
  // search found and which must stay untouched.
  struct {
    std::string Found, Other;
  } const cases[] = {
      {"rb/report" + tag + ".txt.", "rb/report" + tag + ".txt"},
      {"rb/sub" + tag + "./x.tmp", "rb/sub" + tag + "/x.tmp"},
      {"rb/space" + tag + ".tmp ", "rb/space" + tag + ".tmp"},
      {"rb/folder" + tag + " /y.tmp", "rb/folder" + tag + "/y.tmp"},
  };
  std::vector<TTrashItem> items;
  for (const auto& c : cases) {
    WriteExact("c/" + c.Found, "found " + c.Found);
    WriteExact("c/" + c.Other, "other " + c.Other);
    std::string path = "C:\\" + c.Found;
    std::replace(path.begin(), path.end(), '/', '\\');
    items.push_back({path, P->FindFile(path)->Identity});
  }
  // A plain name in the same batch still goes.
  Box.WriteFile("c/rb/plain" + tag + ".tmp", "plain");
  items.push_back({"C:\\rb\\plain" + tag + ".tmp", {}});
  const auto results = P->TrashFiles(items);
  EXPECT_EQ(results, (std::vector<int>{kErrNameEndsInDotOrSpace, kErrNameEndsInDotOrSpace,
                                       kErrNameEndsInDotOrSpace, kErrNameEndsInDotOrSpace, 0}));
  for (const auto& c : cases) {
    EXPECT_EQ(ExactContent("c/" + c.Found), "found " + c.Found);
    EXPECT_EQ(ExactContent("c/" + c.Other), "other " + c.Other);
  }
  EXPECT_FALSE(Box.Exists("c/rb/plain" + tag + ".tmp"));
  EXPECT_EQ(P->SysErrorMessage(kErrNameEndsInDotOrSpace),
            "The name of the file or of a folder on its path ends in a period or a space, which "
            "the Recycle Bin cannot take");
  // The sandbox's own clean-up reaches such names only by the long-path form.
  for (const auto& c : cases)
    DeleteFileW(ExactPath("c/" + c.Found).c_str());
  for (const auto& folder : {"rb/sub" + tag + ".", "rb/folder" + tag + " "})
    RemoveDirectoryW(ExactPath("c/" + folder).c_str());
}

TEST_F(WinPlatform, TheSearchMatchesLongNamesOnlyWhereTheSystemsSearchAlsoTriesShortOnes) {
  Box.WriteFile("c/sn/report.tmpl", "1");
  Box.WriteFile("c/sn/x.tmp", "22");
  // The system's search for *.tmp also answers with report.tmpl, whose short name ends in
  // .TMP.
  const auto system = SystemSearch("c/sn", L"*.tmp");
  ASSERT_EQ(system.size(), 2u);
  ASSERT_GE(system[0].second.size(), 4u);
  EXPECT_EQ(system[0].first, "report.tmpl");
  EXPECT_EQ(system[0].second.substr(system[0].second.size() - 4), ".TMP") << system[0].second;
  EXPECT_EQ(system[1].first, "x.tmp");
  // The program's search matches the long names only.
  TDrives drives(*P, false);
  TQueueDispatcher dispatcher;
  TSearchEnv env{*P, drives, dispatcher};
  auto stop = P->CreateStopEvent();
  struct {
    std::string Spec;
    std::vector<std::string> Files;
  } const cases[] = {
      {"*.tmp", {"C:\\sn\\x.tmp"}},
      {"*.tmpl", {"C:\\sn\\report.tmpl"}},
      {system[0].second, {}},  // the short name itself
  };
  for (const auto& c : cases) {
    auto type = TJunkFileObj::CreateFromTexts("T", true, 0, "C:\\sn", c.Spec, "", 0);
    std::vector<std::string> files;
    bool terminated = false;
    TJunkDelThread::StartSearch(
        env, *type, *stop, "C:\\P",
        [&](const std::string& path, int64_t, const TFileIdentity&) { files.push_back(path); },
        [](int32_t, int32_t, int64_t, int32_t, int32_t) {},
        [&](TJunkDelThread&) { terminated = true; });
    dispatcher.ProcessUntil([&] { return terminated; });
    dispatcher.ProcessUntil([] { return TJunkDelThread::RunningWorkers() == 0; });
    EXPECT_EQ(files, c.Files) << c.Spec;
  }
}

TEST(WinRecycleBin, AVolumeBinThatWouldNotKeepTheFileRefusesIt) {
  constexpr uint64_t kMB = 1024 * 1024;
  struct {
    std::optional<uint32_t> NukeOnDelete, MaxCapacity;
    uint64_t Size;
    int Expected;
  } const cases[] = {
      {std::nullopt, std::nullopt, 5 * kMB, 0},  // no key: the shell is asked
      {0, std::nullopt, 5 * kMB, 0},
      {1, std::nullopt, 0, kErrBinDeletesAtOnce},
      {2, 100, 1, kErrBinDeletesAtOnce},  // any value but 0 deletes at once
      {0, 10, 10 * kMB - 1, 0},
      {0, 10, 10 * kMB, 0},  // a file of the bin's size still fits
      {0, 10, 10 * kMB + 1, kErrFileLargerThanBin},
      {std::nullopt, 1, 2 * kMB, kErrFileLargerThanBin},
      {0, 0, 0, kErrBinDeletesAtOnce},  // a bin of 0 MB keeps nothing
      {0, 0, 1, kErrBinDeletesAtOnce},
      {std::nullopt, 0xFFFFFFFF, uint64_t(1) << 52, kErrFileLargerThanBin},  // 2^52 - 2^20
      {std::nullopt, 0xFFFFFFFF, (uint64_t(1) << 52) - kMB, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VolumeBinRefusal({c.NukeOnDelete, c.MaxCapacity}, c.Size), c.Expected)
        << c.NukeOnDelete.value_or(-1) << " " << c.MaxCapacity.value_or(-1) << " " << c.Size;
    // The policy "Do not move deleted files to the Recycle Bin" overrides every volume's.
    EXPECT_EQ(VolumeBinRefusal({c.NukeOnDelete, c.MaxCapacity, true}, c.Size),
              kErrBinDeletesAtOnce);
  }
  auto p = CreateWindowsPlatform({});
  EXPECT_EQ(p->SysErrorMessage(kErrBinDeletesAtOnce),
            "The drive's Recycle Bin deletes files immediately: the file would be deleted "
            "permanently");
  EXPECT_EQ(p->SysErrorMessage(kErrFileLargerThanBin),
            "The file is larger than the drive's Recycle Bin: it would be deleted permanently");
}

TEST_F(WinPlatform, TheRegistryKeepsBinaryValues) {
  const std::string key = "Software\\Tidro Tests\\" + Box.Root().substr(Box.Root().size() - 6);
  EXPECT_FALSE(P->RegKeyExists(TRegRoot::CurrentUser, key));
  EXPECT_EQ(P->RegReadBinary(TRegRoot::CurrentUser, key, "Value", 16), std::nullopt);
  P->RegWriteBinary(TRegRoot::CurrentUser, key, "Value", std::string("\x01\x00\xff", 3));
  EXPECT_TRUE(P->RegKeyExists(TRegRoot::CurrentUser, key));
  EXPECT_TRUE(P->RegValueExists(TRegRoot::CurrentUser, key, "value"));
  EXPECT_EQ(P->RegReadBinary(TRegRoot::CurrentUser, key, "Value", 3),
            std::string("\x01\x00\xff", 3));
  try {
    P->RegReadBinary(TRegRoot::CurrentUser, key, "Value", 2);
    ADD_FAILURE() << "a value longer than asked for was read";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'Value'");
  }
  P->RegCreateKey(TRegRoot::CurrentUser, key + "\\Test");
  EXPECT_TRUE(P->RegKeyExists(TRegRoot::CurrentUser, key + "\\Test"));
  P->RegDeleteKey(TRegRoot::CurrentUser, key);
  EXPECT_FALSE(P->RegKeyExists(TRegRoot::CurrentUser, key));
  P->RegDeleteKey(TRegRoot::CurrentUser, key);  // missing: no error
}

TEST_F(WinPlatform, ProgramFilesLocksAndLogs) {
  const std::string file = Box.Path("prog/tidro.LOG.TXT");
  Box.MakeDir("prog");
  P->WriteHostFileAtomic(file, "one\r\n");
  EXPECT_EQ(P->ReadHostFile(file), "one\r\n");
  {
    auto out = P->OpenOutFile(file, true);
    out->Write("two\r\n");
    out->Close();
  }
  EXPECT_EQ(P->ReadHostFile(file), "one\r\ntwo\r\n");
  EXPECT_TRUE(P->HostFileExists(file));
  EXPECT_TRUE(P->HostEntryExists(Box.Path("prog")));
  EXPECT_FALSE(P->HostFileExists(Box.Path("prog")));
  EXPECT_EQ(P->DeleteHostFile(file), 0);
  EXPECT_EQ(P->DeleteHostFile(file), 0);  // missing: no error
  EXPECT_THROW(P->ReadHostFile(file), std::runtime_error);
  EXPECT_THROW(P->WriteHostFileAtomic(Box.Path("no folder/x.INI"), "x"), THostFileError);

  int error = -1;
  auto first = P->TryLockHostFile(Box.Path("user/tidro.run.lock"), error);
  ASSERT_TRUE(first);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(P->TryLockHostFile(Box.Path("user/tidro.run.lock"), error), nullptr);
  EXPECT_EQ(error, EWOULDBLOCK);
  first.reset();
  EXPECT_TRUE(P->TryLockHostFile(Box.Path("user/tidro.run.lock"), error));
}

TEST_F(WinPlatform, AScratchFileKeepsWhatItWasGivenAndGoesWithTheObject) {
  int error = -1;
  auto scratch = P->CreateScratchFile(Box.Path("user/scratch"), error);
  ASSERT_TRUE(scratch);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(scratch->Append("first,"), 0);
  EXPECT_EQ(scratch->Append("second"), 0);
  std::string out;
  EXPECT_EQ(scratch->ReadAt(6, 6, out), 0);
  EXPECT_EQ(out, "second");
  EXPECT_EQ(scratch->ReadAt(0, 5, out), 0);
  EXPECT_EQ(out, "first");
  EXPECT_EQ(scratch->ReadAt(10, 5, out), EINVAL);  // beyond what was written
  scratch.reset();
  EXPECT_TRUE(std::filesystem::is_empty(Box.Path("user/scratch")));
}

// The system's event of that name, opened as another program opens it; nullptr when none.
HANDLE OpenNamedEvent(const std::string& name) {
  const std::wstring wide(name.begin(), name.end());  // the names are ASCII
  return OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, wide.c_str());
}

bool Signalled(HANDLE event) {
  return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

TEST_F(WinPlatform, EachStopEventIsANamedEventOfItsOwn) {
  auto first = P->CreateStopEvent(), second = P->CreateStopEvent();
  for (const auto* event : {first.get(), second.get()})
    EXPECT_EQ(event->Name().rfind("Local\\Tidro Stop Event ", 0), 0u) << event->Name();
  EXPECT_NE(first->Name(), second->Name());
  HANDLE firstByName = OpenNamedEvent(first->Name()), secondByName = OpenNamedEvent(second->Name());
  ASSERT_TRUE(firstByName && secondByName);
  // Made unsignalled; one's Stop is the other's neither in this process nor by name.
  EXPECT_FALSE(Signalled(firstByName));
  first->Set();
  EXPECT_TRUE(first->IsSet());
  EXPECT_TRUE(Signalled(firstByName));
  EXPECT_FALSE(second->IsSet());
  EXPECT_FALSE(Signalled(secondByName));
  first->Reset();
  EXPECT_FALSE(first->IsSet());
  EXPECT_FALSE(Signalled(firstByName));
  // Signalled by name and reset by its owner: the reset reaches the system's event.
  ASSERT_TRUE(SetEvent(secondByName));
  EXPECT_TRUE(second->IsSet());
  second->Reset();
  EXPECT_FALSE(Signalled(secondByName));
  // The event goes with its owner: the name then stands for nothing it could reach.
  const std::string name = first->Name();
  first.reset();
  CloseHandle(firstByName);
  EXPECT_EQ(OpenNamedEvent(name), nullptr);
  CloseHandle(secondByName);
}

TEST_F(WinPlatform, AStopEventSignalledByNameStopsItsOwnSearchOnly) {
  // More files than the worker's polls that share one wait on the system's event.
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; ++i)
    Box.WriteFile("c/t/f" + std::to_string(i) + ".tmp", "1");
  TDrives drives(*P, false);
  TQueueDispatcher dispatcher;
  TSearchEnv env{*P, drives, dispatcher};
  auto type = TJunkFileObj::CreateFromTexts("T", true, 0, "C:\\t", "*.tmp", "", 0);
  auto stopped = P->CreateStopEvent(), other = P->CreateStopEvent();
  HANDLE byName = OpenNamedEvent(stopped->Name());
  ASSERT_TRUE(byName);
  struct TOutcome {
    int Files = 0;
    bool Done = false, Stopped = false;
  };
  // Each search signals `stopped` by name at its first file, as another program would.
  auto search = [&](IStopEvent& event) {
    TOutcome outcome;
    bool terminated = false;
    TJunkDelThread::StartSearch(
        env, *type, event, "C:\\P",
        [&](const std::string&, int64_t, const TFileIdentity&) {
          if (outcome.Files++ == 0) SetEvent(byName);
        },
        [&](int32_t, int32_t, int64_t, int32_t, int32_t) { outcome.Done = true; },
        [&](TJunkDelThread& sender) {
          outcome.Stopped = sender.Stopped;
          terminated = true;
        });
    dispatcher.ProcessUntil([&] { return terminated; });
    dispatcher.ProcessUntil([] { return TJunkDelThread::RunningWorkers() == 0; });
    ResetEvent(byName);
    return outcome;
  };
  const TOutcome own = search(*stopped);
  EXPECT_TRUE(own.Stopped);
  EXPECT_FALSE(own.Done);
  EXPECT_LT(own.Files, kFiles);
  EXPECT_GE(own.Files, 1);
  const TOutcome another = search(*other);
  EXPECT_FALSE(another.Stopped);
  EXPECT_TRUE(another.Done);
  EXPECT_EQ(another.Files, kFiles);
  CloseHandle(byName);
}

TEST(WinErrors, Win32ErrorsMapOntoErrnoAndKeepTheSystemsText) {
  struct {
    uint32_t Win32;
    int Errno;
  } const cases[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_SHARING_VIOLATION, kErrFileInUse},
      {ERROR_LOCK_VIOLATION, kErrFileInUse},
      {ERROR_ALREADY_EXISTS, EEXIST},
      {ERROR_FILE_EXISTS, EEXIST},
      {ERROR_DISK_FULL, ENOSPC},
      {ERROR_NOT_SAME_DEVICE, EXDEV},
      {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
      {ERROR_IO_DEVICE, EIO},
      {ERROR_CRC, EIO},
      {ERROR_INVALID_FUNCTION, EIO},  // one the program does not know
      {0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrnoFromWin32(c.Win32), c.Errno) << c.Win32;
  // Any input/output failure the system reports is told as a device error, never as a CRC
  // error.
  EXPECT_EQ(Win32FromErrno(EIO), uint32_t(ERROR_IO_DEVICE));
  auto p = CreateWindowsPlatform({});
  // The texts are the system's own, without the final period.
  for (int code : {ENOENT, EACCES, kErrFileInUse, ENOSPC}) {
    const std::string text = p->SysErrorMessage(code);
    EXPECT_EQ(text, Win32Text(Win32FromErrno(code)));
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
  }
}

}  // namespace
}  // namespace tidro

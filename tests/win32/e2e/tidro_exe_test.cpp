// The real tidro.exe, started in a sandbox folder of its own and worked from this second
// process as a user or an accessibility tool reaches it: FindWindowEx for its windows,
// SendMessage and PostMessage for its controls, the list view's rows read through memory
// in the program's process.
// Before the Windows headers, whose VS_FF_PRERELEASE macro would rename its constant.
#include "program/versioninfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "junktypes/listfile.h"
#include "platform/platform.h"
#include "platform/windows/winapi.h"
#include "platform/windows/wintext.h"
#include "screenshot.h"
#include "support/sandbox.h"
#include "win32/mainform.h"

#include <commctrl.h>

namespace tidro::test {
namespace {

using namespace std::chrono_literals;

std::wstring Wide(const std::string& Text) {
  return WideFromUtf8(Text).value_or(L"");
}

std::string Narrow(const std::wstring& Text) {
  return Utf8ForDisplay(Text);
}

// The program as the build made it: a Linux path, which Wine reaches as \\?\unix\...
std::string BuiltProgram() {
  std::string path = TIDRO_WIN32_PROGRAM;
  for (char& c : path)
    if (c == '/') c = '\\';
  return "\\\\?\\unix" + path;
}

std::string TextOf(HWND Window) {
  wchar_t text[4096] = {};
  SendMessageTimeoutW(Window, WM_GETTEXT, 4096, LPARAM(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return Narrow(text);
}

bool WaitFor(const std::function<bool()>& Done, std::chrono::seconds Limit = 60s) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// One running copy of tidro.exe and the windows of its process.
class TProgram {
 public:
  explicit TProgram(const std::string& Exe) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring command = L"\"" + Wide(Exe) + L"\"";
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &Info_))
        << GetLastError();
  }
  ~TProgram() {
    if (Info_.hProcess) {
      if (WaitForSingleObject(Info_.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(Info_.hProcess, 9);
      CloseHandle(Info_.hProcess);
      CloseHandle(Info_.hThread);
    }
  }
  DWORD Pid() const { return Info_.dwProcessId; }
  HANDLE Process() const { return Info_.hProcess; }
  // Exit code once it ended within the limit, else -1.
  int WaitExit(DWORD Millis) const {
    if (WaitForSingleObject(Info_.hProcess, Millis) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(Info_.hProcess, &code);
    return int(code);
  }
  // The visible top-level windows of the process of a class ("" for any).
  std::vector<HWND> Windows(const wchar_t* Class) const {
    std::vector<HWND> out;
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, Class, nullptr)) != nullptr) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == Pid() && IsWindowVisible(w)) out.push_back(w);
    }
    return out;
  }

 private:
  PROCESS_INFORMATION Info_{};
};

// Memory in the program's process for the list view's records and texts.
class TRemote {
 public:
  TRemote(HANDLE Process, size_t Size) : Process_(Process) {
    Base_ = VirtualAllocEx(Process, nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~TRemote() {
    if (Base_) VirtualFreeEx(Process_, Base_, 0, MEM_RELEASE);
  }
  char* At(size_t Offset) const { return static_cast<char*>(Base_) + Offset; }
  void Write(size_t Offset, const void* Data, size_t Size) {
    WriteProcessMemory(Process_, At(Offset), Data, Size, nullptr);
  }
  void Read(size_t Offset, void* Data, size_t Size) const {
    ReadProcessMemory(Process_, At(Offset), Data, Size, nullptr);
  }

 private:
  HANDLE Process_;
  void* Base_ = nullptr;
};

struct TRowView {
  std::string Caption;
  bool Checked = false;
};

std::vector<TRowView> ReadRows(HANDLE Process, HWND List) {
  std::vector<TRowView> rows;
  const int n = int(SendMessageW(List, LVM_GETITEMCOUNT, 0, 0));
  TRemote remote(Process, 8192);
  for (int row = 0; row < n; ++row) {
    LVITEMW item{};
    item.pszText = reinterpret_cast<wchar_t*>(remote.At(1024));
    item.cchTextMax = 2048;
    remote.Write(0, &item, sizeof item);
    SendMessageW(List, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(remote.At(0)));
    wchar_t text[2048] = {};
    remote.Read(1024, text, sizeof text - sizeof(wchar_t));
    const auto state = UINT(SendMessageW(List, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK));
    rows.push_back(TRowView{Narrow(text), (state >> 12) == 2});
  }
  return rows;
}

// Waits for a message box of the program, gives its caption and text, and presses Button.
struct TBox {
  std::string Caption, Text;
};
TBox Answer(const TProgram& Program, int Button, const std::string& Screenshot = "") {
  HWND box = nullptr;
  EXPECT_TRUE(WaitFor([&] {
    const auto boxes = Program.Windows(L"#32770");
    box = boxes.empty() ? nullptr : boxes.front();
    return box != nullptr;
  })) << "no message box";
  if (!box) return {};
  std::this_thread::sleep_for(200ms);
  if (!Screenshot.empty()) SaveScreenshot(box, Screenshot);
  TBox out{TextOf(box), TextOf(GetDlgItem(box, 0xFFFF))};
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(Button, BN_CLICKED), LPARAM(GetDlgItem(box, Button)));
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
  return out;
}

TEST(TidroExe, CarriesItsVersionManifestAndIcon) {
  const std::wstring exe = Wide(BuiltProgram());
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)), nullptr)
      << "the manifest";
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr)
      << "the icon";
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                         SizeofResource(module, manifest));
  for (const char* part : {"Microsoft.Windows.Common-Controls", "asInvoker", "PerMonitorV2"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  FreeLibrary(module);
  std::unique_ptr<IPlatform> platform = CreateSystemPlatform();
  EXPECT_EQ(GetVersionString(*platform, BuiltProgram(), VersionEntry::FileDescription), "Tidro");
  EXPECT_EQ(GetVersionString(*platform, BuiltProgram(), VersionEntry::OriginalFilename), "tidro");
}

TEST(TidroExe, CountTestRunAndCleanupFromASecondProcess) {
  TSandbox box;
  box.MakeDir("prog");
  for (const char* name : {"data/one/a.tmp", "data/one/b.tmp", "data/one/keep.txt"})
    box.WriteFile(name, "12345");
  const std::string exe = box.Path("prog/tidro.exe");
  ASSERT_TRUE(CopyFileW(Wide(BuiltProgram()).c_str(), Wide(exe).c_str(), FALSE)) << GetLastError();
  std::unique_ptr<IPlatform> platform = CreateSystemPlatform();
  std::string folder = box.Path("data/one");
  for (char& c : folder)
    if (c == '/') c = '\\';
  {
    TJunkList types;
    types.push_back(TJunkFileObj::CreateFromTexts("First", true, cmDelete, folder, "*.tmp", "", 0));
    SaveList(*platform, box.Path("prog/tidro.DAT"), types);
  }
  platform->RegDeleteKey(TRegRoot::CurrentUser, "Test");

  TProgram program(exe);
  HWND form = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    const auto forms = program.Windows(win32::TMainForm::kClassName);
    form = forms.empty() ? nullptr : forms.front();
    return form != nullptr;
  })) << "the main window did not open";
  EXPECT_EQ(TextOf(form), "Tidro");
  const HWND list = FindWindowExW(form, nullptr, WC_LISTVIEWW, nullptr);
  const HWND cleanup = GetDlgItem(form, win32::idBtnCleanup);
  const HWND testMode = GetDlgItem(form, win32::idCbTestMode);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(TextOf(list), "Junk file types:");
  EXPECT_EQ(TextOf(cleanup), "&Clean up");
  // The first activation selects the first row.
  ASSERT_TRUE(
      WaitFor([&] { return SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) == 0; }));
  const auto rows = ReadRows(program.Process(), list);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Caption, "First");
  EXPECT_TRUE(rows[0].Checked);
  SaveScreenshot(form, "tidro-exe-main");

  // Count, from the popup menu's entry.
  PostMessageW(form, WM_COMMAND, MAKEWPARAM(win32::idPopupBase + 10, 0), 0);
  const TBox count = Answer(program, IDOK, "tidro-exe-count");
  EXPECT_EQ(count.Caption, "Tidro");
  EXPECT_NE(count.Text.find("2 files would be processed"), std::string::npos) << count.Text;

  // The program is idle again once Clean up is back and on: the summary closes before the
  // run has ended, and a command of a running program is off.
  auto idle = [&] {
    return WaitFor([&] { return IsWindowEnabled(cleanup) && TextOf(cleanup) == "&Clean up"; });
  };
  ASSERT_TRUE(idle());
  // A test run, then the clean-up.
  SendMessageW(testMode, BM_CLICK, 0, 0);
  PostMessageW(form, WM_COMMAND, MAKEWPARAM(win32::idBtnCleanup, BN_CLICKED), LPARAM(cleanup));
  const TBox test = Answer(program, IDNO, "tidro-exe-test-summary");
  EXPECT_NE(test.Text.find("test"), std::string::npos) << test.Text;
  EXPECT_TRUE(box.Exists("data/one/a.tmp"));
  EXPECT_NE(box.ReadFile("prog/tidro.TEST.TXT").find("a.tmp"), std::string::npos);

  ASSERT_TRUE(idle());
  SendMessageW(testMode, BM_CLICK, 0, 0);
  PostMessageW(form, WM_COMMAND, MAKEWPARAM(win32::idBtnCleanup, BN_CLICKED), LPARAM(cleanup));
  const TBox summary = Answer(program, IDNO, "tidro-exe-cleanup-summary");
  EXPECT_EQ(summary.Caption, "Confirm");
  EXPECT_EQ(summary.Text.rfind("Tidro processed 1 junk file type", 0), 0u) << summary.Text;
  EXPECT_FALSE(box.Exists("data/one/a.tmp"));
  EXPECT_FALSE(box.Exists("data/one/b.tmp"));
  EXPECT_TRUE(box.Exists("data/one/keep.txt"));
  const std::string log = box.ReadFile("prog/tidro.LOG.TXT");
  EXPECT_NE(log.find("\"First\" files have been deleted permanently"), std::string::npos);
  // The run's log, for the reader of the test's output.
  std::printf("---- tidro.LOG.TXT ----\n%s\n----\n", log.c_str());

  ASSERT_TRUE(idle());
  // A second copy brings the first to the front and ends.
  {
    TProgram second(exe);
    EXPECT_EQ(second.WaitExit(60000), 0);
  }
  EXPECT_EQ(program.Windows(win32::TMainForm::kClassName).size(), 1u);

  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitExit(60000), 0);
  EXPECT_TRUE(box.Exists("prog/tidro.DAT"));
  EXPECT_TRUE(box.Exists("prog/tidro.INI"));
  EXPECT_FALSE(box.Exists("prog/tidro.D$$"));
  EXPECT_FALSE(platform->RegKeyExists(TRegRoot::CurrentUser, "Test"));
}

}  // namespace
}  // namespace tidro::test

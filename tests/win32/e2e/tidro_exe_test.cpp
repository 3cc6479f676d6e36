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
#include "win32/helpopener.h"
#include "win32/mainform.h"
#include "win32/nameform.h"
#include "win32/newpickform.h"
#include "win32/restrictioneditor.h"
#include "win32/specform.h"
#include "win32/typewiz.h"

#include <commctrl.h>

namespace tidro::test {
namespace {

using namespace std::chrono_literals;

std::wstring Wide(const std::string& Text) {
  // Text that cannot be converted becomes an empty string instead of an error, so a bad path shows
  // up later as a failed call or a failed comparison.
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
  // WM_GETTEXT is one of the messages whose buffer Windows carries between processes, so a local
  // array works here, unlike for the list and tree view messages below. The array starts zeroed: a
  // window that hangs or does not answer within 5 seconds yields an empty string. Longer texts are
  // cut at 4095 characters.
  wchar_t text[4096] = {};
  SendMessageTimeoutW(Window, WM_GETTEXT, 4096, LPARAM(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return Narrow(text);
}

// Polls Done every 20 ms and gives false once the limit has passed. Done is called at least once,
// and again after a sleep before the clock is looked at, so a condition that comes true during the
// last sleep still counts. The limit is not checked inside Done, so a call that blocks there
// prolongs the wait.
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
    // The quotes keep a path with spaces together as one program name. CreateProcessW may write
    // into its command line, which is why it gets the string's own buffer through data() and not a
    // constant.
    std::wstring command = L"\"" + Wide(Exe) + L"\"";
    // A constructor cannot use the ASSERT macros, which return from the function. After a failed
    // start Info_ stays zeroed, and the destructor then has nothing to close.
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &Info_))
        << GetLastError();
  }
  ~TProgram() {
    if (Info_.hProcess) {
      // A wait of 0 ms just asks whether the process still runs. A test that stops early at an
      // ASSERT leaves its program open, and this ends it so that no copy outlives the test.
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
    // A limit that passes gives -1, which the callers tell apart from the expected exit code 0.
    // The process handle stays open until the destructor, so the exit code can still be read after
    // the program has gone.
    if (WaitForSingleObject(Info_.hProcess, Millis) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(Info_.hProcess, &code);
    return int(code);
  }
  // The visible top-level windows of the process of a class ("" for any).
  std::vector<HWND> Windows(const wchar_t* Class) const {
    std::vector<HWND> out;
    HWND w = nullptr;
    // With no parent the search runs over the top-level windows, and handing back the last window
    // found makes it go on from there. It ends when no further window of the class follows.
    while ((w = FindWindowExW(nullptr, w, Class, nullptr)) != nullptr) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      // Other programs can have windows of the same class, above all the dialog class #32770, so
      // the process id decides. Hidden windows are left out, which lets callers treat a hidden
      // window as closed.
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
    // The list view and tree view messages that take a record are not carried between processes by
    // Windows. Their pointers must be valid in the program's process, so the record and its text
    // buffer are placed there.
    Base_ = VirtualAllocEx(Process, nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~TRemote() {
    // MEM_RELEASE frees the whole block and demands a size of 0. The process handle must still be
    // open at this point.
    if (Base_) VirtualFreeEx(Process_, Base_, 0, MEM_RELEASE);
  }
  // The result is an address in the other process. It may be put into a record or a message, but
  // must not be dereferenced here; Write and Read copy the bytes across.
  char* At(size_t Offset) const { return static_cast<char*>(Base_) + Offset; }
  void Write(size_t Offset, const void* Data, size_t Size) {
    WriteProcessMemory(Process_, At(Offset), Data, Size, nullptr);
  }
  void Read(size_t Offset, void* Data, size_t Size) const {
    ReadProcessMemory(Process_, At(Offset), Data, Size, nullptr);
  }

 private:
  // Borrowed from TProgram, which closes it; a TRemote must not outlive that program object.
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
  // The block holds the item record at offset 0 and the text at offset 1024. The text takes 2048
  // characters of 2 bytes, so it ends at 5120, inside the 8192 bytes. The record is laid out by
  // this process, so test and program must agree on pointer size.
  TRemote remote(Process, 8192);
  for (int row = 0; row < n; ++row) {
    LVITEMW item{};
    item.pszText = reinterpret_cast<wchar_t*>(remote.At(1024));
    item.cchTextMax = 2048;
    // The record is written anew for each row, so nothing the control changed in it while
    // answering carries over to the next one.
    remote.Write(0, &item, sizeof item);
    SendMessageW(List, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(remote.At(0)));
    wchar_t text[2048] = {};
    // One character less than the array is read, so the last one stays zero and the text is
    // terminated whatever the other process holds.
    remote.Read(1024, text, sizeof text - sizeof(wchar_t));
    // A check box is kept as a state image number in bits 12 to 15: 1 is unchecked and 2 is
    // checked. A checked row gives 0x2000, and 0x2000 >> 12 is 2.
    const auto state = UINT(SendMessageW(List, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK));
    rows.push_back(TRowView{Narrow(text), (state >> 12) == 2});
  }
  return rows;
}

// Waits for a message box of the program, gives its caption and text, and presses Button.
struct TBox {
  // Both stay empty when no box appeared, so the comparisons in the caller fail as well.
  std::string Caption, Text;
};
TBox Answer(const TProgram& Program, int Button, const std::string& Screenshot = "") {
  HWND box = nullptr;
  // A function that returns a value cannot use ASSERT, so the failure is recorded here and the
  // empty result is returned below.
  EXPECT_TRUE(WaitFor([&] {
    // Message boxes have the system's dialog class #32770. When several are open the first one
    // found is taken.
    const auto boxes = Program.Windows(L"#32770");
    box = boxes.empty() ? nullptr : boxes.front();
    return box != nullptr;
  })) << "no message box";
  if (!box) return {};
  std::this_thread::sleep_for(200ms);
  if (!Screenshot.empty()) SaveScreenshot(box, Screenshot);
  // The message text is the child with control id 0xFFFF. Caption and text must be read before the
  // button is pressed, because the box is gone afterwards.
  TBox out{TextOf(box), TextOf(GetDlgItem(box, 0xFFFF))};
  // This is the message a button sends its dialog when clicked. It is posted, so the test does not
  // hang in the call while the program carries on with whatever the answer starts.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(Button, BN_CLICKED), LPARAM(GetDlgItem(box, Button)));
  // Without this wait the next call of Answer could find this same box again and read the old
  // text.
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
  return out;
}

// The text of a tree view item, read through memory in the program's process.
std::string TreeText(HANDLE Process, HWND Tree, HTREEITEM Item) {
  // The layout is that of ReadRows with a smaller text: 1024 characters of 2 bytes from offset
  // 1024 end at 3072, inside the 4096 bytes.
  TRemote remote(Process, 4096);
  TVITEMW item{};
  item.mask = TVIF_TEXT | TVIF_HANDLE;
  item.hItem = Item;
  item.pszText = reinterpret_cast<wchar_t*>(remote.At(1024));
  item.cchTextMax = 1024;
  remote.Write(0, &item, sizeof item);
  SendMessageW(Tree, TVM_GETITEMW, 0, LPARAM(remote.At(0)));
  wchar_t text[1024] = {};
  remote.Read(1024, text, sizeof text - sizeof(wchar_t));
  return Narrow(text);
}

// The child of Parent named Name (any letter case), or nullptr.
HTREEITEM TreeChild(HANDLE Process, HWND Tree, HTREEITEM Parent, const std::string& Name) {
  // Walks from the first child through its siblings and reads each text from the program's
  // process. Just the items already in the tree are found, so a branch that fills when it opens
  // must be expanded first.
  for (auto c = HTREEITEM(SendMessageW(Tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(Parent))); c;
       c = HTREEITEM(SendMessageW(Tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c))))
    if (_stricmp(TreeText(Process, Tree, c).c_str(), Name.c_str()) == 0) return c;
  return nullptr;
}

// Waits for the one visible window of a class in the program's process.
HWND WaitForWindow(const TProgram& Program, const wchar_t* Class) {
  HWND found = nullptr;
  // The result of the wait is dropped: after 60 seconds without a window the function returns
  // nullptr and records no failure. The callers check for that with ASSERT_NE.
  WaitFor([&] {
    const auto windows = Program.Windows(Class);
    found = windows.empty() ? nullptr : windows.front();
    return found != nullptr;
  });
  return found;
}

// A press of a button as the user makes it, without waiting for what it opens.
void Press(HWND Button) {
  // A sent click would return after the button's handler ends, and a handler that opens a modal
  // dialog ends when that dialog closes. The test could then never reach the dialog to work it.
  PostMessageW(Button, BM_CLICK, 0, 0);
}

// Picks item Index of a list, with the notification the list sends its owner.
void ChooseItem(HWND Combo, int Index) {
  // CB_SETCURSEL changes the selection silently. The owner learns of a choice from CBN_SELCHANGE,
  // so that notification is sent by hand in the next step.
  SendMessageW(Combo, CB_SETCURSEL, WPARAM(Index), 0);
  SendMessageW(GetParent(Combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Combo), CBN_SELCHANGE),
               LPARAM(Combo));
}

TEST(TidroExe, CarriesItsVersionManifestAndIcon) {
  const std::wstring exe = Wide(BuiltProgram());
  // Loaded as a data file, the program is mapped for its resources and none of its code runs.
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << GetLastError();
  // Resource type 24 is RT_MANIFEST and 14 is RT_GROUP_ICON; both are looked up under the name 1,
  // which is where Windows expects the manifest of a program.
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)), nullptr)
      << "the manifest";
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr)
      << "the icon";
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  // Resource data has no terminating zero, so its length comes from SizeofResource. The string is
  // a copy and stays valid after FreeLibrary.
  const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                         SizeofResource(module, manifest));
  for (const char* part : {"Microsoft.Windows.Common-Controls", "asInvoker", "PerMonitorV2"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  FreeLibrary(module);
  std::unique_ptr<IPlatform> platform = CreateSystemPlatform();
  EXPECT_EQ(GetVersionString(*platform, BuiltProgram(), VersionEntry::FileDescription), "Tidro");
  EXPECT_EQ(GetVersionString(*platform, BuiltProgram(), VersionEntry::OriginalFilename), "tidro");
}

// The help file goes with the program: beside it, named after it, with its topics.
TEST(TidroExe, HasItsHelpFileBesideIt) {
  std::unique_ptr<IPlatform> platform = CreateSystemPlatform();
  const std::string help = win32::HtmlHelpFileName(BuiltProgram());
  // The last 11 characters are the backslash and the 10 of tidro.html, so this checks the file
  // name without depending on the folder of the build.
  EXPECT_EQ(help.substr(help.size() - 11), "\\tidro.html");
  ASSERT_TRUE(platform->HostFileExists(help)) << help;
  const std::string text = platform->ReadHostFile(help);
  EXPECT_NE(text.find("<a name=\"context12\">"), std::string::npos);
}

TEST(TidroExe, CountTestRunAndCleanupFromASecondProcess) {
  TSandbox box;
  box.MakeDir("prog");
  for (const char* name : {"data/one/a.tmp", "data/one/b.tmp", "data/one/keep.txt"})
    box.WriteFile(name, "12345");
  const std::string exe = box.Path("prog/tidro.exe");
  // The program keeps its list, settings and logs beside itself, so a copy in the sandbox keeps
  // the built program's folder untouched.
  ASSERT_TRUE(CopyFileW(Wide(BuiltProgram()).c_str(), Wide(exe).c_str(), FALSE)) << GetLastError();
  std::unique_ptr<IPlatform> platform = CreateSystemPlatform();
  std::string folder = box.Path("data/one");
  for (char& c : folder)
    if (c == '/') c = '\\';
  {
    TJunkList types;
    types.push_back(TJunkFileObj::CreateFromTexts("First", true, cmDelete, folder, "*.tmp", "", 0));
    // The list must be on disk before the program starts, because it is read at the start.
    SaveList(*platform, box.Path("prog/tidro.DAT"), types);
  }
  // This key is how the program remembers Test mode between runs. If one were left over, the first
  // click on the box below would switch the mode off and the test run would delete the files.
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
  // The count was posted, so this call can wait for its box while the program works. Of the three
  // files, a.tmp and b.tmp match *.tmp and keep.txt does not, hence 2.
  const TBox count = Answer(program, IDOK, "tidro-exe-count");
  EXPECT_EQ(count.Caption, "Tidro");
  EXPECT_NE(count.Text.find("2 files would be processed"), std::string::npos) << count.Text;

  // The program is idle again once Clean up is back and on: the summary closes before the
  // run has ended, and a command of a running program is off.
  auto idle = [&] {
    // Both conditions are needed: during a count the button is off, while during a clean-up it
    // stays on but reads Stop.
    return WaitFor([&] { return IsWindowEnabled(cleanup) && TextOf(cleanup) == "&Clean up"; });
  };
  ASSERT_TRUE(idle());
  // A test run, then the clean-up.
  SendMessageW(testMode, BM_CLICK, 0, 0);
  PostMessageW(form, WM_COMMAND, MAKEWPARAM(win32::idBtnCleanup, BN_CLICKED), LPARAM(cleanup));
  const TBox test = Answer(program, IDNO, "tidro-exe-test-summary");
  EXPECT_NE(test.Text.find("test"), std::string::npos) << test.Text;
  // Test mode must leave the files in place and just name them in its own log, tidro.TEST.TXT.
  EXPECT_TRUE(box.Exists("data/one/a.tmp"));
  EXPECT_NE(box.ReadFile("prog/tidro.TEST.TXT").find("a.tmp"), std::string::npos);

  ASSERT_TRUE(idle());
  // The second click switches Test mode off again. It is sent, not posted, so the change is
  // complete before the clean-up command is queued.
  SendMessageW(testMode, BM_CLICK, 0, 0);
  PostMessageW(form, WM_COMMAND, MAKEWPARAM(win32::idBtnCleanup, BN_CLICKED), LPARAM(cleanup));
  const TBox summary = Answer(program, IDNO, "tidro-exe-cleanup-summary");
  EXPECT_EQ(summary.Caption, "Confirm");
  // Finding the text at position 0 means the summary starts with it; the rest of the wording is
  // left open.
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
    // The first copy must still be running here, as it is what the second one finds. The exit code
    // 0 shows that the second copy ended by itself within a minute.
    EXPECT_EQ(second.WaitExit(60000), 0);
  }
  EXPECT_EQ(program.Windows(win32::TMainForm::kClassName).size(), 1u);

  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitExit(60000), 0);
  EXPECT_TRUE(box.Exists("prog/tidro.DAT"));
  EXPECT_TRUE(box.Exists("prog/tidro.INI"));
  EXPECT_FALSE(box.Exists("prog/tidro.D$$"));
  // Test mode was off at the end, so closing must leave no key behind.
  EXPECT_FALSE(platform->RegKeyExists(TRegRoot::CurrentUser, "Test"));
}

TEST(TidroExe, DefineATypeInTheWizardCountItAndCleanUpFromASecondProcess) {
  TSandbox box;
  box.MakeDir("prog");
  // The folders to pick lie below the drive root, where the tree lists them.
  const std::string top = "tidro-wizard-e2e-" + std::to_string(GetCurrentProcessId());
  // These folders lie on the real drive C: and not in the sandbox. The process id in the name
  // keeps test processes that run at the same time apart, and leftovers under the same name are
  // removed before the files are made.
  const std::filesystem::path data = std::filesystem::path("C:\\") / top;
  std::filesystem::remove_all(data);
  // Four files are there to be spared, each for its own reason: one/keep.tmp is protected,
  // one/small.tmp with 2 bytes is too small, two/sub lies below a folder taken without subfolders,
  // and three is never picked.
  struct TFile {
    const char* Name;
    size_t Size;
  } const files[] = {
      {"one/a.tmp", 10}, {"one/sub/deep.tmp", 10},  {"one/keep.tmp", 10}, {"one/small.tmp", 2},
      {"two/b.tmp", 10}, {"two/sub/notme.tmp", 10}, {"three/c.tmp", 10},
  };
  for (const TFile& f : files) {
    const std::filesystem::path path = data / f.Name;
    std::filesystem::create_directories(path.parent_path());
    std::FILE* out = _wfopen(path.wstring().c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(std::string(f.Size, 'x').data(), 1, f.Size, out);
    std::fclose(out);
  }
  const auto exists = [&](const char* Name) { return std::filesystem::exists(data / Name); };
  const std::string exe = box.Path("prog/tidro.exe");
  ASSERT_TRUE(CopyFileW(Wide(BuiltProgram()).c_str(), Wide(exe).c_str(), FALSE)) << GetLastError();
  std::unique_ptr<IPlatform> platform = CreateSystemPlatform();
  {
    TJunkList types;
    types.push_back(
        TJunkFileObj::CreateFromTexts("First", false, cmDelete, "C:\\nowhere\\", "*.tmp", "", 0));
    SaveList(*platform, box.Path("prog/tidro.DAT"), types);
  }
  platform->RegDeleteKey(TRegRoot::CurrentUser, "Test");

  TProgram program(exe);
  const HWND form = WaitForWindow(program, win32::TMainForm::kClassName);
  ASSERT_NE(form, nullptr) << "the main window did not open";
  const HWND list = FindWindowExW(form, nullptr, WC_LISTVIEWW, nullptr);
  ASSERT_TRUE(
      WaitFor([&] { return SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) == 0; }));

  // New item opens the wizard.
  PostMessageW(form, WM_COMMAND, MAKEWPARAM(win32::idCommandBase + UINT(TListCommand::Add), 0), 0);
  const HWND wiz = WaitForWindow(program, win32::TTypeWiz::kClassName);
  ASSERT_NE(wiz, nullptr) << "the wizard did not open";
  EXPECT_EQ(TextOf(wiz), "Junk file type wizard");
  // GetDlgItem finds direct children, so the controls of all wizard pages are children of the
  // wizard window itself. A page is therefore recognised by one of its controls becoming visible,
  // not by a window of its own.
  const auto item = [&](int Id) { return GetDlgItem(wiz, Id); };
  const auto page = [&](int Id) {
    return WaitFor([&] { return IsWindowVisible(item(Id)) != FALSE; });
  };
  SendMessageW(item(win32::TTypeWiz::idName), WM_SETTEXT, 0, LPARAM(L"Two folders"));
  SendMessageW(item(win32::TTypeWiz::idDelete), BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(item(win32::TTypeWiz::idDelete), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(item(win32::TTypeWiz::idEnabled), BM_GETCHECK, 0, 0), BST_CHECKED);
  // A click on a disabled button does nothing, so the test waits for Next before it presses it.
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(item(win32::TTypeWiz::idNext)) != FALSE; }));
  Press(item(win32::TTypeWiz::idNext));
  ASSERT_TRUE(page(win32::TTypeWiz::idDirs));

  // Two folders picked in the tree: "one" with its subfolders, "two" alone.
  Press(item(win32::TTypeWiz::idDirChange));
  const HWND picker = WaitForWindow(program, win32::TNewPickForm::kClassName);
  ASSERT_NE(picker, nullptr) << "the folder picker did not open";
  const HWND tree = FindWindowExW(picker, nullptr, WC_TREEVIEWW, nullptr);
  const auto root = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  const HTREEITEM drive = TreeChild(program.Process(), tree, root, "C:");
  ASSERT_NE(drive, nullptr);
  const auto select = [&](HTREEITEM Item) {
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(Item));
  };
  // The space key goes to the tree and toggles the tick of the selected item, so select must be
  // called first.
  const auto space = [&] { SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 0); };
  const HWND noSubs = GetDlgItem(picker, win32::TNewPickForm::idNoSubs);
  // The drive alone, then unticked: nothing is selected.
  select(drive);
  SendMessageW(noSubs, BM_CLICK, 0, 0);
  space();
  // The branch is expanded before its children are looked up, since TreeChild sees nothing that
  // the tree has not inserted yet.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(drive));
  const HTREEITEM topItem = TreeChild(program.Process(), tree, drive, top);
  ASSERT_NE(topItem, nullptr) << top;
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(topItem));
  const HTREEITEM one = TreeChild(program.Process(), tree, topItem, "one");
  const HTREEITEM two = TreeChild(program.Process(), tree, topItem, "two");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  select(one);
  space();
  // The subfolder choice applies to the item selected at that moment, so it is made before the
  // selection moves on to "two". The saved list at the end of the test shows both modes.
  SendMessageW(GetDlgItem(picker, win32::TNewPickForm::idAllSubs), BM_CLICK, 0, 0);
  select(two);
  space();
  SendMessageW(noSubs, BM_CLICK, 0, 0);
  SaveScreenshot(picker, "tidro-exe-wizard-picker");
  PostMessageW(picker, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(picker) || !IsWindowVisible(picker); }));
  SaveScreenshot(wiz, "tidro-exe-wizard-directories");

  // Files to process: *.tmp larger than 3 bytes.
  Press(item(win32::TTypeWiz::idNext));
  ASSERT_TRUE(page(win32::TTypeWiz::idDels));
  Press(item(win32::TTypeWiz::idDelAdd));
  const HWND spec = WaitForWindow(program, win32::TSpecForm::kClassName);
  ASSERT_NE(spec, nullptr) << "the file specification dialog did not open";
  SendMessageW(GetDlgItem(spec, win32::TSpecForm::idSpec), WM_SETTEXT, 0, LPARAM(L"*.tmp"));
  PostMessageW(spec, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(item(win32::TTypeWiz::idNext)) != FALSE; }));
  SendMessageW(item(win32::TRestrictionEditor::idRstSize), BM_CLICK, 0, 0);
  // Entry 2 is the "larger than" comparison and unit 0 below is bytes. With the limit 3, files of
  // 10 bytes pass and the one of 2 bytes does not.
  ChooseItem(item(win32::TRestrictionEditor::idSizeType), 2);
  SendMessageW(item(win32::TRestrictionEditor::idSizeDat1), WM_SETTEXT, 0, LPARAM(L"3"));
  ChooseItem(item(win32::TRestrictionEditor::idSizeUnits), 0);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(item(win32::TTypeWiz::idNext)) != FALSE; }));
  SaveScreenshot(wiz, "tidro-exe-wizard-deletes");

  // A protection.
  Press(item(win32::TTypeWiz::idNext));
  ASSERT_TRUE(page(win32::TTypeWiz::idProts));
  Press(item(win32::TTypeWiz::idProAdd));
  const HWND protect = WaitForWindow(program, win32::TNameForm::kClassName);
  ASSERT_NE(protect, nullptr) << "the protection dialog did not open";
  SendMessageW(GetDlgItem(protect, win32::TNameForm::idSpec), WM_SETTEXT, 0, LPARAM(L"keep.tmp"));
  PostMessageW(protect, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor(
      [&] { return SendMessageW(item(win32::TTypeWiz::idProts), LB_GETCOUNT, 0, 0) == 1; }));

  // The summary, then the count.
  Press(item(win32::TTypeWiz::idNext));
  ASSERT_TRUE(page(win32::TTypeWiz::idProps));
  SaveScreenshot(wiz, "tidro-exe-wizard-summary");
  Press(item(win32::TTypeWiz::idNext));
  ASSERT_TRUE(page(win32::TTypeWiz::idTypCount));
  // The count has ended once Stop is off again and Finish on.
  ASSERT_TRUE(WaitFor([&] {
    // Stop being off and Finish being on could also hold before the count has begun, so the result
    // text must be filled as well.
    return !IsWindowEnabled(item(win32::TTypeWiz::idStop)) && IsWindowEnabled(item(IDOK)) &&
           !TextOf(item(win32::TTypeWiz::idTypCount)).empty();
  }));
  // The folders are one, one/sub and two. In them a, deep, keep, small and b match *.tmp, which
  // makes 5; small fails the size limit and keep is protected, so 5 - 1 - 1 leaves 3.
  EXPECT_EQ(TextOf(item(win32::TTypeWiz::idTypDirs)), "3 folders were searched\r\n");
  EXPECT_EQ(TextOf(item(win32::TTypeWiz::idTypDels)),
            "5 files matched the junk file specifications\r\n");
  EXPECT_EQ(TextOf(item(win32::TTypeWiz::idTypRes)),
            "1 file did not meet the date or size restrictions\r\n");
  EXPECT_EQ(TextOf(item(win32::TTypeWiz::idTypProts)),
            "1 file was protected by the protect file specifications\r\n\r\n");
  EXPECT_EQ(TextOf(item(win32::TTypeWiz::idTypActual)), "3 files would be processed");
  SaveScreenshot(wiz, "tidro-exe-wizard-counts");
  EXPECT_EQ(SendMessageW(item(win32::TTypeWiz::idEnabled), BM_GETCHECK, 0, 0), BST_CHECKED);
  Press(item(IDOK));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(wiz) || !IsWindowVisible(wiz); }));

  // The new type is the list's second row; a clean-up processes it alone.
  ASSERT_TRUE(WaitFor([&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 2; }));
  const auto rows = ReadRows(program.Process(), list);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].Caption, "Two folders");
  EXPECT_TRUE(rows[1].Checked);
  const HWND cleanup = GetDlgItem(form, win32::idBtnCleanup);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(cleanup) != FALSE; }));
  PostMessageW(form, WM_COMMAND, MAKEWPARAM(win32::idBtnCleanup, BN_CLICKED), LPARAM(cleanup));
  const TBox summary = Answer(program, IDNO);
  // The type "First" was saved unchecked, so the summary must speak of one type and not two.
  EXPECT_EQ(summary.Text.rfind("Tidro processed 1 junk file type", 0), 0u) << summary.Text;
  for (const char* gone : {"one/a.tmp", "one/sub/deep.tmp", "two/b.tmp"})
    EXPECT_FALSE(exists(gone)) << gone;
  for (const char* kept : {"one/keep.tmp", "one/small.tmp", "two/sub/notme.tmp", "three/c.tmp"})
    EXPECT_TRUE(exists(kept)) << kept;
  const std::string log = box.ReadFile("prog/tidro.LOG.TXT");
  EXPECT_NE(log.find("\"Two folders\" files have been deleted permanently"), std::string::npos);
  std::printf("---- tidro.LOG.TXT (wizard) ----\n%s\n----\n", log.c_str());

  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(cleanup) != FALSE; }));
  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitExit(60000), 0);
  // The list file keeps the type as the wizard built it.
  std::string error;
  // The list is read back after the program has ended, because closing is what writes the final
  // version.
  TJunkList saved = LoadList(*platform, box.Path("prog/tidro.DAT"), error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(saved.size(), 2u);
  const TJunkFileObj& type = *saved[1];
  ASSERT_EQ(type.Folders.size(), 2u);
  // The wizard stores folders with a closing backslash, in the order in which they were picked
  // here.
  EXPECT_EQ(type.Folders[0].Path, "C:\\" + top + "\\one\\");
  EXPECT_EQ(type.Folders[0].Mode, smFolderAndSubfolders);
  EXPECT_EQ(type.Folders[1].Path, "C:\\" + top + "\\two\\");
  EXPECT_EQ(type.Folders[1].Mode, smFolderOnly);
  EXPECT_EQ(type.ProtectSpecs, (TStringList{"keep.tmp"}));
  EXPECT_TRUE(type.RestrictSize);
  EXPECT_EQ(type.Method, cmDelete);
  EXPECT_FALSE(box.Exists("prog/tidro.$$$.TXT"));
  // The folders lie outside the sandbox, so the test removes them itself.
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace tidro::test

/*
 * Drives a main window from the test's own thread by sending it window messages. Actions such as
 * Click and Command end in Pump, which empties the message queue and runs the form's idle update,
 * so the next check sees settled state. Marks and Captions ask the list view, EnabledFlags asks
 * the form's own rows, and a test can compare the two. Reading rows, selecting, toggling and
 * sending commands need a form from StartForm first.
 */
#include "winfixture.h"

#include <chrono>
#include <thread>

#include "runs/recyclebin.h"
#include "screenshot.h"
#include "win32/guitext.h"

namespace tidro::test {

TWinMainFormTest::TWinMainFormTest() {
  Box.MakeDir("c/data");
  Box.MakeDir("prog");
  Platform.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
  Platform.SetTempPath(std::string("C:\\temp\\"));
  Platform.SetInternetCachePath(std::nullopt);
  Platform.SetWindowsPath(std::nullopt);
  Platform.SetThumbnailCachePath(std::string("C:\\home\\.cache\\thumbnails\\"));
  Files = TProgramFiles::ForProgram(Box.Path("prog/tidro.exe"));
}

TWinMainFormTest::~TWinMainFormTest() {
  // The form was given Platform, Dialogs and Files, so it is closed here, before the members are
  // destroyed.
  DestroyForm();
}

win32::TMainForm& TWinMainFormTest::StartForm(const std::vector<std::string>& Args) {
  // Assigning to Form_ alone would construct the new window while the old one still lived.
  DestroyForm();
  Form_ = std::make_unique<win32::TMainForm>(win32::TWinContext{Platform, Dialogs, Files}, Args,
                                             win32::TAboutInfo{"1.2", "(C) Tests", false});
  ShowWindow(Form_->Handle(), SW_SHOWNORMAL);
  // Windows may refuse the foreground to a process, so the activation is also sent by hand.
  SetForegroundWindow(Form_->Handle());
  // The first activation selects the first row once the window is drawn.
  SendMessageW(Form_->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
  Pump();
  return *Form_;
}

void TWinMainFormTest::DestroyForm() {
  if (!Form_) return;
  // A test may already have closed the window, which leaves only the object to free.
  if (!Form_->Destroyed()) SendMessageW(Form_->Handle(), WM_CLOSE, 0, 0);
  Form_.reset();
  // Form_ is null by now, so this only dispatches messages left in the queue.
  Pump();
}

void TWinMainFormTest::WriteList(const std::string& HostPath,
                                 std::vector<std::unique_ptr<TJunkFileObj>> Types) {
  SaveList(Platform, HostPath, Types);
}

std::unique_ptr<TJunkFileObj> TWinMainFormTest::MakeType(const std::string& Name, bool Enabled,
                                                         int Method, const std::string& Folder,
                                                         const std::string& Specs) {
  return TJunkFileObj::CreateFromTexts(Name, Enabled, Method, Folder, Specs, "", 0);
}

std::vector<std::string> TWinMainFormTest::Captions() {
  std::vector<std::string> out;
  const HWND list = Form_->lvJunk;
  const int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < n; ++row) {
    wchar_t text[512] = {};
    LVITEMW item{};
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&item));
    out.push_back(win32::U(text));
  }
  return out;
}

std::vector<bool> TWinMainFormTest::Marks() {
  std::vector<bool> out;
  const HWND list = Form_->lvJunk;
  const int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < n; ++row) {
    const auto state = UINT(SendMessageW(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK));
    // The state image index sits from bit 12 up: 0x2000 is index 2, checked, and 0x1000 is index
    // 1, unchecked.
    out.push_back((state >> 12) == 2);
  }
  return out;
}

std::vector<bool> TWinMainFormTest::EnabledFlags() {
  std::vector<bool> out;
  for (int row = 0; row < Form_->RowCount(); ++row)
    out.push_back(Form_->RowType(row)->Enabled);
  return out;
}

int TWinMainFormTest::Selected() {
  // Starting at -1 includes row 0 in the search; the result is -1 when nothing is selected.
  return int(SendMessageW(Form_->lvJunk, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

void TWinMainFormTest::SelectByMessage(int Row) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(Form_->lvJunk, LVM_SETITEMSTATE, WPARAM(Row), LPARAM(&item));
  Pump();
}

void TWinMainFormTest::ToggleByMessage(int Row) {
  // A row outside the list throws here. Without that, -1 would reach LVM_SETITEMSTATE, which
  // applies it to every row.
  const bool checked = Marks().at(size_t(Row));
  LVITEMW item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 1 : 2);
  SendMessageW(Form_->lvJunk, LVM_SETITEMSTATE, WPARAM(Row), LPARAM(&item));
  Pump();
}

void TWinMainFormTest::Command(UINT Id) {
  SendMessageW(Form_->Handle(), WM_COMMAND, MAKEWPARAM(Id, 0), 0);
  Pump();
}

void TWinMainFormTest::Click(HWND Button) {
  SendMessageW(Button, BM_CLICK, 0, 0);
  Pump();
}

std::vector<TWinMainFormTest::TEntry> TWinMainFormTest::PopupEntries() {
  std::vector<TEntry> out;
  HMENU menu = Form_->BuildPopupMenu();
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
    info.dwTypeData = text;
    info.cch = 256;
    // TRUE looks entries up by position, so separators are found too.
    GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
    out.push_back(
        TEntry{win32::U(text), !(info.fState & MFS_GRAYED), (info.fType & MFT_SEPARATOR) != 0});
  }
  DestroyMenu(menu);
  return out;
}

void TWinMainFormTest::Pump() {
  MSG message;
  // PeekMessageW also hands over WM_QUIT as an ordinary message, so a quit does not end the loop
  // early.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Checked for each message, since the one before may have destroyed the window.
    if (Form_ && !Form_->Destroyed() && Form_->PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (Form_ && !Form_->Destroyed()) Form_->Idle();
}

void TWinMainFormTest::WaitUntil(const std::function<bool()>& Done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!Done()) {
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "gave up waiting";
    Pump();
    // Wakes on new input or after 10 ms, so a Done() that changes without any message is still
    // noticed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  // Lets the idle update catch up with whatever made Done() true.
  Pump();
}

void TWinMainFormTest::DisableRecycleBin() {
  TBinSettings bytes = DefaultBinSettings();
  bytes[kBinGlobalPercentOffset] = 0;
  bytes[kBinGlobalPercentOffset + 1] = 0;
  Platform.RegWriteBinary(TRegRoot::LocalMachine, kBitBucketKey, kPurgeInfoValue,
                          std::string(bytes.begin(), bytes.end()));
}

void TWinMainFormTest::Screenshot(HWND Window, const std::string& Name) {
  // Handles pending paint messages before the picture is taken.
  Pump();
  SaveScreenshot(Window, Name);
}

}  // namespace tidro::test

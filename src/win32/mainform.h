// The main window of the Windows desktop program: the user's ordered list of junk file
// types in the list view lvJunk, the commands that change it, and the host of the clean-up,
// test and count runs. Every decision is the core's (lists/mainpresenter.h, the run
// controller); this class turns messages into those calls and their results into controls.
#pragma once

#include "platform/windows/winapi.h"

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "junktypes/junkfileobj.h"
#include "junktypes/listfile.h"
#include "lists/listcommands.h"
#include "lists/mainpresenter.h"
#include "lists/mainview.h"
#include "util/programfiles.h"
#include "win32/aboutform.h"
#include "win32/win32window.h"

namespace tidro {
class IPlatform;
class TDrives;
class TRecycleBinCheck;
class TRunController;
struct TSearchEnv;
}  // namespace tidro

namespace tidro::win32 {

class TWinDispatcher;

struct TWinContext {
  IPlatform& Platform;
  IDialogs& Dialogs;
  TProgramFiles Files;
};

// The editor of a junk file type (the wizard): edits a copy of Type and returns the result,
// or nullptr when the user cancels.
using TTypeEditor = std::function<std::unique_ptr<TJunkFileObj>(
    HWND Owner, const TJunkFileObj& Type, bool RecycleBinUnusable)>;

// Command identifiers: the commands, the popup entries that run them, the method submenu.
enum : UINT {
  idCommandBase = 100,  // + TListCommand
  idStop = 150,         // Esc: stops the active run or count
  idHelp = 151,         // F1
  idRename = 152,       // F2 in the list
  idMethodBase = 160,   // + the method's tag
  idPopupBase = 200,    // + the entry's index in PopupEntryTexts()
};
// Control identifiers.
enum : int {
  idLblTypes = 1001,
  idLvJunk,
  idBtnCleanup,
  idCbTestMode,
  idBtnAbout,
  idBtnExit,
  idStatusBar1
};

class TMainForm : public TWin32Window, public IMainView {
 public:
  static constexpr const wchar_t* kClassName = L"TMainForm";

  // Args: the command-line parameters after the program name.
  TMainForm(const TWinContext& Context, const std::vector<std::string>& Args,
            const TAboutInfo& About);
  ~TMainForm() override;

  // True once the window has been destroyed (closed).
  bool Destroyed() const { return Handle_ == nullptr; }
  // The program ends its message loop when the window is destroyed.
  bool QuitOnDestroy = false;
  void SetTypeEditor(TTypeEditor Editor);

  // The message loop's part: the shortcuts and the dialog keys (Tab between controls).
  bool PreTranslate(MSG& Message);
  // The program became idle: the commands' enabled states are brought up to date.
  void Idle() { aAddUpdate(); }

  // ---- State -------------------------------------------------------------------------
  int RunState() const;
  int CurrentTypeIndex() const;
  bool IgnoreSubst() const { return IgnoreSubst_; }
  const TJunkFileObj* UndoType() const { return Presenter_->UndoType(); }
  TRunController& Runs() { return *Runs_; }
  const TCommandStates& CommandEnabled() const { return Enabled_; }
  // The caption and hint a command shows now (the run commands change theirs).
  std::string CommandCaption(TListCommand Command) const;
  std::string CommandHint(TListCommand Command) const;
  // The hint of a control or a menu entry (by its command identifier).
  std::string HintOf(HWND Control) const;
  std::string MenuHint(UINT Id) const;
  // The popup menu of the list, built as it opens; the caller destroys it.
  HMENU BuildPopupMenu();
  // The submenu of the popup menu opens: the Recycle Bin entry follows the bin's state.
  void mnuMethodAllPopup(HMENU Submenu);

  // ---- Life cycle ----------------------------------------------------------------------
  // Copies of the types as the list shows them (rows with a type, first to last).
  TJunkList ListRows() { return Presenter_->ListRows(); }
  void FormActivate();
  void aAddUpdate();
  void HintToStatusBar(const std::string& Hint);
  void AddType(std::unique_ptr<TJunkFileObj> Type) { Presenter_->AddType(std::move(Type)); }
  // Runs a command as its button, shortcut or menu entry does (when it is enabled).
  void Execute(UINT Id);

  // ---- IMainView ------------------------------------------------------------------------
  int AddRow(const std::string& Caption, bool Checked) override;
  void SetRowType(int Row, std::unique_ptr<TJunkFileObj> Type) override;
  void SetRowCaption(int Row, const std::string& Caption) override;
  std::unique_ptr<TJunkFileObj> TakeRow(int Row) override;
  void SwapRows(int A, int B) override;
  bool ListReadOnly() override { return ReadOnly_; }
  int RowCount() override;
  std::string RowCaption(int Row) override;
  bool RowChecked(int Row) override;
  void SetRowChecked(int Row, bool Checked) override;
  TJunkFileObj* RowType(int Row) override;
  int SelectedRow() override;
  void SelectRow(int Row) override;
  void SetListReadOnly(bool ReadOnly) override;
  bool TestModeChecked() override;
  void SetStatusText(int Panel, const std::string& Text) override;
  void SetBusyCursor(bool Busy) override;
  void SetCommand(TRunCommand Command, const std::string& Caption,
                  const std::string& Hint) override;
  IDialogs& Dialogs() override { return Context_.Dialogs; }
  void OpenLog(const std::string& HostPath) override;
  void ProcessEventsWhile(const std::function<bool()>& Busy) override;

  std::string StatusText(int Panel) const;

  // ---- Controls ------------------------------------------------------------------------
  HWND lblTypes = nullptr, lvJunk = nullptr, btnCleanup = nullptr, cbTestMode = nullptr,
       btnAbout = nullptr, btnExit = nullptr, StatusBar1 = nullptr;

 private:
  struct TRow {
    std::unique_ptr<TJunkFileObj> Type;
    bool KnownCheck = false;  // the mark the window last handled
  };

  LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) override;
  // An unexpected error ends the command; the program goes on.
  LRESULT MessageFailed(const std::exception& Error) override;
  void CreateControls();
  void CreateFonts();
  void Layout();
  LRESULT LvJunkNotify(NMHDR* Header);
  void LoadFormPlacement();
  void SaveFormPlacement();
  bool FormClose();
  void FormDestroy();
  void SetMark(int Row, bool Checked);
  // The wizard as the presenter calls it; none until SetTypeEditor gives one.
  TTypeEdit TypeEdit();
  void lvJunkChange();
  void ShowPopupMenu(POINT ScreenPoint);
  bool CommandOn(TListCommand Command) const;

  void aCleanupExecute();
  void aAboutExecute();
  void aAddExecute();
  void aEditExecute();
  void aRemExecute();
  void aUndoExecute();
  void aPropsExecute();
  void aDefaultsExecute();
  void aCountExecute();
  void aUpExecute();
  void aDnExecute();
  void aCheckAllExecute(int Tag);
  void mnuMethodExecute(int Tag);

  TWinContext Context_;
  TAboutInfo About_;
  bool IgnoreSubst_;
  std::unique_ptr<TDrives> Drives_;
  std::unique_ptr<TWinDispatcher> Dispatcher_;
  std::unique_ptr<TSearchEnv> Env_;
  std::unique_ptr<TRecycleBinCheck> BinCheck_;
  std::unique_ptr<TRunController> Runs_;
  std::unique_ptr<TMainPresenter> Presenter_;
  std::vector<TRow> Rows_;
  TTypeEditor TypeEditor_;
  TCommandStates Enabled_;
  std::string CleanupCaption_, CleanupHint_, CountCaption_, CountHint_;
  HACCEL WindowKeys_ = nullptr, ListKeys_ = nullptr;
  HFONT LabelFont_ = nullptr, BoldFont_ = nullptr;
  bool ReadOnly_ = false;
  int Updating_ = 0;
  int SettingMark_ = 0;
  int BusyCursors_ = 0;
  bool Activated_ = false;
  bool InLvJunkChange_ = false;
  bool Closing_ = false;
  HMENU MethodMenu_ = nullptr;  // the submenu while the popup menu is open
};

}  // namespace tidro::win32

// The junk file type wizard of the Windows desktop program: the six-page editor of a junk
// file type (Name, Directories, Deletes with the restriction panel, Protects, Summary,
// Counts) over a fixed button bar and a status bar of hints. The pages are sets of controls
// of one window, shown one set at a time. Every rule is the core's: the buttons, the list
// commands' states, the restriction panel's completeness, the type built from the choices
// and the counts page's texts (junktypes/typewizrules.h, junktypes/typechoices.h).
//
// Use (one wizard per New item or Edit command; EditJunkType below does exactly this):
//
//   TTypeWiz Wizard(Owner, Context, Env);
//   Wizard.LoadJunkType(Type, RecycleBinUnusable);   // only reads Type
//   if (Wizard.ShowModal()) Keep(TJunkFileObj::CreateCopy(*Wizard.GetJunkType()));
//
// The placement, size included, is kept in the settings file under "TypeWiz".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "junktypes/junkfileobj.h"
#include "junktypes/typewizrules.h"
#include "platform/windows/winapi.h"
#include "win32/mainform.h"
#include "win32/win32window.h"

#include <commctrl.h>

namespace tidro {
class IOutFile;
class IStopEvent;
class TJunkDelThread;
struct TSearchEnv;
}  // namespace tidro

namespace tidro::win32 {

class TRestrictionEditor;
class TWizImages;

class TTypeWiz : public TWin32Window {
 public:
  static constexpr const wchar_t* kClassName = L"TTypeWiz";
  static constexpr const char* kCaption = "Junk file type wizard";
  // Command and control identifiers.
  enum : int {
    // Button bar (Finish is IDOK, Cancel IDCANCEL)
    idHelp = 200,
    idBack,
    idNext,
    // Name page
    idNameLabel,
    idName,
    idEnabled,
    idMethod,
    idRecycle,
    idBackup,
    idDelete,
    // Directories page
    idDirsLabel,
    idDirs,
    idDirChange,
    idDirClear,
    // Deletes page
    idDelsLabel,
    idDels,
    idDelAdd,
    idDelEdit,
    idDelRem,
    idDelClear,
    // Protects page
    idProtsLabel,
    idProts,
    idProAdd,
    idProEdit,
    idProRem,
    idProClear,
    // Summary page
    idProps,
    // Counts page
    idTypCount,
    idTypDirs,
    idTypDels,
    idTypRes,
    idTypProts,
    idTypActual,
    idTypSize,
    idStop,
    idView,
    idStatusBar,
  };

  TTypeWiz(HWND Owner, const TWinContext& Context, TSearchEnv& Env);
  // Stops and waits for a count still running, stores the placement, frees the held type
  // and deletes the count list file.
  ~TTypeWiz() override;

  // Fills the controls from Type (which is only read); call once, before showing.
  void LoadJunkType(const TJunkFileObj& JunkType, bool RecycleBinUnusable);
  // Builds a new record from the controls; the wizard keeps it (until the next call or its
  // destruction).
  TJunkFileObj* GetJunkType();
  // True when the wizard closed with Finish.
  bool ShowModal();

  // Back, Next and Finish by the page and the input.
  void UpdateButtons();
  // The restriction panel's completeness test; true when DeletesPageShown is false.
  bool RestrictionsValid(bool DeletesPageShown) const;
  static bool IsLocalDrivesRow(const std::string& Caption);

  int Page() const { return Page_; }
  // Next and Back as their buttons do (nothing when the button is disabled).
  void Execute(int Id);
  // The hint of a control of the wizard ("" for none), and the status bar's text.
  std::string HintOf(HWND Control) const;
  std::string StatusText() const;
  // The status bar shows the hint for the pointer at Point (client coordinates).
  void PointerAt(POINT Point);
  const std::string& LocalDrivesText() const { return LocalDrivesText_; }
  const std::string& CountListFileName() const { return CountListFileName_; }
  // True from the start of a count until its termination handler has run.
  bool Counting() const { return Counting_; }
  // The help context of the page shown.
  int HelpContext() const { return Page_ + kWizHelpContextBase; }
  // The identifier of the default button (Enter).
  int DefaultButton() const { return DefaultId_; }
  // The rows of the Directories list: caption and attached mode.
  TFolderList DirRows() const;
  TRestrictionEditor& Restrictions() { return *Panel_; }

  // ---- Controls -------------------------------------------------------------------------
  HWND ebName = nullptr, cbEnabled = nullptr, gbMethod = nullptr, rbRecycle = nullptr,
       rbBackup = nullptr, rbDelete = nullptr;
  HWND lvDirs = nullptr, btnDirChange = nullptr, btnDirClear = nullptr;
  HWND lbDels = nullptr, btnDelAdd = nullptr, btnDelEdit = nullptr, btnDelRem = nullptr,
       btnDelClear = nullptr;
  HWND lbProts = nullptr, btnProAdd = nullptr, btnProEdit = nullptr, btnProRem = nullptr,
       btnProClear = nullptr;
  HWND reProps = nullptr;
  HWND lblTypCount = nullptr, lblTypDirs = nullptr, lblTypDels = nullptr, lblTypRes = nullptr,
       lblTypProts = nullptr, lblTypActual = nullptr, lblTypSize = nullptr, btnStop = nullptr,
       btnView = nullptr;
  HWND btnHelp = nullptr, btnBack = nullptr, btnNext = nullptr, btnFinish = nullptr,
       btnCancel = nullptr, StatusBar1 = nullptr;

  // ---- Counts page ---------------------------------------------------------------------
  void btnStopClick();
  void btnViewClick();

 private:
  LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) override;
  void CreateControls();
  HWND Child(int Page, DWORD ExStyle, const wchar_t* Class, const char* Text, DWORD Style, int Id);
  void Layout();
  void Command(int Id, int Code);

  void SetPage(int Page);
  void PageChanged();
  void ShowPageControls();
  void SetDefaultButton(int Id);
  void UpdateListActions();
  void RestrictionChanged();
  void SetHint(const std::string& Hint);
  bool NameNotEmpty() const;

  void AddDirRow(const std::string& Caption, int Mode, bool WithSelection);
  void AddAllDrivesRow();
  void aDirChangeExecute();
  void adirClearExecute();
  void EditSpec(HWND List, bool Add);
  void RemoveSpec(HWND List);
  void ClearSpecs(HWND List);
  void MethodClick();
  void aHelpExecute();

  void StartCount();
  void CountFile(const std::string& Path);
  void CountDone(int32_t FoldersSearched, int32_t FilesMatched, int64_t BytesMatched,
                 int32_t FilesRestricted, int32_t FilesProtected);
  void CountTerminated(TJunkDelThread& Sender);
  void CountEnded();
  // Stops a running count and keeps the messages flowing until its worker has ended.
  void StopAndWaitForCount();

  TWinContext Context_;
  TSearchEnv& Env_;
  HFONT BoldFont_ = nullptr;  // the counts' totals
  std::unique_ptr<TWizImages> Images_;
  std::unique_ptr<TRestrictionEditor> Panel_;
  // The controls of each page, in child order; the button bar's are on every page.
  std::vector<HWND> PageControls_[kWizPageCount];
  std::vector<HWND> BarControls_;
  int Page_ = wpName;
  int DefaultId_ = idNext;
  std::string Hint_;
  std::string LocalDrivesText_;
  std::string CountListFileName_;
  std::unique_ptr<TJunkFileObj> Held_;
  std::unique_ptr<IStopEvent> StopEvent_;
  std::unique_ptr<IOutFile> CountList_;
  bool Counting_ = false;
  bool WorkerStarted_ = false;  // a worker of this wizard may still be winding down
  bool BusyCursor_ = false;
  int Loading_ = 0;
  bool Accepted_ = false;
};

// Runs the wizard modally for Type; the record it built on Finish, or nullptr on Cancel.
std::unique_ptr<TJunkFileObj> EditJunkType(HWND Owner, const TWinContext& Context, TSearchEnv& Env,
                                           const TJunkFileObj& Type, bool RecycleBinUnusable);

}  // namespace tidro::win32

/*
 * Runs a modal dialog that takes one protection entry, either a file specification or a full path,
 * with a radio button and an edit box for each mode. The radio marks hold the current mode, and
 * the change handlers, Protection() and the focus handling read it from there. Edits, mode
 * switches and browsing end in ebSpecChange or ebNameChange, which clean the text and, for the
 * selected mode, set the status line and the OK button. A caller may preset a value with
 * SetProtection, then calls ShowModal and reads Protection() while the object still exists. The
 * window position and last browse folder are loaded on construction and saved on destruction.
 */
#include "win32/nameform.h"

#include <commdlg.h>
#include <windowsx.h>

#include <exception>

#include "platform/platform.h"
#include "program/inifile.h"
#include "selection/entrychecks.h"
#include "util/dialogs.h"
#include "util/programfiles.h"
#include "win32/formplacement.h"
#include "win32/guitext.h"
#include "win32/keyfilter.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "NameForm";
constexpr const char* kSection = "NameForm Settings";
constexpr const char* kInitialDirKey = "InitialDir";
constexpr int kWidth = 360, kHeight = 190;

// "C:\Docs" becomes "C:\Docs\", while "C:/Docs/" stays as it is. An empty folder would become "\",
// so the constructor puts the program folder in place of an empty one first.
std::string WithFinalBackslash(std::string Folder) {
  if (Folder.empty() || (Folder.back() != '\\' && Folder.back() != '/')) Folder += '\\';
  return Folder;
}

std::string StandardChooseFile(HWND Owner, const std::string& Title, const std::string& Folder) {
  // Zeroed because the dialog reads this buffer as the initial file name before it writes the
  // chosen one.
  wchar_t file[32768] = {};
  // The structure below keeps bare pointers into these strings, so they must live until the call
  // returns.
  const std::wstring title = W(Title), folder = W(Folder);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Owner;
  // The list must end with two nulls; the literal's own terminator is the second.
  ofn.lpstrFilter = L"All files\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = DWORD(std::size(file));
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER;
  // Cancelling and a failed call both give an empty string, which btnBrowseClick takes as no
  // choice.
  if (!GetOpenFileNameW(&ofn)) return "";
  return U(file);
}

}  // namespace

TNameForm::TNameForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const TProgramFiles& Files)
    : ChooseFile(StandardChooseFile),
      Platform_(Platform),
      Dialogs_(Dialogs),
      IniPath_(Files.IniFileName) {
  CreateForm(kClassName, WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, W(kCaption),
             WS_POPUP | WS_CAPTION | WS_SYSMENU, kWidth, kHeight, Owner,
             "The protection dialog cannot be created.");
  SetClientSize(kWidth, kHeight);
  // BS_RADIOBUTTON does not move its own mark on a click, so the code must keep exactly one of the
  // two set.
  rbSpec = AddControl(0, L"BUTTON", L"File &specification", WS_TABSTOP | WS_GROUP | BS_RADIOBUTTON,
                      idRbSpec, 12, 10, 336, 20);
  ebSpec = AddControl(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL,
                      idSpec, 28, 32, 230, 22);
  rbName = AddControl(0, L"BUTTON", L"File &name (full path)",
                      WS_TABSTOP | WS_GROUP | BS_RADIOBUTTON, idRbName, 12, 62, 336, 20);
  ebName = AddControl(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL,
                      idName, 28, 84, 230, 22);
  btnBrowse = AddControl(0, L"BUTTON", L"&Browse...", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON,
                         idBrowse, 266, 83, 82, 24);
  lblStat = AddControl(0, L"STATIC", W(kStatMustEnterFilename), SS_CENTER | SS_NOPREFIX, idStat, 12,
                       116, 336, 18);
  btnOK = AddControl(0, L"BUTTON", L"OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK, 94, 150,
                     80, 25);
  btnCancel = AddControl(0, L"BUTTON", L"Cancel", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, IDCANCEL,
                         186, 150, 80, 25);
  Button_SetCheck(rbSpec, BST_CHECKED);
  EnableWindow(btnOK, FALSE);
  FilterTypedKeys(ebSpec, SpecKeyFiltered);
  FilterTypedKeys(ebName, FullPathKeyFiltered);

  // Unreadable settings are reported but do not stop the dialog from opening.
  try {
    const TIniFile ini(Platform_, IniPath_);
    InitialDir_ = ini.ReadString(kSection, kInitialDirKey, Files.ProgramFolder);
    LoadFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false, 0, 0);
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
  // Covers both a failed read and an empty stored value.
  if (InitialDir_.empty()) InitialDir_ = Files.ProgramFolder;
  InitialDir_ = WithFinalBackslash(InitialDir_);
}

// Runs the save after a cancel as well as after OK. The exception is caught here because one
// leaving a destructor would end the program.
TNameForm::~TNameForm() {
  if (!Handle_) return;
  try {
    SaveFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false);
    TIniFile ini(Platform_, IniPath_);
    ini.WriteString(kSection, kInitialDirKey, InitialDir_);
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
}

bool TNameForm::FullPathMode() const {
  return Button_GetCheck(rbName) == BST_CHECKED;
}

std::string TNameForm::Protection() const {
  return WindowText(FullPathMode() ? ebName : ebSpec);
}

// The text goes to the box of the mode that fits Value; the other box keeps its text. The marks
// are set before the text because the change handler it triggers asks which mode is selected.
void TNameForm::SetProtection(const std::string& Value) {
  const bool fullPath = IsFullPathProtection(Value);
  Button_SetCheck(rbName, fullPath ? BST_CHECKED : BST_UNCHECKED);
  Button_SetCheck(rbSpec, fullPath ? BST_UNCHECKED : BST_CHECKED);
  SetWindowTextW(fullPath ? ebName : ebSpec, W(Value).c_str());
  SelectMode(fullPath);  // also when neither the mode nor the text changed
}

// Hides the window instead of destroying it, so the boxes can still be read afterwards. Accepted_
// is reset first so that an earlier OK does not count for this showing.
bool TNameForm::ShowModal() {
  Accepted_ = false;
  // The box of the selected mode has the focus.
  RunModal(FullPathMode() ? ebName : ebSpec);
  ShowWindow(Handle_, SW_HIDE);
  return Accepted_;
}

// The marks must be set before the handler runs: with the old mode still marked it would return
// without updating the status and OK.
void TNameForm::SelectMode(bool FullPath) {
  Button_SetCheck(rbName, FullPath ? BST_CHECKED : BST_UNCHECKED);
  Button_SetCheck(rbSpec, FullPath ? BST_UNCHECKED : BST_CHECKED);
  if (FullPath)
    ebNameChange();
  else
    ebSpecChange();
}

void TNameForm::ebSpecChange() {
  const TEntryCheck check = CheckSpec(WindowText(ebSpec));
  // Status and OK are left alone in this pass; they are set by a call whose text needs no
  // cleaning.
  if (check.Changed) {
    PutCleanedText(ebSpec, check.Text);
    return;
  }
  // A box whose mode is not selected is cleaned but does not speak.
  if (FullPathMode()) return;
  SetWindowTextW(lblStat, W(check.Status).c_str());
  EnableWindow(btnOK, check.OkEnabled);
}

void TNameForm::ebNameChange() {
  const TEntryCheck check = CheckFullPath(
      WindowText(ebName), [this](const std::string& Path) { return Platform_.FileExists(Path); });
  if (check.Changed) {
    PutCleanedText(ebName, check.Text);
    return;
  }
  if (!FullPathMode()) return;
  SetWindowTextW(lblStat, W(check.Status).c_str());
  EnableWindow(btnOK, check.OkEnabled);
}

// Leaves the boxes, mode and start folder unchanged when nothing is chosen or the file has no
// drive path.
void TNameForm::btnBrowseClick() {
  const std::string chosen = ChooseFile(Handle_, "Choose file to protect", InitialDir_);
  if (chosen.empty()) return;
  const auto drivePath = Platform_.ToDrivePath(chosen);
  if (!drivePath) {
    Dialogs_.ShowMessage("Tidro",
                         "The file \"" + chosen +
                             "\" is not on any of the local drives, so it cannot be protected "
                             "by its path.",
                         TMsgIcon::Error, 0);
    return;
  }
  // The next browse starts where this one ended.
  const size_t slash = chosen.find_last_of("\\/");
  // "D:\Docs\a.txt" has its last separator at index 7, so the first 8 characters, "D:\Docs\", are
  // kept, including the final separator.
  if (slash != std::string::npos) InitialDir_ = chosen.substr(0, slash + 1);
  Button_SetCheck(rbName, BST_CHECKED);
  Button_SetCheck(rbSpec, BST_UNCHECKED);
  SetWindowTextW(ebName, W(*drivePath).c_str());
  SelectMode(true);
}

// The parameter W hides the text conversion function W() inside this method.
LRESULT TNameForm::WindowMessage(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      switch (LOWORD(W)) {
        case idRbSpec:
          if (HIWORD(W) == BN_CLICKED) SelectMode(false);
          return 0;
        case idRbName:
          if (HIWORD(W) == BN_CLICKED) SelectMode(true);
          return 0;
        case idSpec:
          // Entering a box selects its mode.
          if (HIWORD(W) == EN_SETFOCUS && FullPathMode()) SelectMode(false);
          if (HIWORD(W) == EN_CHANGE) ebSpecChange();
          return 0;
        case idName:
          if (HIWORD(W) == EN_SETFOCUS && !FullPathMode()) SelectMode(true);
          if (HIWORD(W) == EN_CHANGE) ebNameChange();
          return 0;
        case idBrowse:
          if (HIWORD(W) == BN_CLICKED) btnBrowseClick();
          return 0;
        case IDOK:
          // The command can arrive without a click on the button, so its enabled state is checked
          // again before the entry is accepted.
          if (IsWindowEnabled(btnOK)) Accepted_ = Done_ = true;
          return 0;
        case IDCANCEL:
          // Accepted_ keeps the false set by ShowModal, which reports the cancel.
          Done_ = true;
          return 0;
        default:
          return 0;
      }
    case WM_CLOSE:
      // Not passed on to DefWindowProcW, which would destroy the window while its texts and
      // position are still needed.
      Done_ = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Handle_, Message, W, L);
}

}  // namespace tidro::win32

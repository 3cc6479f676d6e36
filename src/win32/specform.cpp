#include "win32/specform.h"

#include <exception>

#include "selection/entrychecks.h"
#include "util/dialogs.h"
#include "win32/formplacement.h"
#include "win32/guitext.h"
#include "win32/keyfilter.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "SpecForm";
constexpr int kWidth = 300, kHeight = 130;

}  // namespace

TSpecForm::TSpecForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const std::string& IniPath)
    : Platform_(Platform), Dialogs_(Dialogs), IniPath_(IniPath) {
  CreateForm(kClassName, WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, W(kCaption),
             WS_POPUP | WS_CAPTION | WS_SYSMENU, kWidth, kHeight, Owner,
             "The file specification dialog cannot be created.");
  SetClientSize(kWidth, kHeight);
  // The box's window text is its accessible name until the user types.
  ebSpec = AddControl(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL,
                      idSpec, 12, 12, 276, 22);
  lblStat = AddControl(0, L"STATIC", L"", SS_CENTER | SS_NOPREFIX, idStat, 12, 42, 276, 18);
  btnOK = AddControl(0, L"BUTTON", L"OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK, 64, 92,
                     80, 25);
  btnCancel = AddControl(0, L"BUTTON", L"Cancel", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, IDCANCEL,
                         156, 92, 80, 25);
  EnableWindow(btnOK, FALSE);
  FilterTypedKeys(ebSpec, SpecKeyFiltered);
  try {
    LoadFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false, 0, 0);
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
}

TSpecForm::~TSpecForm() {
  if (!Handle_) return;
  try {
    SaveFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false);
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
}

std::string TSpecForm::Spec() const {
  return WindowText(ebSpec);
}

void TSpecForm::SetSpec(const std::string& Value) {
  if (WindowText(ebSpec) != Value) {
    SetWindowTextW(ebSpec, W(Value).c_str());  // runs the check
    return;
  }
  // The same text (an empty box for a new entry): the status line stays as it is, empty at
  // first; OK follows the OK rule.
  EnableWindow(btnOK, CheckSpec(Value).OkEnabled);
}

bool TSpecForm::ShowModal() {
  Accepted_ = false;
  RunModal(ebSpec);
  ShowWindow(Handle_, SW_HIDE);
  return Accepted_;
}

void TSpecForm::ebSpecChange() {
  const TEntryCheck check = CheckSpec(WindowText(ebSpec));
  if (check.Changed) {
    PutCleanedText(ebSpec, check.Text);  // runs this check again on the clean text
    return;
  }
  SetWindowTextW(lblStat, W(check.Status).c_str());
  EnableWindow(btnOK, check.OkEnabled);
}

LRESULT TSpecForm::WindowMessage(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      switch (LOWORD(W)) {
        case idSpec:
          if (HIWORD(W) == EN_CHANGE) ebSpecChange();
          return 0;
        case IDOK:
          if (IsWindowEnabled(btnOK)) Accepted_ = Done_ = true;
          return 0;
        case IDCANCEL:
          Done_ = true;
          return 0;
        default:
          return 0;
      }
    case WM_CLOSE:
      Done_ = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Handle_, Message, W, L);
}

}  // namespace tidro::win32

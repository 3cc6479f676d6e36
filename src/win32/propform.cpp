#include "win32/propform.h"

#include <richedit.h>

#include "platform/platform.h"
#include "util/dialogs.h"
#include "win32/formplacement.h"
#include "win32/guitext.h"
#include "win32/richtextsink.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "PropForm";
constexpr int kWidth = 420, kHeight = 360, kMinWidth = 320, kMinHeight = 240;

}  // namespace

TPropForm::TPropForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const TProgramFiles& Files)
    : Platform_(Platform), Dialogs_(Dialogs), Files_(Files) {
  CreateForm(kClassName, WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, W(kCaption),
             WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX), kWidth, kHeight, Owner,
             "The properties window cannot be created.");
  SetMinTrackSize(kMinWidth, kMinHeight);
  btnOK = AddControl(0, L"BUTTON", L"&Done", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
  reProps = AddControl(WS_EX_CLIENTEDGE, TRichTextSink::ClassName(), L"",
                       WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0);
  try {
    LoadFormPlacement(Handle_, Platform_, Files_.IniFileName, kPlacementName, true, Px(kMinWidth),
                      Px(kMinHeight));
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
  Layout();
}

TPropForm::~TPropForm() {
  if (Handle_) {
    try {
      SaveFormPlacement(Handle_, Platform_, Files_.IniFileName, kPlacementName, true);
    } catch (const std::exception& e) {
      Dialogs_.ShowException(e.what());
    }
  }
}

void TPropForm::ShowType(const TJunkFileObj& Type, const std::string& LocalDrivesText) {
  TRichTextSink sink(reProps);
  Describe(Type, sink, LocalDrivesText, Platform_.Locale().DateSeparator);
}

void TPropForm::ShowModal() {
  RunModal(btnOK);
  ShowWindow(Handle_, SW_HIDE);
}

void TPropForm::Layout() {
  if (!reProps) return;
  RECT client;
  GetClientRect(Handle_, &client);
  const int margin = Px(6), top = Px(4) + Px(25) + margin;
  MoveWindow(btnOK, margin, Px(4), Px(75), Px(25), TRUE);
  MoveWindow(reProps, 0, top, client.right, std::max(int(client.bottom) - top, 1), TRUE);
}

LRESULT TPropForm::WindowMessage(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      // Done, Enter and Esc all close the viewer.
      if (LOWORD(W) == IDOK || LOWORD(W) == IDCANCEL) Done_ = true;
      return 0;
    case WM_CLOSE:
      Done_ = true;
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Handle_, Message, W, L);
}

}  // namespace tidro::win32

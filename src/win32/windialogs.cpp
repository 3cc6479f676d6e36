#include "win32/windialogs.h"

#include "win32/guitext.h"

namespace tidro::win32 {

namespace {

// The dialogs whose box is open on this thread: a box's Help callback carries nothing else.
thread_local TWinDialogs* ShowingDialogs = nullptr;

void CALLBACK BoxHelp(LPHELPINFO Info) {
  if (ShowingDialogs && ShowingDialogs->OnHelp && Info)
    ShowingDialogs->OnHelp(int(Info->dwContextId));
}

UINT IconFlag(TMsgIcon Icon) {
  switch (Icon) {
    case TMsgIcon::Information:
      return MB_ICONINFORMATION;
    case TMsgIcon::Question:
      return MB_ICONQUESTION;
    case TMsgIcon::Error:
      return MB_ICONERROR;
    case TMsgIcon::Stop:
      return MB_ICONSTOP;
    case TMsgIcon::None:
      break;
  }
  return 0;
}

}  // namespace

int TWinDialogs::Show(const std::string& Caption, const std::string& Text, UINT Flags,
                      TMsgIcon Icon, int HelpContext) {
  MSGBOXPARAMSW p{};
  p.cbSize = sizeof p;
  HWND owner = Owner;
  // A box shown while another window of the program is active belongs to that window.
  if (HWND active = GetActiveWindow()) owner = active;
  p.hwndOwner = owner;
  p.hInstance = GetModuleHandleW(nullptr);
  const std::wstring text = W(Text), caption = W(Caption);
  p.lpszText = text.c_str();
  p.lpszCaption = caption.c_str();
  p.dwStyle = Flags | IconFlag(Icon) | (HelpContext > 0 ? MB_HELP : 0);
  // The Help button reaches OnHelp (else the owner, as WM_HELP) with this context number.
  p.dwContextHelpId = DWORD(HelpContext);
  if (OnHelp) p.lpfnMsgBoxCallback = BoxHelp;
  TWinDialogs* const outer = ShowingDialogs;
  ShowingDialogs = this;
  const int result = MessageBoxIndirectW(&p);
  ShowingDialogs = outer;
  return result;
}

bool TWinDialogs::AskYesNo(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                           int HelpContext) {
  return Show(Caption, Text, MB_YESNO, Icon, HelpContext) == IDYES;
}

void TWinDialogs::ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                              int HelpContext) {
  Show(Caption, Text, MB_OK, Icon, HelpContext);
}

void TWinDialogs::ShowException(const std::string& Message) {
  Show("Tidro", Message, MB_OK, TMsgIcon::Stop, 0);
}

}  // namespace tidro::win32

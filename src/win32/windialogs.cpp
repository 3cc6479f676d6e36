#include "win32/windialogs.h"

#include "win32/guitext.h"

namespace tidro::win32 {

namespace {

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
  // The Help button reaches the owner as WM_HELP with this context number.
  p.dwContextHelpId = DWORD(HelpContext);
  return MessageBoxIndirectW(&p);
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

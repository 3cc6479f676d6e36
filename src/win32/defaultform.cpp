/*
 * Lets the user pick one of the built-in junk file types from a list, with a description of it
 * beside the list. The constructor restores the placement and list width, fills Types_ and shows
 * the first type. After that, clicks go through lvDefsClick, while resizing and splitter drags go
 * through Layout. A caller runs ShowModal and, when it returns true, fetches a copy with
 * ChosenType while the form still exists. The destructor writes the placement and width back.
 */
#include "win32/defaultform.h"

#include <richedit.h>

#include <algorithm>

#include "junktypes/defaults.h"
#include "junktypes/describe.h"
#include "platform/platform.h"
#include "program/inifile.h"
#include "util/dialogs.h"
#include "win32/formplacement.h"
#include "win32/guitext.h"
#include "win32/richtextsink.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "DefaultForm";
constexpr const char* kSection = "DefaultForm Settings";
constexpr int kWidth = 560, kHeight = 380, kMargin = 8, kSplitter = 5, kTextMinWidth = 220,
              kTextMinHeight = 240;

}  // namespace

TDefaultForm::TDefaultForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs,
                           const TProgramFiles& Files, const std::string& LocalDrivesText,
                           bool RecycleBinUnusable)
    : Platform_(Platform), Dialogs_(Dialogs), Files_(Files), LocalDrivesText_(LocalDrivesText) {
  CreateForm(kClassName, WS_EX_CONTROLPARENT, W(kCaption), WS_OVERLAPPEDWINDOW & ~WS_MINIMIZEBOX,
             kWidth, kHeight, Owner, "The defaults chooser cannot be created.");
  SetMinTrackSize(kTextMinWidth + 120, kTextMinHeight + 80);
  lvDefs = AddControl(
      WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"Default junk file types",
      WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, 100);
  ListView_SetExtendedListViewStyle(lvDefs, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<wchar_t*>(L"Type");
  column.cx = Px(180);
  ListView_InsertColumn(lvDefs, 0, &column);
  reProps = AddControl(WS_EX_CLIENTEDGE, TRichTextSink::ClassName(), L"",
                       WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 101);
  // Starts disabled; lvDefsClick enables it once a row is selected.
  btnOK = AddControl(0, L"BUTTON", L"&OK", WS_TABSTOP | BS_DEFPUSHBUTTON | WS_DISABLED, IDOK);
  btnCancel = AddControl(0, L"BUTTON", L"&Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL);

  // Settings that cannot be read are reported but do not stop the chooser from opening; ListWidth_
  // then keeps its initial 200.
  try {
    LoadFormPlacement(Handle_, Platform_, Files_.IniFileName, kPlacementName, true,
                      Px(kTextMinWidth + 2 * kMargin), Px(kTextMinHeight + 60));
    ListWidth_ = TIniFile(Platform_, Files_.IniFileName).ReadInteger(kSection, "ListWidth", 200);
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
  AddDefaultTypes(Platform_, Types_, RecycleBinUnusable);
  // Rows go in by index and the list has no sorting style, so row i always stands for Types_[i].
  // SelectedRow's result is used as an index on that basis.
  for (size_t i = 0; i < Types_.size(); ++i) {
    const std::wstring name = W(Types_[i]->Name);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = int(i);
    item.pszText = const_cast<wchar_t*>(name.c_str());
    ListView_InsertItem(lvDefs, &item);
  }
  Layout();
  if (!Types_.empty()) {
    // Selecting a row from code sends no NM_CLICK, so the handler is called directly to enable OK
    // and fill in the description.
    ListView_SetItemState(lvDefs, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    lvDefsClick();
  }
}

TDefaultForm::~TDefaultForm() {
  if (Handle_) {
    // An exception leaving a destructor would end the program, so a failed save is only shown.
    try {
      SaveFormPlacement(Handle_, Platform_, Files_.IniFileName, kPlacementName, true);
      TIniFile(Platform_, Files_.IniFileName).WriteInteger(kSection, "ListWidth", ListWidth_);
    } catch (const std::exception& e) {
      Dialogs_.ShowException(e.what());
    }
  }
}

bool TDefaultForm::ShowModal() {
  Accepted_ = false;
  RunModal(lvDefs);
  // Hidden rather than destroyed, because ChosenType still reads the selection from the list
  // control.
  ShowWindow(Handle_, SW_HIDE);
  return Accepted_;
}

std::unique_ptr<TJunkFileObj> TDefaultForm::ChosenType() const {
  const int row = SelectedRow();
  if (row < 0 || row >= int(Types_.size())) return nullptr;
  // The caller owns the copy and may change it; Types_ keeps its own object.
  return TJunkFileObj::CreateCopy(*Types_[size_t(row)]);
}

int TDefaultForm::SelectedRow() const {
  return ListView_GetNextItem(lvDefs, -1, LVNI_SELECTED);
}

void TDefaultForm::lvDefsClick() {
  const int row = SelectedRow();
  // Without a selection OK is disabled, and the description stays as it was.
  EnableWindow(btnOK, row >= 0);
  if (row < 0 || row >= int(Types_.size())) return;
  TRichTextSink sink(reProps);
  Describe(*Types_[size_t(row)], sink, LocalDrivesText_, Platform_.Locale().DateSeparator);
}

void TDefaultForm::Layout() {
  // WM_SIZE can arrive while the window is still being created. btnCancel is the last control
  // made, so once it is set the others have been created too.
  if (!btnCancel) return;
  RECT client;
  GetClientRect(Handle_, &client);
  const int margin = Px(kMargin), buttonsTop = client.bottom - margin - Px(25);
  const int top = margin, bottom = buttonsTop - margin;
  // The description keeps its minimum width; the list gets the rest up to its setting.
  const int most = std::max(int(client.right) - 2 * margin - Px(kSplitter) - Px(kTextMinWidth), 20);
  // Only the width in use is limited. ListWidth_ keeps the wish, so the list grows back when the
  // window is widened.
  const int listWidth = std::clamp(ListWidth_, 20, most);
  MoveWindow(lvDefs, margin, top, listWidth, std::max(bottom - top, 1), TRUE);
  const int textLeft = margin + listWidth + Px(kSplitter);
  MoveWindow(reProps, textLeft, top, std::max(int(client.right) - margin - textLeft, 1),
             std::max(bottom - top, 1), TRUE);
  MoveWindow(btnCancel, client.right - margin - Px(75), buttonsTop, Px(75), Px(25), TRUE);
  MoveWindow(btnOK, client.right - margin - 2 * Px(75) - Px(6), buttonsTop, Px(75), Px(25), TRUE);
  ListView_SetColumnWidth(lvDefs, 0, LVSCW_AUTOSIZE_USEHEADER);
}

bool TDefaultForm::OnSplitter(int X) const {
  RECT list;
  GetWindowRect(lvDefs, &list);
  MapWindowPoints(nullptr, Handle_, reinterpret_cast<POINT*>(&list), 2);
  // The splitter has no window of its own; it is the gap between the two controls. A list from 8
  // to 208 gives x = 208 to 212 at 96 dots per inch.
  return X >= list.right && X < list.right + Px(kSplitter);
}

LRESULT TDefaultForm::WindowMessage(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      // The command can also come from the keyboard, so the button's state is checked before
      // accepting.
      if (LOWORD(W) == IDOK && IsWindowEnabled(btnOK)) {
        Accepted_ = true;
        Done_ = true;
      }
      if (LOWORD(W) == IDCANCEL) Done_ = true;
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(L);
      // The description and OK follow mouse clicks only.
      if (header->hwndFrom == lvDefs && header->code == NM_CLICK) lvDefsClick();
      return 0;
    }
    case WM_CLOSE:
      Done_ = true;
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_SETCURSOR: {
      POINT at;
      GetCursorPos(&at);
      ScreenToClient(Handle_, &at);
      if (reinterpret_cast<HWND>(W) == Handle_ && (Dragging_ || OnSplitter(at.x))) {
        SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
        return TRUE;
      }
      break;
    }
    case WM_LBUTTONDOWN:
      if (OnSplitter(short(LOWORD(L)))) {
        Dragging_ = true;
        // With the capture, moves and the button release still arrive when the pointer leaves the
        // window or crosses a control.
        SetCapture(Handle_);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (Dragging_) {
        // The cast to short keeps the sign, as captured positions can lie left of the window: x =
        // -10 gives 20, not a huge width.
        ListWidth_ = std::max(int(short(LOWORD(L))) - Px(kMargin), 20);
        Layout();
      }
      return 0;
    case WM_LBUTTONUP:
      if (Dragging_) {
        Dragging_ = false;
        ReleaseCapture();
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Handle_, Message, W, L);
}

}  // namespace tidro::win32

#include "win32/restrictioneditor.h"

#include <commctrl.h>
#include <windowsx.h>

#include "junktypes/junkwords.h"
#include "util/datetime.h"
#include "win32/comparecombo.h"
#include "win32/guitext.h"
#include "win32/keyfilter.h"

namespace tidro::win32 {

namespace {

struct TControlText {
  int Id;
  const char* Hint;
};

constexpr TControlText kHints[] = {
    {TRestrictionEditor::idRstDate,
     "If checked, only process files matching the date/age restrictions below"},
    {TRestrictionEditor::idDate, "Restrict deletion by absolute date (e.g. 1/1/1999) "},
    {TRestrictionEditor::idAge, "Restrict deleation by relative date (e.g. 1 year old)"},
    {TRestrictionEditor::idDateType, "Choose comparison method for date/age restriction"},
    {TRestrictionEditor::idDateDat1, "Choose a date. Click down-arrow for calendar."},
    {TRestrictionEditor::idDateDat2, "Choose second date. Click down-arrow for calendar."},
    {TRestrictionEditor::idAgeDat1, "Choose a relative date"},
    {TRestrictionEditor::idAgeDat2, "Choose second relative date"},
    {TRestrictionEditor::idRstSize,
     "If checked, only process files matching the size restrictions below"},
    {TRestrictionEditor::idSizeType, "Choose comparison method for size restriction"},
    {TRestrictionEditor::idSizeDat1, "Enter file size"},
    {TRestrictionEditor::idSizeDat2, "Enter second file size"},
    {TRestrictionEditor::idSizeUnits, "Select units for file size"},
};

TDateTime PickerDate(HWND Picker) {
  SYSTEMTIME t{};
  if (DateTime_GetSystemtime(Picker, &t) != GDT_VALID) return 0;
  return EncodeDate(t.wYear, t.wMonth, t.wDay);
}

// Sets the day and keeps the picker's own time of day.
void SetPickerDate(HWND Picker, TDateTime Value) {
  int y = 0, m = 0, d = 0;
  DecodeDate(Value, y, m, d);
  SYSTEMTIME t{};
  DateTime_GetSystemtime(Picker, &t);
  t.wYear = WORD(y);
  t.wMonth = WORD(m);
  t.wDay = WORD(d);
  t.wDayOfWeek = 0;
  DateTime_SetSystemtime(Picker, GDT_VALID, &t);
}

int Selected(HWND List) {
  return int(SendMessageW(List, CB_GETCURSEL, 0, 0));
}

void Select(HWND List, int Index) {
  SendMessageW(List, CB_SETCURSEL, WPARAM(Index), 0);
}

bool Checked(HWND Button) {
  return Button_GetCheck(Button) == BST_CHECKED;
}

}  // namespace

TRestrictionEditor::TRestrictionEditor(HWND Parent, HFONT Font, const std::function<int(int)>& Px)
    : Parent_(Parent), Px_(Px) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  CompareFont_ =
      CreateFontW(-MulDiv(8, int(GetDpiForWindow(Parent)), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                  FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
  const auto child = [&](DWORD ExStyle, const wchar_t* Class, const char* Text, DWORD Style, int Id,
                         int Height) {
    HWND c =
        CreateWindowExW(ExStyle, Class, W(Text).c_str(), WS_CHILD | Style, 0, 0, 10, Px_(Height),
                        Parent_, reinterpret_cast<HMENU>(INT_PTR(Id)), instance, nullptr);
    SendMessageW(c, WM_SETFONT, WPARAM(Font), FALSE);
    Controls_.push_back(c);
    return c;
  };
  const DWORD list = WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST;
  const DWORD compare = list | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
  ckRstDate = child(0, L"BUTTON", "Process matching files only if",
                    WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, idRstDate, 20);
  rbDate = child(0, L"BUTTON", "date", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, idDate, 20);
  rbAge = child(0, L"BUTTON", "age", BS_AUTORADIOBUTTON, idAge, 20);
  lblIs = child(0, L"STATIC", "is", WS_GROUP | SS_NOPREFIX, idIs, 20);
  cbDateType = child(0, WC_COMBOBOXW, "", compare, idDateType, 160);
  // The pickers' window texts are their accessible names.
  dpDateDat1 = child(0, DATETIMEPICK_CLASSW, "Date", WS_TABSTOP | WS_GROUP | DTS_SHORTDATEFORMAT,
                     idDateDat1, 22);
  cbAgeDat1 = child(0, WC_COMBOBOXW, "Age", list, idAgeDat1, 200);
  lblDateAnd = child(0, L"STATIC", "and", WS_GROUP | SS_NOPREFIX | SS_CENTER, idDateAnd, 20);
  dpDateDat2 = child(0, DATETIMEPICK_CLASSW, "Second date",
                     WS_TABSTOP | WS_GROUP | DTS_SHORTDATEFORMAT, idDateDat2, 22);
  cbAgeDat2 = child(0, WC_COMBOBOXW, "Second age", list, idAgeDat2, 200);
  ckRstSize = child(0, L"BUTTON", "Process matching files only if size is",
                    WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, idRstSize, 20);
  cbSizeType = child(0, WC_COMBOBOXW, "", compare, idSizeType, 160);
  ebSizeDat1 =
      child(WS_EX_CLIENTEDGE, L"EDIT", "", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, idSizeDat1, 22);
  lblSizeAnd = child(0, L"STATIC", "and", WS_GROUP | SS_NOPREFIX | SS_CENTER, idSizeAnd, 20);
  ebSizeDat2 =
      child(WS_EX_CLIENTEDGE, L"EDIT", "", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, idSizeDat2, 22);
  cbSizeUnits = child(0, WC_COMBOBOXW, "Size units", list, idSizeUnits, 120);
  for (HWND c : {cbDateType, cbSizeType})
    SendMessageW(c, WM_SETFONT, WPARAM(CompareFont_), FALSE);
  for (HWND picker : {dpDateDat1, dpDateDat2})
    DateTime_SetFormat(picker, L"MM'/'dd'/'yyyy");
  for (HWND ages : {cbAgeDat1, cbAgeDat2})
    for (const char* word : AgeWords)
      SendMessageW(ages, CB_ADDSTRING, 0, LPARAM(W(word).c_str()));
  for (const char* word : SizeUnitWords)
    SendMessageW(cbSizeUnits, CB_ADDSTRING, 0, LPARAM(W(word).c_str()));
  FillCompareList(cbSizeType, SizeCompareWords);
  FilterTypedKeys(ebSizeDat1, SizeKeyFiltered);
  FilterTypedKeys(ebSizeDat2, SizeKeyFiltered);
  // Starting state: both blocks off, every other control disabled, the date words.
  for (HWND c : Controls_)
    if (c != ckRstDate && c != ckRstSize && c != lblIs) EnableWindow(c, FALSE);
  Button_SetCheck(rbDate, BST_CHECKED);
  FillCompareList(cbDateType, DateCompareWords);
}

TRestrictionEditor::~TRestrictionEditor() {
  if (CompareFont_) DeleteObject(CompareFont_);
}

const char* TRestrictionEditor::HintOf(int Id) {
  for (const TControlText& t : kHints)
    if (t.Id == Id) return t.Hint;
  return "";
}

void TRestrictionEditor::Layout(int X, int Y) {
  const auto at = [&](HWND C, int Left, int Top, int Width, int Height) {
    MoveWindow(C, X + Px_(Left), Y + Px_(Top), Px_(Width), Px_(Height), TRUE);
  };
  at(ckRstDate, 0, 0, 212, 20);
  at(rbDate, 214, 0, 50, 20);
  at(rbAge, 266, 0, 44, 20);
  at(lblIs, 312, 3, 20, 18);
  at(cbDateType, 20, 22, 116, 160);
  at(dpDateDat1, 142, 22, 104, 22);
  at(cbAgeDat1, 142, 22, 104, 200);
  at(lblDateAnd, 248, 25, 30, 18);
  at(dpDateDat2, 280, 22, 104, 22);
  at(cbAgeDat2, 280, 22, 104, 200);
  at(ckRstSize, 0, 50, 290, 20);
  at(cbSizeType, 20, 72, 116, 160);
  at(ebSizeDat1, 142, 72, 80, 22);
  at(lblSizeAnd, 224, 75, 30, 18);
  at(ebSizeDat2, 256, 72, 80, 22);
  at(cbSizeUnits, 342, 72, 64, 120);
}

bool TRestrictionEditor::InFront(HWND Control) const {
  if (Control == dpDateDat1 || Control == dpDateDat2) return Dates_;
  if (Control == cbAgeDat1 || Control == cbAgeDat2) return !Dates_;
  return true;
}

void TRestrictionEditor::SetPickerDays(TDateTime Day) {
  for (HWND picker : {dpDateDat1, dpDateDat2})
    SetPickerDate(picker, Day);
}

void TRestrictionEditor::FillCompareList(HWND List, const char* const* Words) {
  SendMessageW(List, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < kCompareKindCount; ++i)
    SendMessageW(List, CB_ADDSTRING, 0, LPARAM(W(Words[i]).c_str()));
}

void TRestrictionEditor::ShowPlaces() {
  // Only the places' controls change; the wizard shows or hides the whole panel.
  if (!IsWindowVisible(ckRstDate)) return;
  for (HWND c : {dpDateDat1, dpDateDat2, cbAgeDat1, cbAgeDat2})
    ShowWindow(c, InFront(c) ? SW_SHOWNA : SW_HIDE);
}

void TRestrictionEditor::LoadPanel(const TRestrictionPanel& P) {
  if (P.DateBoxChecked) {
    Button_SetCheck(ckRstDate, BST_CHECKED);
    ckRstDateClick();
    Button_SetCheck(rbDate, P.DateChecked ? BST_CHECKED : BST_UNCHECKED);
    Button_SetCheck(rbAge, P.AgeChecked ? BST_CHECKED : BST_UNCHECKED);
    rbDateClick(P.DateChecked ? 0 : 1);
    Select(cbDateType, P.DateType);
    cbDateTypeChange();
  }
  SetPickerDate(dpDateDat1, P.Date1);
  SetPickerDate(dpDateDat2, P.Date2);
  Select(cbAgeDat1, P.Age1);
  Select(cbAgeDat2, P.Age2);
  if (P.SizeBoxChecked) {
    Button_SetCheck(ckRstSize, BST_CHECKED);
    ckRstSizeClick();
    Select(cbSizeType, P.SizeType);
    cbSizeTypeChange();
  }
  SetWindowTextW(ebSizeDat1, W(P.Size1).c_str());
  SetWindowTextW(ebSizeDat2, W(P.Size2).c_str());
  Select(cbSizeUnits, P.SizeUnits);
}

TRestrictionPanel TRestrictionEditor::PanelState() const {
  TRestrictionPanel p;
  p.DateBoxChecked = Checked(ckRstDate);
  p.DateChecked = Checked(rbDate);
  p.AgeChecked = Checked(rbAge);
  p.DateType = Selected(cbDateType);
  p.Date1 = PickerDate(dpDateDat1);
  p.Date2 = PickerDate(dpDateDat2);
  p.Age1 = Selected(cbAgeDat1);
  p.Age2 = Selected(cbAgeDat2);
  p.SizeBoxChecked = Checked(ckRstSize);
  p.SizeType = Selected(cbSizeType);
  p.Size1 = WindowText(ebSizeDat1);
  p.Size2 = WindowText(ebSizeDat2);
  p.SizeUnits = Selected(cbSizeUnits);
  return p;
}

void TRestrictionEditor::Changed() {
  if (OnChanged) OnChanged();
}

// ---- Handlers -----------------------------------------------------------------------------

void TRestrictionEditor::ckRstDateClick() {
  const bool on = Checked(ckRstDate);
  for (HWND c : {rbDate, rbAge, cbDateType, cbAgeDat1, dpDateDat1})
    EnableWindow(c, on);
  const bool second = on && NeedsSecondValue(Selected(cbDateType));
  for (HWND c : {cbAgeDat2, dpDateDat2, lblDateAnd})
    EnableWindow(c, second);
  Changed();
}

void TRestrictionEditor::rbDateClick(int Value) {
  // Replacing the words clears the choice without a comparison change: the second values
  // keep their enabled state until the next one.
  FillCompareList(cbDateType, Value == 0 ? DateCompareWords : AgeCompareWords);
  Dates_ = Value == 0;
  ShowPlaces();
  Changed();
}

void TRestrictionEditor::cbDateTypeChange() {
  const bool second = NeedsSecondValue(Selected(cbDateType));
  EnableWindow(dpDateDat2, second);
  EnableWindow(cbAgeDat2, second);
  EnableWindow(lblDateAnd, second);
  if (!second) Select(cbAgeDat2, -1);
  Changed();
}

void TRestrictionEditor::ckRstSizeClick() {
  const bool on = Checked(ckRstSize);
  for (HWND c : {cbSizeType, ebSizeDat1, cbSizeUnits})
    EnableWindow(c, on);
  const bool second = on && NeedsSecondValue(Selected(cbSizeType));
  EnableWindow(ebSizeDat2, second);
  EnableWindow(lblSizeAnd, second);
  Changed();
}

void TRestrictionEditor::cbSizeTypeChange() {
  const bool second = NeedsSecondValue(Selected(cbSizeType));
  EnableWindow(ebSizeDat2, second);
  if (!second && GetWindowTextLengthW(ebSizeDat2) > 0) SetWindowTextW(ebSizeDat2, L"");
  EnableWindow(lblSizeAnd, second);
  Changed();
}

void TRestrictionEditor::ebSizeChange(HWND Box) {
  const std::string text = WindowText(Box);
  const std::string digits = FilterSizeText(text);
  if (digits != text) {
    PutCleanedText(Box, digits);  // comes back here with the clean text
    return;
  }
  Changed();
}

// ---- Messages -----------------------------------------------------------------------------

bool TRestrictionEditor::Command(int Id, int Code) {
  switch (Id) {
    case idRstDate:
      if (Code == BN_CLICKED) ckRstDateClick();
      return true;
    case idDate:
    case idAge:
      if (Code == BN_CLICKED) {
        const bool dates = Id == idDate;
        // Only a click that changes the choice replaces the words.
        if (dates != Dates_) {
          Button_SetCheck(rbDate, dates ? BST_CHECKED : BST_UNCHECKED);
          Button_SetCheck(rbAge, dates ? BST_UNCHECKED : BST_CHECKED);
          rbDateClick(dates ? 0 : 1);
        }
      }
      return true;
    case idDateType:
      if (Code == CBN_SELCHANGE) cbDateTypeChange();
      return true;
    case idAgeDat1:
    case idAgeDat2:
    case idSizeUnits:
      if (Code == CBN_SELCHANGE) Changed();
      return true;
    case idRstSize:
      if (Code == BN_CLICKED) ckRstSizeClick();
      return true;
    case idSizeType:
      if (Code == CBN_SELCHANGE) cbSizeTypeChange();
      return true;
    case idSizeDat1:
    case idSizeDat2:
      if (Code == EN_CHANGE) ebSizeChange(Id == idSizeDat1 ? ebSizeDat1 : ebSizeDat2);
      return true;
    default:
      return false;
  }
}

bool TRestrictionEditor::Notify(const NMHDR& Header) {
  if (Header.hwndFrom != dpDateDat1 && Header.hwndFrom != dpDateDat2) return false;
  if (Header.code == DTN_DATETIMECHANGE) Changed();
  return true;
}

bool TRestrictionEditor::DrawItem(const DRAWITEMSTRUCT& Item) {
  if (Item.hwndItem != cbDateType && Item.hwndItem != cbSizeType) return false;
  const int index = int(Item.itemID);
  if (index < 0) {
    FillRect(Item.hDC, &Item.rcItem, GetSysColorBrush(COLOR_WINDOW));
    return true;
  }
  wchar_t word[64] = {};
  if (SendMessageW(Item.hwndItem, CB_GETLBTEXTLEN, WPARAM(index), 0) < LRESULT(std::size(word)))
    SendMessageW(Item.hwndItem, CB_GETLBTEXT, WPARAM(index), LPARAM(word));
  cbDateTypeDrawItem(Item.hDC, Item.rcItem, index, U(word), (Item.itemState & ODS_SELECTED) != 0,
                     IsWindowEnabled(Item.hwndItem) != FALSE);
  return true;
}

}  // namespace tidro::win32

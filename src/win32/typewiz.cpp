/*
 * Runs a modal wizard that edits one junk file type over six pages: name, folders, specifications
 * to process, specifications to protect, summary and counts. The choices live in the controls:
 * LoadJunkType fills them, and GetJunkType reads them back into Held_. The Summary page describes
 * Held_, and the Counts page gives the same object to a worker that counts the matching files and
 * reports through callbacks. SetPage drives the page changes, and Execute runs the button
 * commands. A count must have ended before the window, Held_ or the list file goes, which
 * StopAndWaitForCount sees to.
 */
#include "win32/typewiz.h"

#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <exception>

#include "junktypes/describe.h"
#include "junktypes/drives.h"
#include "junktypes/typechoices.h"
#include "platform/platform.h"
#include "runs/junkdelthread.h"
#include "util/datetime.h"
#include "util/stopevent.h"
#include "util/textutil.h"
#include "win32/comparecombo.h"
#include "win32/formplacement.h"
#include "win32/foundform.h"
#include "win32/guitext.h"
#include "win32/helpopener.h"
#include "win32/nameform.h"
#include "win32/newpickform.h"
#include "win32/restrictioneditor.h"
#include "win32/richtextsink.h"
#include "win32/specform.h"
#include "win32/wizimages.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "TypeWiz";
constexpr int kWidth = 520, kHeight = 420, kMinWidth = 445, kMinHeight = 330;
// Layout passes these through Px, so they are sizes before scaling to the screen's resolution.
constexpr int kMargin = 8, kButtonWidth = 80, kButtonHeight = 25, kBarHeight = 38;
constexpr int kSelectionWidth = 140;
constexpr int kNoPage = -1;  // the button bar

struct TControlText {
  int Id;
  const char* Hint;
};

// HintOf searches this by control id. The restriction panel's controls are not listed, because the
// panel has hints of its own.
constexpr TControlText kHints[] = {
    {TTypeWiz::idName, "Enter a descriptive name"},
    {TTypeWiz::idEnabled,
     "Only enabled types will be cleaned up - this corresponds to check box in main form"},
    {TTypeWiz::idRecycle, "Send removed files to Recycle Bin. Can restore by opening Recycle Bin"},
    {TTypeWiz::idBackup,
     "Move removed files to the holding folder Tidro$$$.$$$ at the root of their drive. "
     "Restore: move them back."},
    {TTypeWiz::idDelete, "Delete files permanently. Speed: Fast. Restore: none."},
    {TTypeWiz::idDirs, "To change the selected folders, click Change below"},
    {TTypeWiz::idDirChange, "Choose which folders to search using a checkable folder tree"},
    {TTypeWiz::idDirClear, "Clear the folder list:search all local fixed disks"},
    {TTypeWiz::idDelAdd, "Add a file specification to be processed"},
    {TTypeWiz::idDelEdit, "Edit the selected file specification"},
    {TTypeWiz::idDelRem, "Remove the selected file specification"},
    {TTypeWiz::idDelClear, "Clear the list of file specifications"},
    {TTypeWiz::idProAdd, "Add a new file specification to be protected"},
    {TTypeWiz::idProEdit, "Edit the selected file specification"},
    {TTypeWiz::idProRem, "Remove the selected file specification"},
    {TTypeWiz::idProClear, "Clear the list of file specifications to be protected"},
    {TTypeWiz::idStop, "Stop counting the files matching this junk file type"},
    {TTypeWiz::idView, "Display list of found files"},
    {TTypeWiz::idHelp, "Activate the Help system"},
    {TTypeWiz::idBack, "Go back to the previous step"},
    {TTypeWiz::idNext, "Proceed to the next step"},
    {IDOK, "Quit the wizard and accept this file type"},
    {IDCANCEL, "Quit without adding or editing this junk file type"},
};

std::string ListText(HWND List, int Index) {
  // The length leaves out the terminator, which LB_GETTEXT writes all the same: hence one
  // character more in the buffer and the resize afterwards. An index outside the list gives LB_ERR
  // and so an empty string.
  const LRESULT length = SendMessageW(List, LB_GETTEXTLEN, WPARAM(Index), 0);
  if (length == LB_ERR) return "";
  std::wstring text(size_t(length) + 1, L'\0');
  SendMessageW(List, LB_GETTEXT, WPARAM(Index), LPARAM(text.data()));
  text.resize(size_t(length));
  return U(text);
}

int ListCount(HWND List) {
  return int(SendMessageW(List, LB_GETCOUNT, 0, 0));
}

int ListSelection(HWND List) {
  // Gives LB_ERR, which is -1, when no row is selected; callers test the sign.
  return int(SendMessageW(List, LB_GETCURSEL, 0, 0));
}

void SetLabel(HWND Label, const std::string& Text) {
  SetWindowTextW(Label, W(Text).c_str());
}

}  // namespace

// ---- Creation ---------------------------------------------------------------------------

TTypeWiz::TTypeWiz(HWND Owner, const TWinContext& Context, TSearchEnv& Env)
    : Context_(Context), Env_(Env) {
  CreateForm(kClassName, WS_EX_CONTROLPARENT, W(kCaption),
             WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX), kWidth, kHeight, Owner,
             "The junk file type wizard cannot be created.");
  SetMinTrackSize(kMinWidth, kMinHeight);
  // A negative height asks for the size of the characters without the internal leading. Ten points
  // are 13 pixels at 96 dots per inch (10 * 96 / 72, rounded) and 20 at 144.
  BoldFont_ = CreateFontW(-MulDiv(10, int(Dpi_), 72), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
  // Needs BoldFont_, which it sends to three labels of the Counts page.
  CreateControls();

  // 1. No held type; page 0. 2. The date words in the comparison list (the panel starts so).
  // 3. Placement, size included.
  try {
    // A placement that cannot be read is reported and the wizard goes on with the size it was
    // created with.
    LoadFormPlacement(Handle_, Context_.Platform, Context_.Files.IniFileName, kPlacementName, true,
                      Px(kMinWidth), Px(kMinHeight));
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
  }
  // 4. The all-drives row text.
  LocalDrivesText_ = LocalDrivesRowText(Env_.Drives.ListFixedDrives(":", ","));
  // 5. Both date pickers on today's date.
  const TCivilTime now = Context_.Platform.Now();
  // Set here so that a type without date limits still shows a sensible day in the pickers.
  Panel_->SetPickerDays(EncodeDate(now.Year, now.Month, now.Day));
  // 6. The count list file beside the program.
  CountListFileName_ = Context_.Files.CountListFileName;
  Layout();
  ShowPageControls();
  UpdateListActions();
}

HWND TTypeWiz::Child(int Page, DWORD ExStyle, const wchar_t* Class, const char* Text, DWORD Style,
                     int Id) {
  HWND c = AddControl(ExStyle, Class, W(Text), Style, Id);
  // Each page shows its own controls when it comes to the front; the window is not on the
  // screen yet, so nothing flashes.
  if (Page != kNoPage) ShowWindow(c, SW_HIDE);
  (Page == kNoPage ? BarControls_ : PageControls_[Page]).push_back(c);
  return c;
}

void TTypeWiz::CreateControls() {
  // WS_GROUP on each button makes it a group of its own, so the arrow keys do not wander from
  // button to button.
  const DWORD button = WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON;
  const DWORD label = WS_GROUP | SS_NOPREFIX;
  // Name page
  Child(wpName, 0, L"STATIC", "Name for this junk file type:", label, idNameLabel);
  // The box's accessible name is the label before it.
  ebName =
      Child(wpName, WS_EX_CLIENTEDGE, L"EDIT", "", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, idName);
  // Limits what the user can type; a longer name that LoadJunkType sets with SetWindowTextW is not
  // cut.
  SendMessageW(ebName, EM_LIMITTEXT, kWizNameMaxLength, 0);
  cbEnabled =
      Child(wpName, 0, L"BUTTON", "&Enable", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, idEnabled);
  gbMethod = Child(wpName, 0, L"BUTTON", "Clean-up method", WS_GROUP | BS_GROUPBOX, idMethod);
  // Starts the radio group. The next two buttons carry no WS_GROUP and so belong to it, which is
  // what lets the automatic radio buttons clear one another.
  rbRecycle = Child(wpName, 0, L"BUTTON", "Send to Recycle Bin",
                    WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, idRecycle);
  rbBackup = Child(wpName, 0, L"BUTTON", "Move to holding folder", BS_AUTORADIOBUTTON, idBackup);
  rbDelete = Child(wpName, 0, L"BUTTON", "Delete permanently", BS_AUTORADIOBUTTON, idDelete);
  Button_SetCheck(rbRecycle, BST_CHECKED);

  // Directories page
  Child(wpDirectories, 0, L"STATIC", "Choose folders to search", label, idDirsLabel);
  lvDirs = Child(
      wpDirectories, WS_EX_CLIENTEDGE, WC_LISTVIEWW, "Folders to search",
      WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
      idDirs);
  ListView_SetExtendedListViewStyle(lvDirs, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  Images_ = std::make_unique<TWizImages>(Px(16));
  ListView_SetImageList(lvDirs, Images_->Images(), LVSIL_SMALL);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  // A provisional width: Layout sets both columns once the list has its real size. The second
  // column reuses the structure and replaces just the width and the text.
  column.cx = Px(200);
  column.pszText = const_cast<wchar_t*>(L"Folder");
  ListView_InsertColumn(lvDirs, 0, &column);
  column.cx = Px(kSelectionWidth);
  column.pszText = const_cast<wchar_t*>(L"Selection");
  ListView_InsertColumn(lvDirs, 1, &column);
  btnDirChange = Child(wpDirectories, 0, L"BUTTON", "Chan&ge", button, idDirChange);
  btnDirClear = Child(wpDirectories, 0, L"BUTTON", "&Clear", button, idDirClear);

  // Deletes page
  Child(wpDeletes, 0, L"STATIC", " Search and process these file specifications", label,
        idDelsLabel);
  btnDelAdd = Child(wpDeletes, 0, L"BUTTON", "&Add", button, idDelAdd);
  btnDelEdit = Child(wpDeletes, 0, L"BUTTON", "&Edit", button, idDelEdit);
  btnDelRem = Child(wpDeletes, 0, L"BUTTON", "&Remove", button, idDelRem);
  btnDelClear = Child(wpDeletes, 0, L"BUTTON", "&Clear", button, idDelClear);
  lbDels = Child(wpDeletes, WS_EX_CLIENTEDGE, L"LISTBOX", "File specifications to process",
                 WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, idDels);
  Panel_ = std::make_unique<TRestrictionEditor>(Handle_, Font_, [this](int P) { return Px(P); });
  // Edits in the panel can make the restrictions complete or incomplete, which decides whether
  // Next and Finish are enabled.
  Panel_->OnChanged = [this] { RestrictionChanged(); };
  for (HWND c : Panel_->Controls())
    PageControls_[wpDeletes].push_back(c);

  // Protects page
  Child(wpProtects, 0, L"STATIC", " Protect files matching these file specifications from deletion",
        label, idProtsLabel);
  btnProAdd = Child(wpProtects, 0, L"BUTTON", "&Add", button, idProAdd);
  btnProEdit = Child(wpProtects, 0, L"BUTTON", "&Edit", button, idProEdit);
  btnProRem = Child(wpProtects, 0, L"BUTTON", "&Remove", button, idProRem);
  btnProClear = Child(wpProtects, 0, L"BUTTON", "&Clear", button, idProClear);
  lbProts = Child(wpProtects, WS_EX_CLIENTEDGE, L"LISTBOX", "File specifications to protect",
                  WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, idProts);

  // Summary page
  reProps = Child(wpSummary, WS_EX_CLIENTEDGE, TRichTextSink::ClassName(), "",
                  WS_TABSTOP | WS_GROUP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                  idProps);

  // Counts page: "&" shows as typed.
  const struct {
    HWND* Label;
    int Id;
    bool Bold;
  } counts[] = {
      {&lblTypCount, idTypCount, true},  {&lblTypDirs, idTypDirs, false},
      {&lblTypDels, idTypDels, false},   {&lblTypRes, idTypRes, false},
      {&lblTypProts, idTypProts, false}, {&lblTypActual, idTypActual, true},
      {&lblTypSize, idTypSize, true},
  };
  // Fills the label members through their addresses. The texts stay empty until StartCount and
  // CountDone set them.
  for (const auto& c : counts) {
    *c.Label = Child(wpCounts, 0, L"STATIC", "", label, c.Id);
    // The total, the number of files left to process and their size stand out in bold.
    if (c.Bold) SendMessageW(*c.Label, WM_SETFONT, WPARAM(BoldFont_), FALSE);
  }
  btnStop = Child(wpCounts, 0, L"BUTTON", "&Stop", button, idStop);
  btnView = Child(wpCounts, 0, L"BUTTON", "&View file list", button, idView);
  EnableWindow(btnView, FALSE);

  // Button bar and status bar
  btnHelp = Child(kNoPage, 0, L"BUTTON", "&Help", button, idHelp);
  btnBack = Child(kNoPage, 0, L"BUTTON", "< &Back", button, idBack);
  btnNext =
      Child(kNoPage, 0, L"BUTTON", "Next >", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, idNext);
  btnFinish = Child(kNoPage, 0, L"BUTTON", "&Finish", button, IDOK);
  btnCancel = Child(kNoPage, 0, L"BUTTON", "&Cancel", button, IDCANCEL);
  EnableWindow(btnFinish, FALSE);
  StatusBar1 = AddControl(0, STATUSCLASSNAMEW, L"", SBARS_SIZEGRIP, idStatusBar);
  // In simple mode the bar shows one text across its width; SetHint writes to that part through
  // SB_SIMPLEID.
  SendMessageW(StatusBar1, SB_SIMPLE, TRUE, 0);
}

void TTypeWiz::Layout() {
  // A size message can arrive while the window is being created. The status bar is the last
  // control made, so its handle tells that the others exist.
  if (!StatusBar1) return;
  // Makes the status bar move to the new bottom edge and set its own height, which the next lines
  // measure. It has to come first.
  SendMessageW(StatusBar1, WM_SIZE, 0, 0);
  RECT status{};
  GetWindowRect(StatusBar1, &status);
  RECT client;
  GetClientRect(Handle_, &client);
  const int m = Px(kMargin), bw = Px(kButtonWidth), bh = Px(kButtonHeight);
  const int w = client.right;
  const int barTop = client.bottom - (status.bottom - status.top) - Px(kBarHeight);
  const int pageBottom = barTop;  // the pages fill the window above the button bar
  // Sizes are kept at 1 or more, because the subtractions below can go negative in a small window.
  const auto at = [](HWND C, int X, int Y, int Width, int Height) {
    MoveWindow(C, X, Y, std::max(Width, 1), std::max(Height, 1), TRUE);
  };
  // Button bar: Help at the left; Back, Next, a gap, Finish and Cancel at the right.
  const int by = barTop + (Px(kBarHeight) - bh) / 2;
  // Counted from the right edge. Unscaled, with a width of 520, Cancel starts at 432, Finish at
  // 346, Next at 254 and Back at 174: Back and Next touch, then comes a gap of 12, and one of 6
  // before Cancel.
  at(btnHelp, m, by, bw, bh);
  at(btnCancel, w - m - bw, by, bw, bh);
  at(btnFinish, w - m - 2 * bw - Px(6), by, bw, bh);
  at(btnNext, w - m - 3 * bw - Px(18), by, bw, bh);
  at(btnBack, w - m - 4 * bw - Px(18), by, bw, bh);

  // Name page
  at(GetDlgItem(Handle_, idNameLabel), m + Px(4), m + Px(8), Px(300), Px(18));
  at(ebName, m + Px(4), m + Px(28), std::min(w - 2 * m - Px(8), Px(300)), Px(22));
  at(cbEnabled, m + Px(4), m + Px(62), Px(200), Px(20));
  at(gbMethod, m + Px(4), m + Px(92), std::min(w - 2 * m - Px(8), Px(300)), Px(104));
  at(rbRecycle, m + Px(18), m + Px(114), Px(260), Px(20));
  at(rbBackup, m + Px(18), m + Px(140), Px(260), Px(20));
  at(rbDelete, m + Px(18), m + Px(166), Px(260), Px(20));

  // Directories page
  at(GetDlgItem(Handle_, idDirsLabel), m, m, w - 2 * m, Px(18));
  const int dirButtons = pageBottom - m - bh;
  at(lvDirs, m, m + Px(20), w - 2 * m, dirButtons - m - (m + Px(20)));
  at(btnDirChange, m, dirButtons, bw, bh);
  at(btnDirClear, m + bw + Px(6), dirButtons, bw, bh);
  // The Folder column takes the width the Selection column leaves.
  RECT listClient{};
  // Read after the list has been moved, since the width left for columns depends on its new size
  // and on a scroll bar. An unscaled width of 500 leaves 360 for the folder column; it does not go
  // below 60.
  GetClientRect(lvDirs, &listClient);
  ListView_SetColumnWidth(lvDirs, 1, Px(kSelectionWidth));
  ListView_SetColumnWidth(lvDirs, 0, std::max(int(listClient.right) - Px(kSelectionWidth), Px(60)));

  // Deletes page: buttons at the left of the list, the restriction panel below.
  const int panelHeight = Px(TRestrictionEditor::kHeight);
  // The panel has a fixed height and is set against the button bar, so the list above it takes up
  // the change when the window is resized.
  const int panelTop = pageBottom - panelHeight;
  const int listLeft = m + bw + Px(8);
  at(GetDlgItem(Handle_, idDelsLabel), listLeft, m, w - listLeft - m, Px(18));
  at(lbDels, listLeft, m + Px(20), w - listLeft - m, panelTop - Px(6) - (m + Px(20)));
  HWND delButtons[] = {btnDelAdd, btnDelEdit, btnDelRem, btnDelClear};
  // Unscaled, the four buttons start at 28, 57, 86 and 115: the margin and label height, then
  // steps of 25 + 4.
  for (int i = 0; i < 4; ++i)
    at(delButtons[i], m, m + Px(20) + i * (bh + Px(4)), bw, bh);
  Panel_->Layout(m, panelTop);

  // Protects page
  at(GetDlgItem(Handle_, idProtsLabel), listLeft, m, w - listLeft - m, Px(18));
  at(lbProts, listLeft, m + Px(20), w - listLeft - m, pageBottom - m - (m + Px(20)));
  HWND proButtons[] = {btnProAdd, btnProEdit, btnProRem, btnProClear};
  for (int i = 0; i < 4; ++i)
    at(proButtons[i], m, m + Px(20) + i * (bh + Px(4)), bw, bh);

  // Summary page
  at(reProps, 0, 0, w, pageBottom);

  // Counts page
  const HWND lines[] = {lblTypCount, lblTypDirs,   lblTypDels, lblTypRes,
                        lblTypProts, lblTypActual, lblTypSize};
  const int tops[] = {12, 44, 68, 92, 116, 146, 172};
  // The bold lines (0, 5 and 6) get 22 units of height, the plain ones 20.
  for (int i = 0; i < 7; ++i)
    at(lines[i], m + Px(4), Px(tops[i]), w - 2 * m - Px(8), Px(i == 0 || i >= 5 ? 22 : 20));
  at(btnStop, m + Px(4), Px(206), Px(90), bh);
  at(btnView, m + Px(4) + Px(98), Px(206), Px(120), bh);
}

// ---- Destruction ------------------------------------------------------------------------

TTypeWiz::~TTypeWiz() {
  // Has to come first: the worker's callbacks use this object, its labels, Held_ and the list
  // file, which the lines below take away.
  StopAndWaitForCount();
  if (Handle_) {
    try {
      // Reads the position from the live window, so it must run before DestroyWindow. An exception
      // is shown here because it must not leave a destructor.
      SaveFormPlacement(Handle_, Context_.Platform, Context_.Files.IniFileName, kPlacementName,
                        true);
    } catch (const std::exception& e) {
      Context_.Dialogs.ShowException(e.what());
    }
    // The window goes before the restriction panel and the images its controls use.
    DestroyWindow(Handle_);
  }
  Held_.reset();
  // Possible now because the count has ended and CountTerminated has let go of the open file.
  Context_.Platform.DeleteHostFile(CountListFileName_);
  Panel_.reset();
  Images_.reset();
  // Deleted after the window, whose labels were drawing with it.
  if (BoldFont_) DeleteObject(BoldFont_);
}

// ---- Loading and building a type ----------------------------------------------------------

void TTypeWiz::LoadJunkType(const TJunkFileObj& JunkType, bool RecycleBinUnusable) {
  const TCivilTime now = Context_.Platform.Now();
  const TTypeChoices c =
      ChoicesFromType(JunkType, EncodeDate(now.Year, now.Month, now.Day), LocalDrivesText_);
  // While this is above zero, changes of the name and the restriction panel do not update the
  // buttons, which would otherwise be worked out from half-filled controls. PageChanged does it
  // once at the end.
  ++Loading_;
  // 1. A Recycle Bin that cannot be used: the method cannot be chosen, and a type using it
  //    cannot be enabled.
  if (RecycleBinUnusable) {
    EnableWindow(rbRecycle, FALSE);
    // On a first load rbRecycle still has the check mark from CreateControls, so Enable is
    // switched off here. If the type uses another method, the MethodClick below switches it on
    // again.
    EnableWindow(cbEnabled, Button_GetCheck(rbRecycle) != BST_CHECKED);
  }
  // 2.
  SetWindowTextW(ebName, W(c.Name).c_str());
  Button_SetCheck(cbEnabled, c.Enabled ? BST_CHECKED : BST_UNCHECKED);
  // 3.
  Button_SetCheck(rbRecycle, c.Method == cmRecycleBin ? BST_CHECKED : BST_UNCHECKED);
  Button_SetCheck(rbBackup, c.Method == cmHoldingFolder ? BST_CHECKED : BST_UNCHECKED);
  Button_SetCheck(rbDelete, c.Method == cmDelete ? BST_CHECKED : BST_UNCHECKED);
  if (c.Method != cmRecycleBin) MethodClick();
  // 4. and 10. The all-drives row the core stands in for no folders is the wizard's own.
  ListView_DeleteAllItems(lvDirs);
  if (NamesNoFolder(JunkType))
    AddAllDrivesRow();
  else
    for (const FolderEntry& row : c.FolderRows)
      AddDirRow(row.Path, row.Mode, true);
  // 5.
  SendMessageW(lbDels, LB_RESETCONTENT, 0, 0);
  // The list boxes are made without LBS_SORT, so LB_ADDSTRING appends and the specifications keep
  // the type's order.
  for (const std::string& spec : c.DeleteSpecs)
    SendMessageW(lbDels, LB_ADDSTRING, 0, LPARAM(W(spec).c_str()));
  SendMessageW(lbProts, LB_RESETCONTENT, 0, 0);
  for (const std::string& spec : c.ProtectSpecs)
    SendMessageW(lbProts, LB_ADDSTRING, 0, LPARAM(W(spec).c_str()));
  // 6. to 8. The age restriction wins when both are set.
  Panel_->LoadPanel(c.Panel);
  --Loading_;
  // 9.
  PageChanged();
}

// Builds a new type from the controls at each call. Held_ keeps ownership, and the next call
// replaces the object, so a pointer returned earlier must not be used after that.
TJunkFileObj* TTypeWiz::GetJunkType() {
  TTypeChoices c;
  c.Name = WindowText(ebName);
  c.Enabled = Button_GetCheck(cbEnabled) == BST_CHECKED;
  // With neither of the first two buttons checked, the holding folder is taken.
  c.Method = Button_GetCheck(rbRecycle) == BST_CHECKED  ? cmRecycleBin
             : Button_GetCheck(rbDelete) == BST_CHECKED ? cmDelete
                                                        : cmHoldingFolder;
  c.FolderRows = DirRows();
  for (int i = 0; i < ListCount(lbDels); ++i)
    c.DeleteSpecs.push_back(ListText(lbDels, i));
  for (int i = 0; i < ListCount(lbProts); ++i)
    c.ProtectSpecs.push_back(ListText(lbProts, i));
  c.Panel = Panel_->PanelState();
  Held_ = TypeFromChoices(c);
  return Held_.get();
}

TFolderList TTypeWiz::DirRows() const {
  TFolderList rows;
  const int n = ListView_GetItemCount(lvDirs);
  for (int i = 0; i < n; ++i) {
    // A folder name is read up to 1023 characters and the terminator.
    wchar_t text[1024] = {};
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = text;
    item.cchTextMax = int(std::size(text));
    ListView_GetItem(lvDirs, &item);
    // The selection mode comes from the row's lParam, where AddDirRow put it, and not from the
    // text of the Selection column.
    rows.push_back({U(text), int32_t(item.lParam)});
  }
  return rows;
}

bool TTypeWiz::ShowModal() {
  Accepted_ = false;
  // When the wizard is shown, the focus goes to the name box.
  RunModal(ebName);
  // Hidden but not destroyed, so that GetJunkType can still read the controls after the wizard has
  // been accepted.
  ShowWindow(Handle_, SW_HIDE);
  return Accepted_;
}

// ---- Navigation ---------------------------------------------------------------------------

bool TTypeWiz::NameNotEmpty() const {
  // Counts characters, so a name made of spaces is not empty here.
  return GetWindowTextLengthW(ebName) > 0;
}

bool TTypeWiz::RestrictionsValid(bool DeletesPageShown) const {
  // The qualified name reaches the free function; without it the call would find this member,
  // which takes other arguments. IsLocalDrivesRow below needs the prefix as well, or it would call
  // itself without end.
  return tidro::RestrictionsValid(Panel_->PanelState(), DeletesPageShown);
}

bool TTypeWiz::IsLocalDrivesRow(const std::string& Caption) {
  return tidro::IsLocalDrivesRow(Caption);
}

void TTypeWiz::UpdateButtons() {
  // Finish asks for complete restrictions on every page (see WizardButtons).
  const TWizButtons b =
      WizardButtons(Page_, NameNotEmpty(), RestrictionsValid(true), ListCount(lbDels));
  EnableWindow(btnBack, b.Back);
  EnableWindow(btnNext, b.Next);
  EnableWindow(btnFinish, b.Finish);
}

void TTypeWiz::SetPage(int Page) {
  // Set first, because the calls that follow work on Page_.
  Page_ = Page;
  ShowPageControls();
  PageChanged();
  // The hint follows the control that the resting pointer is over now.
  POINT pointer;
  RECT client;
  GetCursorPos(&pointer);
  ScreenToClient(Handle_, &pointer);
  GetClientRect(Handle_, &client);
  if (PtInRect(&client, pointer)) PointerAt(pointer);
}

void TTypeWiz::ShowPageControls() {
  for (int page = 0; page < kWizPageCount; ++page)
    for (HWND c : PageControls_[page])
      ShowWindow(c, page == Page_ && Panel_->InFront(c) ? SW_SHOWNA : SW_HIDE);
  // A hidden control keeps no focus: the focus goes to the page's first control that takes
  // it, else to the button bar.
  const HWND focus = GetFocus();
  // Acts only if the focus was on a control of this window that has just been hidden; a visible
  // button of the bar, such as Next, keeps it.
  if (focus && IsChild(Handle_, focus) && !IsWindowVisible(focus)) {
    for (HWND c : PageControls_[Page_])
      if ((GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(c)) {
        SetFocus(c);
        return;
      }
    SetFocus(btnCancel);
  }
}

void TTypeWiz::SetDefaultButton(int Id) {
  // DefaultId_ decides what Enter does, through DM_GETDEFID, while the two styles change just the
  // look of the buttons. They must be set together.
  DefaultId_ = Id;
  SendMessageW(btnNext, BM_SETSTYLE, Id == idNext ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  SendMessageW(btnFinish, BM_SETSTYLE, Id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TTypeWiz::PageChanged() {
  // Comes before StartCount, which sets the buttons its own way for the duration of the count.
  UpdateButtons();
  UpdateListActions();
  if (Page_ != wpCounts) SetDefaultButton(idNext);
  if (Page_ == wpSummary) {
    // Also prepares the Counts page: pages change one step at a time, so Counts is reached through
    // Summary and Held_ is set and up to date when StartCount uses it.
    GetJunkType();
    TRichTextSink sink(reProps);
    Describe(*Held_, sink, LocalDrivesText_, Context_.Platform.Locale().DateSeparator);
  } else if (Page_ == wpCounts) {
    StartCount();
  }
}

void TTypeWiz::UpdateListActions() {
  const int rows = ListView_GetItemCount(lvDirs);
  const TFolderList dirs = rows > 0 ? DirRows() : TFolderList{};
  // Clear would only put the all-drives row back, so it is off while that row stands first.
  EnableWindow(btnDirClear, rows > 0 && !IsLocalDrivesRow(dirs[0].Path));
  const TSpecListActions del = SpecListActions(ListSelection(lbDels) >= 0, ListCount(lbDels));
  EnableWindow(btnDelEdit, del.Edit);
  EnableWindow(btnDelRem, del.Remove);
  EnableWindow(btnDelClear, del.Clear);
  const TSpecListActions prot = SpecListActions(ListSelection(lbProts) >= 0, ListCount(lbProts));
  EnableWindow(btnProEdit, prot.Edit);
  EnableWindow(btnProRem, prot.Remove);
  EnableWindow(btnProClear, prot.Clear);
}

void TTypeWiz::Execute(int Id) {
  const HWND control = GetDlgItem(Handle_, Id);
  // A command runs as its button does: only when the button is there and enabled.
  if (!control || !IsWindowEnabled(control) || !IsWindowVisible(control)) return;
  switch (Id) {
    case idBack:
      if (Page_ > wpName) SetPage(Page_ - 1);
      break;
    case idNext:
      if (Page_ < wpCounts) SetPage(Page_ + 1);
      break;
    case IDOK:
      // The one place that accepts. Cancel and closing the window set Done_ alone, and ShowModal
      // then returns false.
      Accepted_ = Done_ = true;
      break;
    case IDCANCEL:
      Done_ = true;
      break;
    case idHelp:
      aHelpExecute();
      break;
    case idDirChange:
      aDirChangeExecute();
      break;
    case idDirClear:
      adirClearExecute();
      break;
    case idDelAdd:
    case idDelEdit:
      EditSpec(lbDels, Id == idDelAdd);
      break;
    case idDelRem:
      RemoveSpec(lbDels);
      break;
    case idDelClear:
      ClearSpecs(lbDels);
      break;
    case idProAdd:
    case idProEdit:
      EditSpec(lbProts, Id == idProAdd);
      break;
    case idProRem:
      RemoveSpec(lbProts);
      break;
    case idProClear:
      ClearSpecs(lbProts);
      break;
    case idStop:
      btnStopClick();
      break;
    case idView:
      btnViewClick();
      break;
    default:
      break;
  }
}

void TTypeWiz::Command(int Id, int Code) {
  // The panel's controls are children of this window, so their commands arrive here; the panel
  // sees a command first and says whether it was its own.
  if (Panel_->Command(Id, Code)) return;
  switch (Id) {
    case idName:
      if (Code == EN_CHANGE && Loading_ == 0) UpdateButtons();
      return;
    case idBackup:
    case idDelete:
      if (Code == BN_CLICKED) {
        // The buttons' own grouping passes over a disabled button: a Send to Recycle Bin
        // disabled for an unusable bin would stay checked beside the chosen method.
        Button_SetCheck(rbRecycle, BST_UNCHECKED);
        Button_SetCheck(rbBackup, Id == idBackup ? BST_CHECKED : BST_UNCHECKED);
        Button_SetCheck(rbDelete, Id == idDelete ? BST_CHECKED : BST_UNCHECKED);
        MethodClick();
      }
      return;
    case idDels:
    case idProts:
      if (Code == LBN_SELCHANGE) UpdateListActions();
      if (Code == LBN_DBLCLK) Execute(Id == idDels ? idDelEdit : idProEdit);
      return;
    // The automatic buttons change their own state, and GetJunkType reads it later. A click on
    // Recycle Bin needs no MethodClick: when that method is unusable, its button is disabled.
    case idRecycle:
    case idEnabled:
      return;
    default:
      if (Code == BN_CLICKED || Code == 0) Execute(Id);
      return;
  }
}

void TTypeWiz::aHelpExecute() {
  OpenHelp(Context_.Platform, Context_.Dialogs, Context_.Files.HelpFileName, HelpContext());
}

// ---- Hints --------------------------------------------------------------------------------

std::string TTypeWiz::HintOf(HWND Control) const {
  if (!Control) return "";
  const int id = GetDlgCtrlID(Control);
  for (const TControlText& t : kHints)
    if (t.Id == id) return t.Hint;
  return TRestrictionEditor::HintOf(id);
}

std::string TTypeWiz::StatusText() const {
  return Hint_;
}

void TTypeWiz::SetHint(const std::string& Hint) {
  // WM_SETCURSOR comes with each movement of the pointer, so an unchanged hint is not sent to the
  // status bar again.
  if (Hint == Hint_) return;
  Hint_ = Hint;
  SendMessageW(StatusBar1, SB_SETTEXTW, SB_SIMPLEID, LPARAM(W(Hint).c_str()));
}

void TTypeWiz::PointerAt(POINT Point) {
  // The control under the pointer, in child order (the last that holds the point is the one
  // in front); a disabled one passes the pointer to the window and says so in its hint.
  HWND under = nullptr;
  const auto look = [&](const std::vector<HWND>& Controls) {
    for (HWND c : Controls) {
      if (!IsWindowVisible(c)) continue;
      RECT r;
      GetWindowRect(c, &r);
      // Window rectangles are in screen coordinates, while Point is in this window's client area.
      MapWindowPoints(nullptr, Handle_, reinterpret_cast<POINT*>(&r), 2);
      if (PtInRect(&r, Point)) under = c;
    }
  };
  // The other pages' controls are hidden, so the page shown and the button bar are enough.
  look(PageControls_[Page_]);
  look(BarControls_);
  if (!under) {
    SetHint("");
    return;
  }
  const std::string hint = HintOf(under);
  SetHint(hint.empty() ? std::string() : PointerHint(hint, IsWindowEnabled(under) != FALSE));
}

// ---- Name page ----------------------------------------------------------------------------

void TTypeWiz::MethodClick() {
  // Takes back what LoadJunkType does for an unusable Recycle Bin: with another method chosen, the
  // type may be enabled.
  EnableWindow(cbEnabled, TRUE);
}

// ---- Directories page -----------------------------------------------------------------------

void TTypeWiz::AddDirRow(const std::string& Caption, int Mode, bool WithSelection) {
  const std::wstring caption = W(Caption);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  item.iItem = ListView_GetItemCount(lvDirs);
  item.pszText = const_cast<wchar_t*>(caption.c_str());
  // Mode is kept with the row so that DirRows can return it; for a row with a selection it is also
  // the index of the picture.
  item.lParam = Mode;
  // The row the wizard adds itself keeps the list's first picture.
  item.iImage = WithSelection ? Mode : 0;
  const int row = ListView_InsertItem(lvDirs, &item);
  if (WithSelection) {
    const std::wstring selection = W(SelectionText(Mode));
    ListView_SetItemText(lvDirs, row, 1, const_cast<wchar_t*>(selection.c_str()));
  }
}

void TTypeWiz::AddAllDrivesRow() {
  // Without a selection text, but with a real mode, since GetJunkType reads this row like the
  // others.
  AddDirRow(LocalDrivesText_, smFolderAndSubfolders, false);
}

void TTypeWiz::adirClearExecute() {
  ListView_DeleteAllItems(lvDirs);
  AddAllDrivesRow();
  UpdateListActions();
}

void TTypeWiz::aDirChangeExecute() {
  TFolderList folders;
  // The all-drives row is a text and not a folder, so the picker does not get it.
  for (const FolderEntry& row : DirRows())
    if (!IsLocalDrivesRow(row.Path)) folders.push_back(row);
  // An empty list leaves the picker in its starting state: all drives, all subfolders.
  if (!PickFolders(Handle_, Env_.Platform, Env_.Drives, Context_.Files.IniFileName,
                   Context_.Dialogs, folders))
    return;
  // Reached only after the picker was accepted; a cancelled picker leaves the old rows in place.
  ListView_DeleteAllItems(lvDirs);
  for (const FolderEntry& entry : folders)
    AddDirRow(entry.Path, entry.Mode, true);
  // The list is never empty.
  if (ListView_GetItemCount(lvDirs) == 0) AddAllDrivesRow();
  UpdateListActions();
}

// ---- Deletes and Protects pages ---------------------------------------------------------

void TTypeWiz::EditSpec(HWND List, bool Add) {
  const int selected = ListSelection(List);
  if (!Add && selected < 0) return;
  const std::string value = Add ? std::string() : ListText(List, selected);
  std::string result;
  // The list decides the form: protected files are edited in TNameForm, files to process in
  // TSpecForm.
  if (List == lbProts) {
    TNameForm form(Handle_, Context_.Platform, Context_.Dialogs, Context_.Files);
    form.SetProtection(value);
    if (!form.ShowModal()) return;
    result = form.Protection();
  } else {
    TSpecForm form(Handle_, Context_.Platform, Context_.Dialogs, Context_.Files.IniFileName);
    form.SetSpec(value);
    if (!form.ShowModal()) return;
    result = form.Spec();
  }
  // No duplicate check: the same specification can stand twice.
  if (Add) {
    SendMessageW(List, LB_ADDSTRING, 0, LPARAM(W(result).c_str()));
  } else {
    // A list box cannot change a row's text, so the row is deleted and inserted at the same index.
    // Deleting it also drops the selection, which is set again.
    SendMessageW(List, LB_DELETESTRING, WPARAM(selected), 0);
    SendMessageW(List, LB_INSERTSTRING, WPARAM(selected), LPARAM(W(result).c_str()));
    SendMessageW(List, LB_SETCURSEL, WPARAM(selected), 0);
  }
  UpdateListActions();
  // WizardButtons depends on the number of specifications to process, not on the protected ones.
  if (List == lbDels) UpdateButtons();
}

void TTypeWiz::RemoveSpec(HWND List) {
  const int row = ListSelection(List);
  if (row < 0) return;
  SendMessageW(List, LB_DELETESTRING, WPARAM(row), 0);
  // The count is taken after the deletion, so it is the number of rows left.
  SendMessageW(List, LB_SETCURSEL, WPARAM(SelectionAfterRemove(row, ListCount(List))), 0);
  UpdateListActions();
  UpdateButtons();
}

void TTypeWiz::ClearSpecs(HWND List) {
  SendMessageW(List, LB_RESETCONTENT, 0, 0);
  UpdateListActions();
  if (List == lbDels) UpdateButtons();
}

// ---- Restriction panel ----------------------------------------------------------------------

void TTypeWiz::RestrictionChanged() {
  if (Loading_ == 0) UpdateButtons();
}

// ---- Counts page ----------------------------------------------------------------------------

void TTypeWiz::StartCount() {
  // 1. The counting state.
  EnableWindow(btnStop, TRUE);
  EnableWindow(btnView, FALSE);
  // The flag keeps the wait cursor during later pointer movements, through WM_SETCURSOR; the next
  // line shows it at once.
  BusyCursor_ = true;
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  EnableWindow(btnCancel, FALSE);
  SetDefaultButton(IDOK);
  // Stop has been enabled above, so it can take the focus, which must not stay on the Next or
  // Cancel button.
  SetFocus(btnStop);
  // 2.
  SetLabel(lblTypCount, CountingTitle(Held_->Name));
  SetLabel(lblTypDirs, kCountOneMoment);
  for (HWND l : {lblTypDels, lblTypRes, lblTypProts, lblTypActual, lblTypSize})
    SetLabel(l, "");
  // 3. and 4.
  StopEvent_ = Env_.Platform.CreateStopEvent();
  try {
    CountList_ = Context_.Platform.OpenOutFile(CountListFileName_, false);
  } catch (const std::exception& e) {
    // No search starts: the page leaves its counting state at once.
    Context_.Dialogs.ShowException(e.what());
    SetLabel(lblTypDirs, "");
    StopEvent_.reset();
    CountEnded();
    return;
  }
  // 5. The worker never searches the program's own folder.
  const std::string ownFolder = WalkFolderName(Context_.Platform, Context_.Files.ProgramFolder);
  // Set before the start, because CountTerminated is what clears it. If the start fails, the
  // handler below clears it instead; WorkerStarted_ may stay set, as it just makes
  // StopAndWaitForCount check for running workers.
  Counting_ = true;
  WorkerStarted_ = true;
  try {
    TJunkDelThread::StartSearch(
        Env_, *Held_, *StopEvent_, ownFolder,
        [this](const std::string& Path, int64_t, const TFileIdentity&) { CountFile(Path); },
        [this](int32_t Folders, int32_t Matched, int64_t Bytes, int32_t Restricted,
               int32_t Protected) { CountDone(Folders, Matched, Bytes, Restricted, Protected); },
        [this](TJunkDelThread& Sender) { CountTerminated(Sender); });
  } catch (const std::exception& e) {
    Counting_ = false;
    Context_.Dialogs.ShowException(e.what());
    // Does the part of CountTerminated's clean-up that is needed when the search could not be
    // started.
    CountList_.reset();
    StopEvent_.reset();
    CountEnded();
  }
}

void TTypeWiz::CountFile(const std::string& Path) {
  // Worker thread: the only writer of the file while the search runs. A write error ends
  // the search. The path is escaped so that each file is one line of text.
  CountList_->Write(EscapeName(Path) + "\r\n");
}

void TTypeWiz::CountDone(int32_t FoldersSearched, int32_t FilesMatched, int64_t BytesMatched,
                         int32_t FilesRestricted, int32_t FilesProtected) {
  const TCountTexts t = CountDoneTexts(FoldersSearched, FilesMatched, BytesMatched, FilesRestricted,
                                       FilesProtected, Context_.Platform.Locale());
  SetLabel(lblTypDirs, t.Dirs);
  SetLabel(lblTypDels, t.Dels);
  // With no match, the remaining labels keep the empty text from StartCount and the view button
  // stays disabled.
  if (FilesMatched == 0) return;
  SetLabel(lblTypRes, t.Res);
  SetLabel(lblTypProts, t.Prots);
  SetLabel(lblTypActual, t.Actual);
  EnableWindow(btnView, t.ViewEnabled);
  SetLabel(lblTypSize, t.Size);
}

void TTypeWiz::CountTerminated(TJunkDelThread& Sender) {
  // For a stopped search the title says so and the folder line is emptied, since its figures would
  // not be complete.
  if (Sender.Stopped) {
    SetLabel(lblTypCount, kCountStopped);
    SetLabel(lblTypDirs, "");
  }
  // Closed here, when the worker writes no more, so that the file list can be opened for viewing
  // and later deleted.
  if (CountList_) {
    try {
      CountList_->Close();
    } catch (const std::exception&) {
      // A file that cannot be completed shows what it holds; the count itself stands.
    }
    CountList_.reset();
  }
  if (StopEvent_) StopEvent_->Reset();
  StopEvent_.reset();
  Counting_ = false;
  // Comes last, with Counting_ already false: the page leaves its counting state when nothing of
  // the count is left.
  CountEnded();
}

void TTypeWiz::CountEnded() {
  BusyCursor_ = false;
  POINT pointer;
  GetCursorPos(&pointer);
  // Puts the arrow back at once if the pointer rests on the window's own surface. Over a control,
  // the next WM_SETCURSOR does it, as BusyCursor_ is now false.
  if (Handle_ && WindowFromPoint(pointer) == Handle_) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  EnableWindow(btnFinish, TRUE);
  EnableWindow(btnNext, FALSE);
  EnableWindow(btnBack, TRUE);
  EnableWindow(btnCancel, TRUE);
  EnableWindow(btnStop, FALSE);
  // Disabling Stop or Next left the focus on a disabled button: Enter is to press Finish,
  // the page's default button.
  const HWND focus = GetFocus();
  if (!focus || !IsWindowEnabled(focus)) SetFocus(btnFinish);
}

void TTypeWiz::btnStopClick() {
  // Only asks the worker to stop. The page stays in its counting state until CountTerminated runs,
  // and with no count under way there is no event to set.
  if (StopEvent_) StopEvent_->Set();
  EnableWindow(btnStop, FALSE);
  if (GetFocus() == btnStop || !GetFocus()) SetFocus(btnBack);
}

void TTypeWiz::btnViewClick() {
  TFoundForm form(Handle_, Context_.Platform, Context_.Dialogs, Context_.Files.IniFileName);
  try {
    // The caption uses the name box as it stands now, while the list comes from the file that the
    // last count wrote.
    form.LoadFileList(CountListFileName_, WindowText(ebName));
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
    return;
  }
  form.ShowModal();
}

void TTypeWiz::StopAndWaitForCount() {
  if (Counting_) btnStopClick();
  // The worker reaches this thread through its messages, so they keep flowing until the
  // worker has run its termination handler and let go of its callbacks.
  const auto busy = [this] {
    // Two conditions, because the termination handler clears Counting_ while the worker still
    // holds its callbacks; the count of running workers covers that last stretch.
    return Counting_ || (WorkerStarted_ && TJunkDelThread::RunningWorkers() > 0);
  };
  while (busy()) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Waits for a message, but at most 2 milliseconds: the end of a worker need not bring a
    // message, so the loop has to look again by itself. The test before it avoids a wait when the
    // drained messages have already ended the count.
    if (busy()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  }
  WorkerStarted_ = false;
}

// ---- Messages -----------------------------------------------------------------------------

LRESULT TTypeWiz::WindowMessage(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      Command(LOWORD(W), HIWORD(W));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(L);
      // The folder list is created before the panel, so notifications can come while Panel_ is
      // still null.
      if (Panel_ && Panel_->Notify(*header)) return 0;
      return 0;
    }
    case WM_MEASUREITEM: {
      // The comparison lists' items: 18 pixels at 96 dots per inch.
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(L);
      // Windows can ask for this while a combo box is being created, before Panel_ has been
      // assigned, so the answer does not use the panel.
      if (item->CtlType == ODT_COMBOBOX) {
        item->itemHeight = UINT(Px(kCompareItemHeight));
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM:
      if (Panel_ && Panel_->DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(L))) return TRUE;
      break;
    case WM_SETCURSOR: {
      POINT pointer;
      GetCursorPos(&pointer);
      ScreenToClient(Handle_, &pointer);
      // Hints follow this message rather than mouse movement, because a child control passes
      // WM_SETCURSOR on to its parent while its mouse messages stay with it.
      PointerAt(pointer);
      if (BusyCursor_) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        // TRUE ends the handling, so the control under the pointer does not set its own cursor
        // over the wait cursor.
        return TRUE;
      }
      break;
    }
    case WM_HELP:
      // F1 anywhere in the wizard: the topic of the page shown.
      aHelpExecute();
      return TRUE;
    case DM_GETDEFID:
      // Enter presses Next on pages 0 to 4 and Finish on the Counts page.
      return MAKELRESULT(DefaultId_, DC_HASDEFID);
    case WM_CLOSE:
      // Closed by the window's own means while counting: the search ends first.
      StopAndWaitForCount();
      // The message is not passed on, so the window is not destroyed here; the modal loop ends,
      // and the destructor removes the window later.
      Done_ = true;
      return 0;
    case WM_SIZE:
      Layout();
      if (Page_ == wpSummary) InvalidateRect(reProps, nullptr, TRUE);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Handle_, Message, W, L);
}

// ---- The editor as the main window uses it ----------------------------------------------

std::unique_ptr<TJunkFileObj> EditJunkType(HWND Owner, const TWinContext& Context, TSearchEnv& Env,
                                           const TJunkFileObj& Type, bool RecycleBinUnusable) {
  TTypeWiz wizard(Owner, Context, Env);
  wizard.LoadJunkType(Type, RecycleBinUnusable);
  if (!wizard.ShowModal()) return nullptr;
  // The type belongs to the wizard, which is destroyed on return, so the caller gets a copy.
  return TJunkFileObj::CreateCopy(*wizard.GetJunkType());
}

}  // namespace tidro::win32

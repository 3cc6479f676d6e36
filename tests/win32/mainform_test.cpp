// The Windows main window driven through its messages: its controls, the list commands and
// their enabling, the check-mark handling, renaming, hints, placement, the Test mode key
// and the runs.
#include <cstdlib>

#include "lists/listcommands.h"
#include "program/inifile.h"
#include "runs/runcontroller.h"
#include "win32/aboutform.h"
#include "win32/guitext.h"
#include "win32/modalloop.h"
#include "win32/richtextsink.h"
#include "win32/singleinstance.h"
#include "winfixture.h"

namespace tidro::test {
namespace {

using win32::idCommandBase;
using win32::idMethodBase;
using win32::idPopupBase;
using win32::WindowText;
using TTypes = std::vector<std::unique_ptr<TJunkFileObj>>;

// Builds types that differ just in name: no folder, the pattern *.tmp, and the same state and
// method for all. The list holds unique pointers, so callers that change a type first must then
// move the list into WriteList.
TTypes Types(std::initializer_list<const char*> Names, bool Enabled = true, int Method = 2) {
  TTypes out;
  for (const char* name : Names)
    out.push_back(TJunkFileObj::CreateFromTexts(name, Enabled, Method, "", "*.tmp", "", 0));
  return out;
}

// A command's id is its place in TListCommand added to a base, so the order of that enumeration
// decides the ids. Popup entries have a second range, idPopupBase plus the position in the menu.
UINT Id(TListCommand Command) {
  return idCommandBase + UINT(Command);
}

std::string ClassOf(HWND Window) {
  wchar_t name[64] = {};
  GetClassNameW(Window, name, 64);
  return win32::U(name);
}

TEST_F(TWinMainFormTest, TheWindowHasTheControlsOfItsDesign) {
  // The list file has to exist before StartForm, since the window loads it when it starts. The
  // tests below keep to the same order.
  WriteList(Files.ListFileName, Types({"One", "Two"}));
  win32::TMainForm& form = StartForm();
  Screenshot(form.Handle(), "mainform");
  EXPECT_EQ(WindowText(form.Handle()), "Tidro");
  EXPECT_EQ(WindowText(form.lblTypes), "Junk file types:");
  // Screen readers name the list after its label.
  EXPECT_EQ(WindowText(form.lvJunk), "Junk file types:");
  EXPECT_EQ(ClassOf(form.lvJunk), "SysListView32");
  const LONG style = GetWindowLongW(form.lvJunk, GWL_STYLE);
  // The view type is a number within LVS_TYPEMASK and not a single bit, so it is masked and
  // compared; the other styles are separate bits and can be tested one by one.
  EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
  for (LONG bit : {LVS_NOCOLUMNHEADER, LVS_SINGLESEL, LVS_SHOWSELALWAYS, LVS_EDITLABELS})
    EXPECT_TRUE(style & bit) << std::hex << bit;
  const auto ex = DWORD(SendMessageW(form.lvJunk, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_TRUE(ex & LVS_EX_CHECKBOXES);
  EXPECT_TRUE(ex & LVS_EX_FULLROWSELECT);
  EXPECT_EQ(WindowText(form.btnCleanup), "&Clean up");
  EXPECT_EQ(WindowText(form.cbTestMode), "&Test mode");
  EXPECT_EQ(WindowText(form.btnAbout), "A&bout");
  EXPECT_EQ(WindowText(form.btnExit), "E&xit");
  // Two panels: 80 pixels for the run's counts, the rest for hints.
  int parts[4] = {};
  ASSERT_EQ(SendMessageW(form.StatusBar1, SB_GETPARTS, 4, LPARAM(parts)), 2);
  // SB_GETPARTS gives the right edge of each panel. The first is 80 pixels at 96 dpi and grows
  // with the screen, for example to 120 at 144 dpi; -1 means that the last panel reaches to the
  // window's edge.
  EXPECT_EQ(parts[0], MulDiv(80, int(GetDpiForWindow(form.Handle())), 96));
  EXPECT_EQ(parts[1], -1);
  // The single column fills the list.
  RECT client;
  GetClientRect(form.lvJunk, &client);
  // A difference of up to 4 pixels between column and list is accepted.
  EXPECT_GE(SendMessageW(form.lvJunk, LVM_GETCOLUMNWIDTH, 0, 0), client.right - 4);
  // The minimum size holds.
  SetWindowPos(form.Handle(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  RECT window;
  GetWindowRect(form.Handle(), &window);
  // A size of 100 by 100 was asked for, so anything from 460 by 350 upwards shows that the window
  // corrected the request.
  EXPECT_GE(window.right - window.left, 460);
  EXPECT_GE(window.bottom - window.top, 350);
}

TEST_F(TWinMainFormTest, FirstStartShowsTheDefaultsCheckedAndSelectsTheFirstRow) {
  StartForm();
  // No list file was written here, which is what makes the window fall back to its 13 default
  // types.
  EXPECT_EQ(Captions().size(), 13u);
  EXPECT_EQ(Captions().front(), "Backup files");
  EXPECT_EQ(Marks(), std::vector<bool>(13, true));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Button_GetCheck(Form().cbTestMode), BST_UNCHECKED);
  EXPECT_TRUE(Dialogs.Shown.empty());
  // Filling in the defaults does not count as a change by the user, so no recovery copy may
  // appear.
  EXPECT_FALSE(Platform.HostFileExists(Files.RecoveryFileName));
}

TEST_F(TWinMainFormTest, EnablingFollowsTheSelectionInMenuAndButtons) {
  WriteList(Files.ListFileName, Types({"A", "B", "C"}, false));
  win32::TMainForm& form = StartForm();
  // The expected states for no selection and for each of three rows: the first row cannot go
  // higher, the last cannot go lower, and without a selection there is nothing to remove.
  struct Case {
    int select;  // -1: none
    bool rem, up, dn;
  } cases[] = {{-1, false, false, false},
               {0, true, false, true},
               {1, true, true, true},
               {2, true, true, false}};
  for (const auto& c : cases) {
    if (c.select < 0) {
      form.SelectRow(-1);
      Pump();
    } else {
      SelectByMessage(c.select);
    }
    const auto entries = PopupEntries();
    // Separators count as entries, so the indexes below are positions in the whole menu, with
    // entry 5 a separator.
    ASSERT_EQ(entries.size(), 15u);
    EXPECT_EQ(entries[3].Caption, "&Remove item");
    EXPECT_EQ(entries[3].Enabled, c.rem) << c.select;
    EXPECT_TRUE(entries[0].Enabled) << "New item opens the wizard";
    EXPECT_EQ(entries[2].Enabled, c.rem) << "Edit " << c.select;
    EXPECT_EQ(entries[6].Enabled, c.up) << c.select;
    EXPECT_EQ(entries[7].Enabled, c.dn) << c.select;
    EXPECT_EQ(entries[9].Enabled, c.rem) << "Properties " << c.select;
    EXPECT_EQ(entries[10].Enabled, c.rem) << "Count " << c.select;
    EXPECT_TRUE(entries[12].Enabled);
    EXPECT_EQ(entries[14].Caption, "Clean-up &method for All");
    EXPECT_TRUE(entries[5].Separator);
  }
  // No row is checked: nothing to clean up.
  EXPECT_FALSE(IsWindowEnabled(form.btnCleanup));
  // Clean up depends on the check marks and not on the selection: one checked row is enough to
  // switch it on.
  ToggleByMessage(1);
  EXPECT_TRUE(IsWindowEnabled(form.btnCleanup));
  EXPECT_EQ(EnabledFlags(), (std::vector<bool>{false, true, false}));
}

TEST_F(TWinMainFormTest, RemoveUndoHigherAndLowerThroughTheMenuIds) {
  TTypes types = Types({"A", "B", "C"});
  // A starts unchecked while B and C are checked, so its mark can be followed as the row moves.
  types[0]->Enabled = false;
  WriteList(Files.ListFileName, std::move(types));
  StartForm();
  SelectByMessage(0);
  // The rows change from A, B, C to B, A, C. The mark and the selection must travel with A, which
  // is why the marks become true, false, true and row 1 is selected.
  Command(idPopupBase + 7);  // Move item lower
  EXPECT_EQ(Captions(), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(EnabledFlags(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Selected(), 1);
  EXPECT_FALSE(Platform.HostFileExists(Files.RecoveryFileName)) << "a move is not autosaved";
  // The same kind of move through the other id range, which puts A back on top.
  Command(Id(TListCommand::Up));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Selected(), 0);
  SelectByMessage(2);
  // Removing C, the last row, leaves A and B; the selection then falls on row 1. Unlike a move, a
  // removal writes the recovery copy.
  Command(idPopupBase + 3);  // Remove item
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Selected(), 1) << "the new last row";
  EXPECT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));
  SelectByMessage(0);
  // A is removed after C, so Undo now holds A and C is lost for good. The list goes from A, B to
  // B, and Undo makes it B, A, with A still unchecked.
  Command(Id(TListCommand::Rem));
  Command(Id(TListCommand::Undo));
  // Only the second removal comes back, at the end, checked as it was.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false}));
  EXPECT_EQ(PopupEntries()[4].Enabled, false) << "Undo holds nothing now";
}

TEST_F(TWinMainFormTest, CheckMarksRefuseRecycleBinTypesWhileTheBinCannotBeUsed) {
  TTypes types = Types({"Bin one", "Delete", "Bin two"}, false, cmDelete);
  // The types around the middle one use the Recycle Bin, so a refusal for the first must not keep
  // Check All from going on to the others.
  types[0]->Method = cmRecycleBin;
  types[2]->Method = cmRecycleBin;
  WriteList(Files.ListFileName, std::move(types));
  DisableRecycleBin();
  StartForm();
  // The click is taken back: the row stays unchecked and a single message explains why.
  ToggleByMessage(0);
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false}));
  ASSERT_EQ(Dialogs.Count("message"), 1);
  EXPECT_EQ(Dialogs.Shown[0].Caption, "Error");
  EXPECT_EQ(Dialogs.Shown[0].HelpContext, 12);
  EXPECT_NE(Dialogs.Shown[0].Text.find(kBinRefusalSentence), std::string::npos);
  Dialogs.Shown.clear();
  Command(idPopupBase + 12);  // Check All
  // One message for each of the two Recycle Bin types; the type in the middle is checked all the
  // same.
  EXPECT_EQ(Dialogs.Count("message"), 2);
  EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(EnabledFlags(), (std::vector<bool>{false, true, false}));
  // The submenu offers no Recycle Bin for all.
  HMENU menu = Form().BuildPopupMenu();
  // The submenu is found by position, the same 14 under which the enabling test sees its caption.
  HMENU methods = GetSubMenu(menu, 14);
  // Windows sends this message just before a submenu opens, and the window uses it to set the
  // entries' states. The menu is never shown here, so the message is sent by hand before the
  // states are read.
  SendMessageW(Form().Handle(), WM_INITMENUPOPUP, WPARAM(methods), 14);
  EXPECT_TRUE(GetMenuState(methods, idMethodBase + 0, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(methods, idMethodBase + 2, MF_BYCOMMAND) & MF_GRAYED);
  // Destroying the menu destroys its submenus too, so methods must not be used after this.
  DestroyMenu(menu);
}

TEST_F(TWinMainFormTest, MethodForAllKeepsTheCheckMarks) {
  TTypes types = Types({"A", "B"}, true, cmHoldingFolder);
  // One type is unchecked so that a change of method that also touched the marks would be noticed.
  types[1]->Enabled = false;
  WriteList(Files.ListFileName, std::move(types));
  win32::TMainForm& form = StartForm();
  Command(idMethodBase + 2);
  EXPECT_EQ(form.RowType(0)->Method, cmDelete);
  EXPECT_EQ(form.RowType(1)->Method, cmDelete);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false}));
}

TEST_F(TWinMainFormTest, RenamingInPlaceFollowsTheRenameRules) {
  WriteList(Files.ListFileName, Types({"temp", "Other"}));
  win32::TMainForm& form = StartForm();
  // An empty name is refused and an unchanged one does nothing. "Temp" for "temp" differs in
  // letter case alone and still counts as a rename, so it is the one case that writes the recovery
  // copy.
  struct Case {
    const wchar_t* typed;
    const char* expected;
    bool recoveryWritten;
  } cases[] = {{L"", "temp", false}, {L"temp", "temp", false}, {L"Temp", "Temp", true}};
  for (const auto& c : cases) {
    // Removed before each case, so that a file found afterwards must come from this very rename.
    Platform.DeleteHostFile(Files.RecoveryFileName);
    SetFocus(form.lvJunk);
    // The list view opens a label editor just while it has the focus, and it answers with the
    // editor's handle, or with null if the edit was refused.
    const auto editor = HWND(SendMessageW(form.lvJunk, LVM_EDITLABELW, 0, 0));
    ASSERT_NE(editor, nullptr);
    SetWindowTextW(editor, c.typed);
    // Enter in the editor ends the edit.
    SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    EXPECT_EQ(Captions()[0], c.expected) << win32::U(c.typed);
    // The row's text and the type behind it are separate copies of the name, and a refused edit
    // must leave both as they were.
    EXPECT_EQ(form.RowType(0)->Name, c.expected);
    EXPECT_EQ(Platform.HostFileExists(Files.RecoveryFileName), c.recoveryWritten)
        << win32::U(c.typed);
  }
}

// A key as the message loop gets it, with the modifier keys held as given.
void PressKey(win32::TMainForm& Form, HWND Target, UINT Key, bool Ctrl, bool Shift) {
  BYTE keys[256] = {};
  // Shortcuts depend on the modifier keys held down, which a message alone does not carry. The
  // thread's key table is changed instead; the value 0x80 is the bit that marks a key as down.
  GetKeyboardState(keys);
  keys[VK_CONTROL] = Ctrl ? 0x80 : 0;
  keys[VK_SHIFT] = Shift ? 0x80 : 0;
  SetKeyboardState(keys);
  MSG message{Target, WM_KEYDOWN, Key, 1, DWORD(GetMessageTime()), {}};
  // The window gets the first look at the key, as in the program's message loop. If it takes the
  // key, the message must not be dispatched as well, or the key would act twice.
  if (!Form.PreTranslate(message)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Both keys are released again, so that keys pressed later are not read as shortcuts.
  keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
}

TEST_F(TWinMainFormTest, ShortcutsActInTheWindowAndTheListsOwnInTheList) {
  WriteList(Files.ListFileName, Types({"A", "B", "C"}));
  win32::TMainForm& form = StartForm();
  int edited = 0;
  // Stands in for the wizard: it counts its calls and hands back a ready type, so Ins can be
  // tested without a dialog.
  form.SetTypeEditor([&](HWND, const TJunkFileObj&, bool) {
    ++edited;
    return MakeType("New", false, cmDelete, "", "*.new");
  });
  // The cases run in this order on one window, and each starts from the rows and the selection the
  // one before left behind. B is selected first: Ctrl+H lifts it to row 0 and Ctrl+L brings it
  // back, Ctrl+X removes it, and Ctrl+Z returns it at the end. With the focus elsewhere Ctrl+H
  // does nothing unless Shift is held too.
  struct Case {
    const char* what;
    bool listFocused;
    UINT key;
    bool ctrl, shift;
    std::vector<std::string> expected;
    int selected;
  } cases[] = {
      {"Ctrl+H in the list", true, 'H', true, false, {"B", "A", "C"}, 0},
      {"Ctrl+L in the list", true, 'L', true, false, {"A", "B", "C"}, 1},
      {"Ctrl+H elsewhere", false, 'H', true, false, {"A", "B", "C"}, 1},
      {"Ctrl+Shift+H elsewhere", false, 'H', true, true, {"B", "A", "C"}, 0},
      {"Ctrl+Shift+L elsewhere", false, 'L', true, true, {"A", "B", "C"}, 1},
      {"Ctrl+X", true, 'X', true, false, {"A", "C"}, 1},
      {"Ctrl+Z", false, 'Z', true, false, {"A", "C", "B"}, 1},
      {"Ins", true, VK_INSERT, false, false, {"A", "C", "B", "New"}, 1},
  };
  SelectByMessage(1);
  for (const auto& c : cases) {
    SetFocus(c.listFocused ? form.lvJunk : form.btnExit);
    PressKey(form, c.listFocused ? form.lvJunk : form.btnExit, c.key, c.ctrl, c.shift);
    Pump();
    EXPECT_EQ(Captions(), c.expected) << c.what;
    EXPECT_EQ(Selected(), c.selected) << c.what;
  }
  // Ins alone may ask for a new type; none of the other keys does.
  EXPECT_EQ(edited, 1);
  // Ctrl+Enter opens the properties of the selected type; F2 its name's editor.
  std::string caption, description, done;
  // The hook runs when the modal window is shown, reads what it displays, and posts OK. Without
  // that message the modal loop would wait for a user and the key press below would never return.
  win32::TModalLoop::OnShown = [&](HWND Window) {
    caption = WindowText(Window);
    const HWND text = FindWindowExW(Window, nullptr, win32::TRichTextSink::ClassName(), nullptr);
    description = WindowText(text);
    done = WindowText(GetDlgItem(Window, IDOK));
    Screenshot(Window, "propform");
    PostMessageW(Window, WM_COMMAND, IDOK, 0);
  };
  PressKey(form, form.btnExit, VK_RETURN, true, false);
  EXPECT_EQ(caption, "Tidro - junk file type properties");
  EXPECT_EQ(done, "&Done");
  // After the cases above row 1 is selected and the rows are A, C, B, New, so the type described
  // must be C.
  EXPECT_EQ(description.rfind("Type: C (enabled)", 0), 0u) << description;
  EXPECT_NE(description.find("*.tmp"), std::string::npos) << description;
  EXPECT_TRUE(IsWindowEnabled(form.Handle()));
  EXPECT_TRUE(Dialogs.Shown.empty());
  const TIniFile ini(Platform, Files.IniFileName);
  EXPECT_NE(ini.ReadInteger("PropForm Settings", "Right", -1), -1) << "the viewer's placement";
  SetFocus(form.lvJunk);
  PressKey(form, form.lvJunk, VK_F2, false, false);
  // The list view gives null here when no label is being edited, so a handle proves that F2 opened
  // the editor.
  const auto editor = HWND(SendMessageW(form.lvJunk, LVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(WindowText(editor), "C");
}

TEST_F(TWinMainFormTest, TheAboutBoxShowsTheVersionResourcesLines) {
  struct Case {
    win32::TAboutInfo info;
    const char* version;
    const char* copyright;
    bool red;
  } cases[] = {
      {{"3.0.0.12", "(C) Makers", false}, "Tidro - version 3.0.0.12", "(C) Makers", false},
      {{"3.0.0.12", "(C) Makers", true}, "Tidro - beta version 3.0.0.12", "(C) Makers", true},
      {{"", "", false}, "Tidro", kFixedCopyright, false},
      {{"", "", true}, "Tidro beta", kFixedCopyright, true},
  };
  for (const auto& c : cases) {
    win32::TAboutForm form(nullptr, c.info);
    EXPECT_EQ(WindowText(form.Handle()), "About Tidro");
    EXPECT_EQ(WindowText(form.lblVersion), c.version);
    EXPECT_EQ(WindowText(form.lblCopyright), c.copyright);
    EXPECT_EQ(WindowText(form.btnAboutOK), "&OK");
    // A label asks its parent for colours with WM_CTLCOLORSTATIC and a device context. A fresh
    // memory context has black text, so red can come just from the handler, and nothing needs to
    // be painted.
    HDC dc = CreateCompatibleDC(nullptr);
    SendMessageW(form.Handle(), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(form.lblVersion));
    EXPECT_EQ(GetTextColor(dc) == RGB(255, 0, 0), c.red) << c.version;
    DeleteDC(dc);
  }
  // From the main window's button, modally: the window is off while the box is open.
  win32::TMainForm& main = StartForm();
  // Starts as true, the opposite of what is expected, so the check below also fails if the box
  // never opened.
  bool mainEnabled = true;
  std::string caption;
  win32::TModalLoop::OnShown = [&](HWND Window) {
    mainEnabled = IsWindowEnabled(main.Handle());
    caption = WindowText(Window);
    Screenshot(Window, "aboutform");
    // Closes the box through Cancel, although OK is the one button checked above; both ids must
    // end the modal loop.
    PostMessageW(Window, WM_COMMAND, IDCANCEL, 0);
  };
  Click(main.btnAbout);
  EXPECT_FALSE(mainEnabled);
  EXPECT_EQ(caption, "About Tidro");
  EXPECT_TRUE(IsWindowEnabled(main.Handle()));
}

TEST_F(TWinMainFormTest, TheDefaultsChooserAddsTheClickedTypeAndKeepsItsListWidth) {
  WriteList(Files.ListFileName, Types({"Mine"}));
  win32::TMainForm& form = StartForm();
  std::string caption, firstDescription, clickedDescription;
  // Each flag starts with the opposite of its expected value, so a hook that never ran cannot pass
  // as a success.
  bool okAtFirst = false, okAfterEmptyClick = true;
  int rowsShown = 0;
  win32::TModalLoop::OnShown = [&](HWND Window) {
    caption = WindowText(Window);
    const HWND list = FindWindowExW(Window, nullptr, WC_LISTVIEWW, nullptr);
    const HWND text = FindWindowExW(Window, nullptr, win32::TRichTextSink::ClassName(), nullptr);
    const HWND ok = GetDlgItem(Window, IDOK);
    okAtFirst = IsWindowEnabled(ok);
    firstDescription = WindowText(text);
    rowsShown = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    Screenshot(Window, "defaultform");
    // Setting the state selects the row but is not a click, so the NM_CLICK notification a real
    // click causes is sent to the dialog afterwards. Row -1 addresses all items, and with a state
    // of 0 it clears the selection.
    auto click = [&](int Row) {
      LVITEMW item{};
      item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      item.state = Row >= 0 ? item.stateMask : 0;
      SendMessageW(list, LVM_SETITEMSTATE, WPARAM(Row), LPARAM(&item));
      NMITEMACTIVATE nm{};
      nm.hdr = NMHDR{list, UINT_PTR(GetDlgCtrlID(list)), UINT(NM_CLICK)};
      nm.iItem = Row;
      SendMessageW(Window, WM_NOTIFY, nm.hdr.idFrom, LPARAM(&nm));
    };
    click(-1);  // below the last row: nothing selected
    okAfterEmptyClick = IsWindowEnabled(ok);
    click(1);
    clickedDescription = WindowText(text);
    // The splitter right of the list, dragged to make the list 300 pixels wide.
    RECT r;
    GetWindowRect(list, &r);
    // The rectangle comes in screen coordinates while mouse messages carry client coordinates, so
    // both of its corners are converted.
    MapWindowPoints(nullptr, Window, reinterpret_cast<POINT*>(&r), 2);
    // The list starts at margin, so a pointer at margin + 300 asks for a width of 300. With a
    // margin of 8, for example, the drag ends at x = 308.
    const int y = (r.top + r.bottom) / 2, margin = int(r.left);
    SendMessageW(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right + 1, y));
    SendMessageW(Window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(margin + 300, y));
    SendMessageW(Window, WM_LBUTTONUP, 0, MAKELPARAM(margin + 300, y));
    // OK is posted last, after the drag, so the chooser closes with row 1 selected and the new
    // width in place.
    PostMessageW(Window, WM_COMMAND, IDOK, 0);
  };
  Command(idPopupBase + 1);  // Defaults
  EXPECT_EQ(caption, "Tidro - Default junk file types");
  EXPECT_EQ(rowsShown, 13);
  EXPECT_TRUE(okAtFirst);
  EXPECT_FALSE(okAfterEmptyClick);
  EXPECT_EQ(firstDescription.rfind("Type: Backup files", 0), 0u) << firstDescription;
  EXPECT_EQ(clickedDescription.rfind("Type: Borland C++ temporary files", 0), 0u)
      << clickedDescription;
  // The chosen default is added behind the existing type, and as a change to the list it writes
  // the recovery copy.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Mine", "Borland C++ temporary files"}));
  EXPECT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));
  const TIniFile ini(Platform, Files.IniFileName);
  EXPECT_EQ(ini.ReadInteger("DefaultForm Settings", "ListWidth", -1), 300);
  (void)form;
}

TEST_F(TWinMainFormTest, HintsOfControlsAndMenuEntriesGoToPanelOne) {
  WriteList(Files.ListFileName, Types({"A"}));
  win32::TMainForm& form = StartForm();
  // The window itself stands last with an empty hint: moving from a control to the bare window
  // must clear the panel.
  struct Case {
    HWND control;
    const char* hint;
  } cases[] = {{form.btnCleanup, "Process all checked junk file types now"},
               {form.cbTestMode, "If checked, Clean up runs in test mode"},
               {form.btnAbout, "Display version and copyright information"},
               {form.btnExit, "Exit the program"},
               {form.Handle(), ""}};
  for (const auto& c : cases) {
    // Windows sends this message as the mouse moves and names the window under the pointer in
    // wParam, so hints can be tested without moving the real mouse.
    SendMessageW(form.Handle(), WM_SETCURSOR, WPARAM(c.control), MAKELPARAM(HTCLIENT, 0));
    EXPECT_EQ(form.StatusText(1), c.hint);
  }
  SendMessageW(form.Handle(), WM_MENUSELECT, MAKEWPARAM(idPopupBase + 3, MF_STRING), 1);
  EXPECT_EQ(form.StatusText(1), "Remove the highlighted junk file type");
  SendMessageW(form.Handle(), WM_MENUSELECT, MAKEWPARAM(idMethodBase + 0, MF_STRING), 1);
  EXPECT_EQ(form.StatusText(1), "For all types, send removed files to Recycle Bin. ");
  // Flags of 0xFFFF together with a null menu are the standard sign that the menu has closed, and
  // the hint must go with it.
  SendMessageW(form.Handle(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(form.StatusText(1), "");
}

TEST_F(TWinMainFormTest, TestModeAndPlacementAreKeptAcrossStarts) {
  WriteList(Files.ListFileName, Types({"A"}));
  win32::TMainForm& form = StartForm();
  EXPECT_FALSE(Platform.RegKeyExists(TRegRoot::CurrentUser, "Test"));
  Click(form.cbTestMode);
  SetWindowPos(form.Handle(), nullptr, 40, 50, 600, 420, SWP_NOZORDER);
  RECT before;
  GetWindowRect(form.Handle(), &before);
  DestroyForm();
  // The mode is remembered by the key being there at all, not by a value in it.
  EXPECT_TRUE(Platform.RegKeyExists(TRegRoot::CurrentUser, "Test"));
  const TIniFile ini(Platform, Files.IniFileName);
  // Right and Left are both stored as positions, so the width of 600 is their difference; the
  // default -1 for both would give 0.
  EXPECT_EQ(ini.ReadInteger("MainForm Settings", "Right", -1) -
                ini.ReadInteger("MainForm Settings", "Left", -1),
            600);
  // The first window was destroyed before this, so the state of the new one can come just from the
  // registry and the INI file.
  win32::TMainForm& again = StartForm();
  EXPECT_EQ(Button_GetCheck(again.cbTestMode), BST_CHECKED);
  RECT after;
  GetWindowRect(again.Handle(), &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  EXPECT_EQ(after.left, before.left);
  Click(again.cbTestMode);
  DestroyForm();
  // Switching the mode off must remove the key, not merely leave it unchanged.
  EXPECT_FALSE(Platform.RegKeyExists(TRegRoot::CurrentUser, "Test"));
}

TEST_F(TWinMainFormTest, CloseWritesTheListAndRemovesTheRecoveryCopy) {
  WriteList(Files.ListFileName, Types({"A", "B"}));
  StartForm();
  SelectByMessage(0);
  Command(Id(TListCommand::Rem));
  EXPECT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));
  // Exit goes through the normal close: the list is written and the recovery copy, made by the
  // removal, is deleted as no longer needed.
  Command(Id(TListCommand::Exit));
  EXPECT_TRUE(Form().Destroyed());
  EXPECT_FALSE(Platform.HostFileExists(Files.RecoveryFileName));
  std::string error;
  // Read from the file itself and not from the window, so this shows what the next start would
  // load.
  const TJunkList saved = ReadJunkList(Platform.ReadHostFile(Files.ListFileName), error);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]->Name, "B");
}

TEST_F(TWinMainFormTest, ASecondCopyRestoresTheFirstCopysWindow) {
  WriteList(Files.ListFileName, Types({"A"}));
  win32::TMainForm& form = StartForm();
  // The process id in the name keeps this test apart from a running program and from other test
  // processes.
  const std::wstring name = L"Tidro Shared test " + std::to_wstring(GetCurrentProcessId());
  win32::TSingleInstance first(name.c_str());
  // No copy has announced its windows under this name yet, so there is nothing to signal.
  // SetWindows then announces them, and the second object with the same name finds them.
  EXPECT_FALSE(first.SignalRunningCopy());
  first.SetWindows(form.Handle(), form.Handle());
  ShowWindow(form.Handle(), SW_MINIMIZE);
  // The window may become iconic some time after the call, so the test waits before it relies on
  // that state.
  WaitUntil([&] { return IsIconic(form.Handle()); });
  ASSERT_TRUE(IsIconic(form.Handle()));
  win32::TSingleInstance second(name.c_str());
  EXPECT_TRUE(second.SignalRunningCopy());
  // Under Wine the window manager confirms a minimize, and then a restore, a moment later; a
  // late confirmation of the minimize can make the window iconic again after it was restored,
  // as if the user had minimized it once more. Each time that happens the second copy
  // signals again, as a user starting it again would; the window must end restored and stay so.
  int restoredPolls = 0;
  WaitUntil([&] {
    if (IsIconic(form.Handle())) {
      restoredPolls = 0;
      EXPECT_TRUE(second.SignalRunningCopy());
      return false;
    }
    // The window must be found restored 50 times in a row; one minimized poll sets the count back
    // to 0.
    return ++restoredPolls >= 50;
  });
  EXPECT_FALSE(IsIconic(form.Handle()));
}

class TWinRuns : public TWinMainFormTest {
 protected:
  // The run's end reaches the window only through its message queue: these send their
  // message and return without handling the queue, so the run is still active after them.
  void CommandNow(UINT Id) { SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(Id, 0), 0); }
  void ClickNow(HWND Button) { SendMessageW(Button, BM_CLICK, 0, 0); }
  // Changes a row's state as a click would, selection or check mark depending on Mask, so the
  // tests can try both while a run is active.
  void SetRowStateNow(int Row, UINT State, UINT Mask) {
    LVITEMW item{};
    item.stateMask = Mask;
    item.state = State;
    SendMessageW(Form().lvJunk, LVM_SETITEMSTATE, WPARAM(Row), LPARAM(&item));
  }
  // Five files of 5 bytes each under three folders; the sandbox folder c/data is C:\data to the
  // program. First matches two files, Second one, and the unchecked type between them must be
  // passed over.
  void PrepareTypes() {
    for (const char* name : {"one/a.tmp", "one/b.tmp", "one/keep.txt", "two/c.tmp", "mid/d.tmp"})
      Box.WriteFile(std::string("c/data/") + name, "12345");
    TTypes types;
    types.push_back(MakeType("First", true, cmDelete, "C:\\data\\one"));
    types.push_back(MakeType("Skipped", false, cmDelete, "C:\\data\\mid"));
    types.push_back(MakeType("Second", true, cmDelete, "C:\\data\\two"));
    WriteList(Files.ListFileName, std::move(types));
  }
  bool Idle() { return Form().RunState() == rsIdle; }
};

TEST_F(TWinRuns, CountHoldsTheSelectionAndShowsTheSummary) {
  PrepareTypes();
  win32::TMainForm& form = StartForm();
  SelectByMessage(0);
  CommandNow(Id(TListCommand::Count));
  // Until the queue is handled the count runs, and only Stop is on.
  ASSERT_EQ(form.RunState(), rsCounting);
  // The command turns into Stop during the count, while the popup entry stays on but keeps its
  // usual caption.
  EXPECT_EQ(form.CommandCaption(TListCommand::Count), "&Stop");
  SetRowStateNow(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The list was asked to select row 2, and the window must hold row 0, the row of the type being
  // counted.
  EXPECT_EQ(Selected(), 0);
  const auto entries = PopupEntries();
  EXPECT_FALSE(entries[3].Enabled);
  EXPECT_TRUE(entries[10].Enabled);
  EXPECT_EQ(entries[10].Caption, "Coun&t matching files");
  EXPECT_FALSE(IsWindowEnabled(form.btnCleanup));
  EXPECT_FALSE(IsWindowEnabled(form.cbTestMode));
  WaitUntil([&] { return Idle(); });
  ASSERT_EQ(Dialogs.Count("message"), 1);
  // The folder one holds a.tmp and b.tmp, 5 bytes each, so 2 files and 10 bytes; keep.txt does not
  // match. The whole text is compared, including the singular in "1 folder was searched".
  EXPECT_EQ(Dialogs.Shown[0].Text,
            "Tidro has searched for files matching the selected type\r\n\r\n"
            "1 folder was searched\r\n"
            "2 files matched the junk file specifications\r\n"
            "0 files did not meet the date or size restrictions\r\n"
            "0 files were protected by the protect file specifications\r\n\r\n"
            "2 files would be processed\r\n"
            "These files occupy 10 bytes of disk space.");
  EXPECT_EQ(form.CommandCaption(TListCommand::Count), "Coun&t");
  EXPECT_TRUE(Box.Exists("c/data/one/a.tmp"));
}

TEST_F(TWinRuns, TestRunThenCleanupFromTheButton) {
  PrepareTypes();
  win32::TMainForm& form = StartForm();
  Click(form.cbTestMode);
  // Queues the answer No for the question that ends the run, which Dialogs would otherwise have no
  // reply for.
  Dialogs.Answers = {false};
  ClickNow(form.btnCleanup);
  ASSERT_EQ(form.RunState(), rsCleaning);
  EXPECT_EQ(WindowText(form.btnCleanup), "&Stop");
  EXPECT_EQ(form.StatusText(1), "Now testing First...");
  // Hints do not reach the status bar during the run.
  SendMessageW(form.Handle(), WM_SETCURSOR, WPARAM(form.btnExit), MAKELPARAM(HTCLIENT, 0));
  EXPECT_EQ(form.StatusText(1), "Now testing First...");
  // A click on a mark during the run does not change it.
  SetRowStateNow(1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
  // Confirms that the run was still active when the mark was tried; after its end the refusal
  // would prove nothing.
  ASSERT_EQ(form.RunState(), rsCleaning);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, true}));
  WaitUntil([&] { return Idle(); });
  EXPECT_TRUE(Box.Exists("c/data/one/a.tmp"));
  ASSERT_EQ(Dialogs.Count("ask"), 1);
  // Context 14 is the help topic of the test log; the real clean-up below carries 13, the topic of
  // the clean-up log.
  EXPECT_EQ(Dialogs.Shown.back().HelpContext, 14);
  EXPECT_NE(Box.ReadFile("prog/tidro.TEST.TXT").find("a.tmp"), std::string::npos);

  Click(form.cbTestMode);
  Dialogs.Answers = {false};
  Click(form.btnCleanup);
  WaitUntil([&] { return Idle(); });
  EXPECT_FALSE(Box.Exists("c/data/one/a.tmp"));
  EXPECT_FALSE(Box.Exists("c/data/two/c.tmp"));
  EXPECT_TRUE(Box.Exists("c/data/mid/d.tmp"));
  EXPECT_TRUE(Box.Exists("c/data/one/keep.txt"));
  ASSERT_EQ(Dialogs.Count("ask"), 2);
  EXPECT_EQ(Dialogs.Shown.back().Caption, "Confirm");
  EXPECT_EQ(Dialogs.Shown.back().HelpContext, 13);
  // Two checked types remove a.tmp, b.tmp and c.tmp, which makes 3. The file d.tmp belongs to the
  // unchecked type and keep.txt matches no pattern.
  EXPECT_EQ(Dialogs.Shown.back().Text.rfind(
                "Tidro processed 2 junk file types and removed 3 junk files.", 0),
            0u);
  EXPECT_EQ(WindowText(form.btnCleanup), "&Clean up");
  const std::string log = Box.ReadFile("prog/tidro.LOG.TXT");
  EXPECT_NE(log.find("\"First\" files have been deleted permanently"), std::string::npos);
  EXPECT_EQ(log.find("Skipped"), std::string::npos);
}

TEST_F(TWinRuns, ClosingDuringARunFinishesTheWorkerFirst) {
  PrepareTypes();
  win32::TMainForm& form = StartForm();
  ClickNow(form.btnCleanup);
  ASSERT_EQ(form.RunState(), rsCleaning);
  // The message is sent, so it returns when the window has dealt with it. By then the worker must
  // have finished and the window must be gone, without any further handling of the queue.
  SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(form.Destroyed());
  EXPECT_TRUE(Platform.HostFileExists(Files.ListFileName));
  // The log must name the first type even though the window was closed during the run.
  EXPECT_NE(Box.ReadFile("prog/tidro.LOG.TXT").find("First"), std::string::npos);
}

}  // namespace
}  // namespace tidro::test

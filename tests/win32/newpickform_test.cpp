// The Win32 folder picker and its legend, driven through their messages over the sandbox's
// drive C.
#include "winfixture.h"

#include "junktypes/drives.h"
#include "program/inifile.h"
#include "program/placement.h"
#include "win32/guitext.h"
#include "win32/legendform.h"
#include "win32/modalloop.h"
#include "win32/newpickform.h"

namespace tidro::test {
namespace {

using win32::TNewPickForm;

// Fixture for the picker tests. The static helpers read the live tree through window messages, so
// a test checks what the control really holds and not the picker's own records.
class TWinPickTest : public TWinMainFormTest {
 protected:
  TWinPickTest() {
    // "data" gets a subfolder and "keep" gets none, so the tests see both an item that can be
    // opened and one that cannot.
    Box.MakeDir("c/data/logs");
    Box.MakeDir("c/keep");
    // Its name begins with a dot; the tests expect only "data" and "keep" below the drive, so this
    // folder must stay out of the tree.
    Box.MakeDir("c/.hidden");
  }

  // The item's text, picture and check box as the tree view shows them.
  struct TShown {
    std::string Text;
    int Image = -1;
    int State = -1;  // 0 none, 1 empty box, 2 ticked box
    int Children = -1;
  };
  // A failed read returns the defaults, whose -1 values match no state, picture or child count
  // that the tests expect.
  static TShown Shown(HWND Tree, HTREEITEM Item) {
    wchar_t text[260] = {};
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_STATE | TVIF_CHILDREN;
    item.hItem = Item;
    item.pszText = text;
    item.cchTextMax = 260;
    item.stateMask = TVIS_STATEIMAGEMASK;
    if (!SendMessageW(Tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return {};
    // The state image index sits in bits 12 to 15 of the item state, so 0x2000 shifted right by 12
    // gives 2, a ticked box.
    return {win32::U(text), item.iImage, int((item.state & TVIS_STATEIMAGEMASK) >> 12),
            item.cChildren};
  }
  // Sees only the items already inserted, in display order; a folder that has not been opened yet
  // gives an empty list.
  static std::vector<std::string> ChildTexts(HWND Tree, HTREEITEM Item) {
    std::vector<std::string> out;
    for (HTREEITEM c = TreeView_GetChild(Tree, Item); c; c = TreeView_GetNextSibling(Tree, c))
      out.push_back(Shown(Tree, c).Text);
    return out;
  }
  // Returns null when no child has exactly this text.
  static HTREEITEM ChildNamed(HWND Tree, HTREEITEM Item, const std::string& Text) {
    for (HTREEITEM c = TreeView_GetChild(Tree, Item); c; c = TreeView_GetNextSibling(Tree, c))
      if (Shown(Tree, c).Text == Text) return c;
    return nullptr;
  }
  // Selects the item and presses a key in the tree, as the user does.
  void Key(HWND Tree, HTREEITEM Item, WPARAM Key) {
    // The tree applies a key to its selected item, so the selection has to come first. Pump then
    // lets messages posted in response be handled before the test looks at the result.
    TreeView_SelectItem(Tree, Item);
    SendMessageW(Tree, WM_KEYDOWN, Key, 0);
    Pump();
  }
  static bool Checked(HWND Button) {
    return SendMessageW(Button, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  // Flattens the set to "path mode;" for each folder, so that order, paths and modes are compared
  // in one string and a failure prints readably.
  static std::string Text(const TFolderList& Folders) {
    std::string out;
    for (const FolderEntry& f : Folders)
      out += f.Path + " " + std::to_string(f.Mode) + ";";
    return out;
  }
  std::string IniPath() const { return Files.IniFileName; }
  TDrives Drives{Platform, false};
};

// One picker is carried through the whole test, so each step starts from the marks and the
// selection left by the step before.
TEST_F(TWinPickTest, TheTreeOpensOnExpansionAndTheButtonsSetTheMarks) {
  TNewPickForm picker(nullptr, Platform, Drives, IniPath(), Dialogs);
  // An empty set does not leave the tree unmarked: the drive comes up ticked with all subfolders,
  // as the checks below show.
  picker.SetFolders({});
  ShowWindow(picker.Handle(), SW_SHOW);
  Pump();
  const HWND tree = picker.tvDirSel;
  EXPECT_EQ(win32::WindowText(picker.Handle()), "Tidro - Choose folders to search");
  const HTREEITEM root = TreeView_GetRoot(tree);
  const TShown rootShown = Shown(tree, root);
  EXPECT_EQ(rootShown.Text, "Local Drives");
  EXPECT_EQ(rootShown.State, 0);  // the root has no check box
  EXPECT_TRUE(TreeView_GetItemState(tree, root, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(ChildTexts(tree, root), std::vector<std::string>{"C:"});
  const HTREEITEM drive = TreeView_GetChild(tree, root);
  EXPECT_EQ(Shown(tree, drive).State, 2);
  EXPECT_EQ(Shown(tree, drive).Image, fmAllSubs);
  // Nothing below the drive is listed until it is opened.
  EXPECT_EQ(TreeView_GetChild(tree, drive), nullptr);
  // A child count of 1 with no child item present lets the tree offer to expand the drive before
  // its folders are read.
  EXPECT_EQ(Shown(tree, drive).Children, 1);
  // The expand-everything key is ignored; the right arrow opens the drive.
  Key(tree, drive, VK_MULTIPLY);
  EXPECT_EQ(TreeView_GetChild(tree, drive), nullptr);
  EXPECT_EQ(win32::WindowText(picker.pnlFullPath), " C:\\");
  Key(tree, drive, VK_RIGHT);
  EXPECT_EQ(ChildTexts(tree, drive), (std::vector<std::string>{"data", "keep"}));
  const HTREEITEM data = ChildNamed(tree, drive, "data");
  const HTREEITEM keep = ChildNamed(tree, drive, "keep");
  // "data" contains "logs", so it reports a child although it is still unopened; "keep" is empty
  // and gets the picture for that.
  EXPECT_EQ(Shown(tree, data).Children, 1);
  EXPECT_EQ(Shown(tree, keep).Children, 0);
  EXPECT_EQ(Shown(tree, keep).Image, fmNoSubfolders);

  // The drive alone, then unticked: nothing is selected; "data" gets its own check and no
  // subfolders.
  TreeView_SelectItem(tree, drive);
  // The mark buttons act on the selected item, which is why the drive is selected just before.
  Click(picker.btnNoSubs);
  Key(tree, drive, VK_SPACE);
  EXPECT_EQ(Shown(tree, drive).State, 1);
  EXPECT_EQ(Shown(tree, data).State, 1);
  // OK depends on at least one ticked folder, and at this point both the drive and "data" have
  // empty boxes.
  EXPECT_FALSE(IsWindowEnabled(picker.btnOK));
  Key(tree, data, VK_SPACE);
  EXPECT_EQ(Shown(tree, data).State, 2);
  EXPECT_TRUE(Checked(picker.btnFolder));
  Click(picker.btnNoSubs);
  EXPECT_EQ(Shown(tree, data).Image, fmNoSubs);
  // A mark on a folder changes the picture of its parent too, even though the parent's own box
  // stays empty.
  EXPECT_EQ(Shown(tree, drive).Image, fmSomeSubs);
  EXPECT_TRUE(IsWindowEnabled(picker.btnOK));
  TFolderList folders;
  picker.GetFolders(folders);
  // Only "data" is returned; the unticked drive above it adds no entry.
  EXPECT_EQ(Text(folders), "C:\\data\\ 1;");
  Screenshot(picker.Handle(), "newpickform");

  // With nothing selected in the tree OK is refused.
  Key(tree, data, VK_SPACE);
  EXPECT_FALSE(IsWindowEnabled(picker.btnOK));
  // The root cannot be closed.
  Key(tree, root, VK_LEFT);
  EXPECT_TRUE(TreeView_GetItemState(tree, root, TVIS_EXPANDED) & TVIS_EXPANDED);
  // The root has no check box, so selecting it leaves the folder button nothing to set.
  EXPECT_FALSE(IsWindowEnabled(picker.btnFolder));
}

// Windows sends the second press of a double click as WM_LBUTTONDBLCLK in place of another
// WM_LBUTTONDOWN, so both messages have to toggle the box.
TEST_F(TWinPickTest, APressOnACheckBoxTogglesAndADoubleClickNeverOpensTheFolder) {
  TNewPickForm picker(nullptr, Platform, Drives, IniPath(), Dialogs);
  // Loading a set that names "keep" opens the drive, so "data" is already listed, with an empty
  // box.
  picker.SetFolders({{"C:\\keep\\", smFolderAndSubfolders}});
  ShowWindow(picker.Handle(), SW_SHOW);
  Pump();
  const HWND tree = picker.tvDirSel;
  const HTREEITEM drive = TreeView_GetChild(tree, TreeView_GetRoot(tree));
  const HTREEITEM data = ChildNamed(tree, drive, "data");
  ASSERT_NE(data, nullptr);
  // The check box lies left of the folder picture, which lies left of the text.
  const auto boxPoint = [&](HTREEITEM Item) {
    RECT text{};
    // TRUE asks for the rectangle of the text alone, not of the whole row.
    TreeView_GetItemRect(tree, Item, &text, TRUE);
    // Pictures are 16 pixels at 96 DPI and scale with the window, for example 24 at 144 DPI.
    const int side = MulDiv(16, int(GetDpiForWindow(tree)), 96);
    // One full width skips the folder picture and half a width reaches the middle of the box: at
    // 96 DPI that is 16 + 8 = 24 pixels left of the text.
    return MAKELPARAM(text.left - side - side / 2, (text.top + text.bottom) / 2);
  };
  const struct {
    UINT Message;
    // The box state expected after the message: the first press ticks, the double click unticks,
    // and the releases change nothing.
    int State;
  } steps[] = {{WM_LBUTTONDOWN, 2}, {WM_LBUTTONUP, 2}, {WM_LBUTTONDBLCLK, 1}, {WM_LBUTTONUP, 1}};
  for (const auto& step : steps) {
    SendMessageW(tree, step.Message, step.Message == WM_LBUTTONUP ? 0 : MK_LBUTTON, boxPoint(data));
    Pump();
    EXPECT_EQ(Shown(tree, data).State, step.State) << step.Message;
  }
  // The press selected the folder; the folder stayed closed and unread.
  EXPECT_EQ(TreeView_GetSelection(tree), data);
  // A tree view normally expands an item on a double click, so this shows that the picker
  // suppresses that for the check box.
  EXPECT_EQ(TreeView_GetChild(tree, data), nullptr);
  EXPECT_FALSE(TreeView_GetItemState(tree, data, TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST_F(TWinPickTest, ThePopupMenuFollowsTheSelectedFolder) {
  TNewPickForm picker(nullptr, Platform, Drives, IniPath(), Dialogs);
  ShowWindow(picker.Handle(), SW_SHOW);
  Pump();
  const HWND tree = picker.tvDirSel;
  const HTREEITEM drive = TreeView_GetChild(tree, TreeView_GetRoot(tree));
  // Each entry as "caption enabled checked"; separators as "-".
  const auto entries = [&] {
    std::vector<std::string> out;
    // The menu is built anew on each call from the current selection, and the caller must destroy
    // it.
    HMENU menu = picker.BuildPopupMenu();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      wchar_t text[64] = {};
      // Set up afresh for each entry, because GetMenuItemInfoW writes the text length back into
      // cch.
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
      info.dwTypeData = text;
      info.cch = 64;
      GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
      if (info.fType & MFT_SEPARATOR) {
        out.push_back("-");
        continue;
      }
      out.push_back(win32::U(text) + ((info.fState & MFS_GRAYED) ? " off" : " on") +
                    ((info.fState & MFS_CHECKED) ? " ticked" : ""));
    }
    DestroyMenu(menu);
    return out;
  };
  // With no selection the folder entries are greyed, while the legend entry does not depend on a
  // folder and stays enabled.
  TreeView_SelectItem(tree, nullptr);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Select &Folder off", "-", "&ALL subfolders off",
                                                 "&NO subfolders off", "&Listed subfolders off",
                                                 "-", "Le&gend on"}));
  TreeView_SelectItem(tree, drive);
  Click(picker.btnLegend);
  const std::vector<std::string> shown = entries();
  // An assert, because the lines below index up to entry 6.
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(shown[0], "Select &Folder on ticked");
  EXPECT_EQ(shown[6], "Le&gend on ticked");
}

TEST_F(TWinPickTest, PickFoldersReturnsTheNewSetOnOkAndKeepsTheOldOnCancel) {
  const TFolderList before{{"C:\\keep\\", smFolderAndSubfolders}};
  struct TCase {
    // The command id sent to close the picker, IDOK or IDCANCEL.
    int Close;
    bool Accepted;
    TFolderList After;
  } cases[] = {
      // "data" takes its unticked parent's mark, no subfolders, when it is listed.
      {IDOK, true, {{"C:\\data\\", smFolderOnly}, {"C:\\keep\\", smFolderAndSubfolders}}},
      {IDCANCEL, false, before},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> shownBelowDrive;
    // PickFolders does not return until its window closes, so this hook plays the user from inside
    // the modal loop.
    win32::TModalLoop::OnShown = [&](HWND Window) {
      // The picker object is local to PickFolders, so the tree is found by its control id.
      const HWND tree = GetDlgItem(Window, 100);
      const HTREEITEM drive = TreeView_GetChild(tree, TreeView_GetRoot(tree));
      // The loaded set opened the drive on the way to its folder.
      shownBelowDrive = ChildTexts(tree, drive);
      // "data" is ticked in both cases, so that Cancel has a real change to discard.
      Key(tree, ChildNamed(tree, drive, "data"), VK_SPACE);
      // Posted and not sent, so that the hook returns before the close command is handled.
      PostMessageW(Window, WM_COMMAND, WPARAM(c.Close), 0);
    };
    TFolderList folders = before;
    EXPECT_EQ(win32::PickFolders(nullptr, Platform, Drives, IniPath(), Dialogs, folders),
              c.Accepted);
    // Also proves that the hook ran, since the list starts empty for each case.
    EXPECT_EQ(shownBelowDrive, (std::vector<std::string>{"data", "keep"}));
    EXPECT_EQ(Text(folders), Text(c.After)) << c.Close;
  }
  // The picker's placement is kept for the next opening.
  EXPECT_TRUE(HasStoredPlacement(TIniFile(Platform, IniPath()), "NewPickForm"));
}

TEST_F(TWinPickTest, TheLegendShowsTheMarksInWordsAndFollowsItsButton) {
  {
    // The inner scope destroys the picker before the ini file is checked for the stored placement
    // of the legend.
    TNewPickForm picker(nullptr, Platform, Drives, IniPath(), Dialogs);
    ShowWindow(picker.Handle(), SW_SHOW);
    Pump();
    win32::TLegendForm& legend = picker.Legend();
    EXPECT_FALSE(legend.Visible());
    Click(picker.btnLegend);
    EXPECT_TRUE(legend.Visible());
    EXPECT_TRUE(Checked(picker.btnLegend));
    EXPECT_EQ(win32::WindowText(legend.Handle()), "Tidro - Folder Icons Legend");
    std::vector<std::pair<int, std::string>> rows;
    // The legend is a flat list, so walking the siblings of the first root item visits every row.
    for (HTREEITEM i = TreeView_GetRoot(legend.tvLegend); i;
         i = TreeView_GetNextSibling(legend.tvLegend, i)) {
      const TShown s = Shown(legend.tvLegend, i);
      rows.emplace_back(s.Image, s.Text);
    }
    EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{
                        {2, "Search all subfolders that exist now"},
                        {7, "Search all subfolders that exist at clean-up time"},
                        {1, "Search no subfolders"},
                        {3, "Search some subfolders, not all"},
                        {4, "Folder has no subfolders"},
                    }));
    // Shown the first time beside the picker, not over it.
    RECT a, b;
    GetWindowRect(picker.Handle(), &a);
    GetWindowRect(legend.Handle(), &b);
    RECT overlap;
    // IntersectRect returns zero when the two rectangles share no area.
    EXPECT_FALSE(IntersectRect(&overlap, &a, &b));
    Screenshot(legend.Handle(), "legendform");
    Click(legend.btnOK);
    // The legend's own OK button only hides it, and the picker's button must follow so that the
    // two never disagree.
    EXPECT_FALSE(legend.Visible());
    EXPECT_FALSE(Checked(picker.btnLegend));
  }
  EXPECT_TRUE(HasStoredPlacement(TIniFile(Platform, IniPath()), "LegendForm"));
}

}  // namespace
}  // namespace tidro::test

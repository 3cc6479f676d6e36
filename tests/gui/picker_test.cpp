/*
 * Drives the folder picker and its legend window with synthetic Qt events, triggered actions and
 * direct calls, then checks the tree, the enabled commands, the resulting folder list and the
 * settings that outlive a closed window. Each test starts from its own fixture with two fake
 * drives, opens the picker on them and finds tree items by path to aim clicks and keys at. The
 * helpers that use the form need Open to have run first. Destroying the picker is part of the
 * tested behaviour: the window placements are in the settings file once that is done, so the tests
 * on remembered places close it before they read the file or open the next picker.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "guifixture.h"
#include "junktypes/drives.h"
#include "picker/legendform.h"
#include "picker/newpickform.h"
#include "platform/fake/fakeplatform.h"
#include "program/inifile.h"
#include "support/sandbox.h"
#include "userinput.h"

namespace tidro {
namespace {

class PickerTest : public ::testing::Test {
 protected:
  // The folder set covers the cases the tests need: C: has a nested branch (Windows), a folder
  // without subfolders (Temp) and a dot folder, and D: has one plain folder. Windows is created
  // before Temp, so a tree that lists Temp first has been sorted. The member Drives is already
  // constructed when this body adds the two drives.
  PickerTest() {
    for (const char* Dir :
         {"c/Windows/Temp/a", "c/Windows/System32", "c/Temp", "c/.hidden/x", "d/Data"})
      Box.MakeDir(Dir);
    Platform.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
    Platform.AddDrive('D', TDriveType::Fixed, Box.Path("d"));
    Ini = Box.Path("tidro.INI");
  }

  // Destroys the previous picker before building the next one. With the assignment alone, the new
  // form would be constructed while the old one still existed, and so before the old placements
  // were saved. References to the earlier form and its items are invalid after this call. The
  // event loop runs once so that the shown window is laid out before item rectangles are asked
  // for.
  TNewPickForm& Open() {
    Form.reset();
    Form = std::make_unique<TNewPickForm>(Platform, Drives, Ini, Dialogs);
    Form->show();
    QApplication::processEvents();
    return *Form;
  }
  // Goes from path to model node to tree item, and returns null when the tree has no such node.
  // The empty path names the root, and drives and folders are written with a closing backslash.
  QTreeWidgetItem* Item(const std::string& Path) {
    TFolderNode* Node = Form->Tree().FindNode(Path);
    return Node ? Form->ItemOf(*Node) : nullptr;
  }
  // A Qt scroll area receives its mouse events on the viewport, and visualItemRect answers in
  // viewport coordinates, so points from the two helpers below can be used here unchanged.
  QWidget* Viewport() { return Form->tvDirSel->viewport(); }
  void Mouse(QEvent::Type Type, const QPoint& Pos, Qt::MouseButton Button) {
    QMouseEvent E(Type, Pos, Viewport()->mapToGlobal(Pos), Button,
                  Type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(Button),
                  Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &E);
  }
  // Moves to the point and presses the button there.
  void Click(const QPoint& Pos, Qt::MouseButton Button = Qt::LeftButton) {
    Mouse(QEvent::MouseMove, Pos, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, Pos, Button);
    Mouse(QEvent::MouseButtonRelease, Pos, Button);
  }
  // Aims 8 pixels inside the left edge of the item, where the check box is drawn, while TextOf
  // aims 50 pixels in. For an item whose rectangle starts at x = 40 that gives 48 and 90.
  // ClickOnACheckBoxSelectsAndToggles verifies both offsets with OnStateIcon.
  QPoint CheckBoxOf(QTreeWidgetItem* I) {
    const QRect R = Form->tvDirSel->visualItemRect(I);
    return QPoint(R.left() + 8, R.center().y());
  }
  QPoint TextOf(QTreeWidgetItem* I) {
    const QRect R = Form->tvDirSel->visualItemRect(I);
    return QPoint(R.left() + 50, R.center().y());
  }
  // Sends the key press straight to the tree, so the test does not depend on which window has the
  // keyboard focus.
  void Key(int KeyCode, Qt::KeyboardModifiers Modifiers = Qt::NoModifier,
           const QString& Text = {}) {
    QKeyEvent E(QEvent::KeyPress, KeyCode, Modifiers, Text);
    QApplication::sendEvent(Form->tvDirSel, &E);
  }
  TFolderList Result() {
    TFolderList F;
    Form->GetFolders(F);
    return F;
  }

  // The order of these members matters. Drives is initialised from Platform, which must therefore
  // come first, and Form stands last so that it is destroyed first, while the platform, drives and
  // dialogs it was given still exist.
  test::TSandbox Box;
  TFakePlatform Platform;
  TDrives Drives{Platform, false};
  std::string Ini;
  test::TScriptDialogs Dialogs;
  std::unique_ptr<TNewPickForm> Form;
};

TEST_F(PickerTest, OpensWithEveryDriveAndTheCommands) {
  TNewPickForm& F = Open();
  EXPECT_EQ(F.windowTitle(), "Tidro - Choose folders to search");
  EXPECT_GE(F.minimumWidth(), 320);
  EXPECT_GE(F.minimumHeight(), 240);
  ASSERT_EQ(F.tvDirSel->topLevelItemCount(), 1);
  QTreeWidgetItem* Root = F.tvDirSel->topLevelItem(0);
  EXPECT_EQ(Root->text(0), "Local Drives");
  EXPECT_TRUE(Root->isExpanded());
  ASSERT_EQ(Root->childCount(), 2);
  EXPECT_EQ(Root->child(0)->text(0), "C:");
  EXPECT_EQ(Root->child(1)->text(0), "D:");
  EXPECT_TRUE(F.btnOK->isEnabled());
  EXPECT_TRUE(F.btnOK->isDefault());
  EXPECT_EQ(F.pnlFullPath->text(), "");
  for (const char* Name : {"pnlFullPath", "tvDirSel", "pmDirSel", "btnOK", "btnCancel"})
    EXPECT_NE(F.findChild<QWidget*>(Name), nullptr) << Name;

  // Separators become "-", so one comparison checks the commands, their order and their grouping.
  QStringList Menu;
  for (QAction* A : F.pmDirSel->actions())
    Menu << (A->isSeparator() ? "-" : A->objectName());
  EXPECT_EQ(Menu,
            (QStringList{"aFolder", "-", "aAllSubs", "aNoSubs", "aExistSubs", "-", "aLegend"}));
  EXPECT_EQ(F.aFolder->shortcut(), QKeySequence("Alt+F"));
  EXPECT_EQ(F.aExistSubs->toolTip(),
            "Search all subfolders that exist now, but not any created later");
  // Nothing selected: no command can act.
  for (QAction* A : {F.aFolder, F.aAllSubs, F.aNoSubs, F.aExistSubs})
    EXPECT_FALSE(A->isEnabled()) << A->objectName().toStdString();
}

TEST_F(PickerTest, ExpandingLoadsSortedFoldersWithoutDotFolders) {
  TNewPickForm& F = Open();
  // A drive's folders are read on expansion. Until then it has no children but still shows the
  // expand indicator, as otherwise the user could not open it.
  QTreeWidgetItem* C = Item("C:\\");
  EXPECT_EQ(C->childCount(), 0);
  EXPECT_EQ(C->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  F.tvDirSel->expandItem(C);
  ASSERT_EQ(C->childCount(), 2);
  EXPECT_EQ(C->child(0)->text(0), "Temp");
  EXPECT_EQ(C->child(1)->text(0), "Windows");
  // Temp was found to have no subfolders when C: was loaded, so it offers nothing to expand.
  EXPECT_EQ(C->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  EXPECT_TRUE(F.Tree().FindNode("C:\\")->Expanded());
  F.tvDirSel->collapseItem(C);
  EXPECT_FALSE(F.Tree().FindNode("C:\\")->Expanded());
}

TEST_F(PickerTest, ClickOnACheckBoxSelectsAndToggles) {
  TNewPickForm& F = Open();
  QTreeWidgetItem* C = Item("C:\\");
  ASSERT_TRUE(F.OnStateIcon(CheckBoxOf(C)));
  EXPECT_FALSE(F.OnStateIcon(TextOf(C)));
  EXPECT_FALSE(F.OnStateIcon(CheckBoxOf(Item(""))));  // the root has no check box

  // One click does both jobs: it selects C: and clears its box, which was ticked on opening.
  Click(CheckBoxOf(C));
  EXPECT_EQ(F.SelectedNode(), F.Tree().FindNode("C:\\"));
  EXPECT_FALSE(F.SelectedNode()->Checked());
  EXPECT_EQ(F.pnlFullPath->text(), " C:\\");
  EXPECT_EQ(F.Tree().Root().Mark(), fmSomeSubs);
  EXPECT_FALSE(F.aFolder->isChecked());
  // Clearing the box of C: changes its entry from 0 to 2 and does not drop it from the list; the
  // second click below brings back 0.
  EXPECT_EQ(Result(), (TFolderList{{"C:\\", 2}, {"D:\\", 0}}));

  Click(CheckBoxOf(C));
  EXPECT_TRUE(F.SelectedNode()->Checked());
  EXPECT_TRUE(F.aFolder->isChecked());

  // A click on the text only selects.
  Click(TextOf(Item("D:\\")));
  EXPECT_EQ(F.SelectedNode(), F.Tree().FindNode("D:\\"));
  EXPECT_TRUE(F.SelectedNode()->Checked());
  EXPECT_EQ(Result(), (TFolderList{{"C:\\", 0}, {"D:\\", 0}}));
}

TEST_F(PickerTest, SpaceTogglesTheSelectedFolderButNotTheRoot) {
  TNewPickForm& F = Open();
  F.tvDirSel->setCurrentItem(Item(""));
  Key(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(F.Tree().Root().Mark(), fmAllSubs);
  // The panel shows a space followed by the path. The root has an empty path and gives " ", which
  // differs from the "" shown when nothing is selected.
  EXPECT_EQ(F.pnlFullPath->text(), " ");

  F.tvDirSel->setCurrentItem(Item("D:\\"));
  Key(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_FALSE(F.Tree().FindNode("D:\\")->Checked());
  Key(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_TRUE(F.Tree().FindNode("D:\\")->Checked());
  EXPECT_EQ(F.SelectedNode(), F.Tree().FindNode("D:\\"));
}

TEST_F(PickerTest, ExpandEverythingKeyIsSwallowed) {
  TNewPickForm& F = Open();
  F.tvDirSel->setCurrentItem(Item("C:\\"));
  // In a Qt tree view the asterisk expands everything below the current item, which here would
  // mean reading a whole drive. It is tried from the keypad and from the main keys, and Loaded
  // staying false proves that no folder was read.
  Key(Qt::Key_Asterisk, Qt::KeypadModifier, "*");
  Key(Qt::Key_Asterisk, Qt::NoModifier, "*");
  EXPECT_FALSE(F.Tree().FindNode("C:\\")->Loaded());
  EXPECT_FALSE(Item("C:\\")->isExpanded());
}

TEST_F(PickerTest, RootDoesNotCollapse) {
  TNewPickForm& F = Open();
  QTreeWidgetItem* Root = Item("");
  F.tvDirSel->setCurrentItem(Root);
  // Left normally collapses the current item in a Qt tree. The key, a direct call and a double
  // click are each tried, since they reach the tree by different routes.
  Key(Qt::Key_Left);
  EXPECT_TRUE(Root->isExpanded());
  F.tvDirSel->collapseItem(Root);
  EXPECT_TRUE(Root->isExpanded());
  Mouse(QEvent::MouseButtonDblClick, TextOf(Root), Qt::LeftButton);
  EXPECT_TRUE(Root->isExpanded());
  EXPECT_TRUE(F.Tree().Root().Expanded());
}

TEST_F(PickerTest, RightClickSelectsTheNodeUnderThePointerOrNothing) {
  TNewPickForm& F = Open();
  Click(TextOf(Item("D:\\")), Qt::RightButton);
  EXPECT_EQ(F.SelectedNode(), F.Tree().FindNode("D:\\"));
  EXPECT_TRUE(F.SelectedNode()->Checked()) << "a right click never toggles";
  EXPECT_TRUE(F.aFolder->isEnabled());

  const QRect Last = F.tvDirSel->visualItemRect(Item("D:\\"));
  // D: is the last visible row because C: is still collapsed, so a point 40 pixels below it hits
  // no item.
  Click(QPoint(Last.left() + 10, Last.bottom() + 40), Qt::RightButton);
  EXPECT_EQ(F.SelectedNode(), nullptr);
  EXPECT_EQ(F.pnlFullPath->text(), "");
  EXPECT_FALSE(F.aAllSubs->isEnabled());
}

TEST_F(PickerTest, CommandsFollowTheSelection) {
  TNewPickForm& F = Open();
  F.tvDirSel->expandItem(Item("C:\\"));
  // Expected state of the commands for one selected path. The root is no folder itself, so aFolder
  // is disabled there, and Temp has no subfolders, so aAllSubs and aNoSubs are disabled while
  // aExistSubs stays available.
  struct TRow {
    const char* Path;
    bool Folder, Checked, All, No, Listed;
  };
  for (const TRow& R :
       {TRow{"", false, false, true, true, true}, TRow{"C:\\", true, true, true, true, true},
        TRow{"C:\\Temp\\", true, true, false, false, true}}) {
    F.tvDirSel->setCurrentItem(Item(R.Path));
    EXPECT_EQ(F.aFolder->isEnabled(), R.Folder) << R.Path;
    EXPECT_EQ(F.aFolder->isChecked(), R.Checked) << R.Path;
    EXPECT_EQ(F.aAllSubs->isEnabled(), R.All) << R.Path;
    EXPECT_EQ(F.aNoSubs->isEnabled(), R.No) << R.Path;
    EXPECT_EQ(F.aExistSubs->isEnabled(), R.Listed) << R.Path;
    EXPECT_EQ(F.findChild<QPushButton*>("btnNoSubs")->isEnabled(), R.No) << R.Path;
  }
}

TEST_F(PickerTest, OkOnlyWhileSomethingIsSelected) {
  TNewPickForm& F = Open();
  F.tvDirSel->setCurrentItem(Item(""));
  // Applied to the root, this clears the drives too, which leaves an empty result and so disables
  // OK.
  F.aNoSubs->trigger();
  EXPECT_FALSE(F.btnOK->isEnabled());
  EXPECT_EQ(Item("C:\\")->data(0, Qt::UserRole + 2).toInt(), kImageUnticked);
  EXPECT_EQ(Result(), TFolderList{});

  // Ticking one folder in the tree allows OK again.
  Click(CheckBoxOf(Item("D:\\")));
  EXPECT_TRUE(F.btnOK->isEnabled());
  // The 1 stands for the folder without its subfolders: the box was ticked after the subfolders
  // had been turned off. The button below turns the same entry into 0.
  EXPECT_EQ(Result(), (TFolderList{{"D:\\", 1}}));

  F.findChild<QPushButton*>("btnAllSubs")->click();  // D: is selected
  EXPECT_EQ(Result(), (TFolderList{{"D:\\", 0}}));
  F.tvDirSel->setCurrentItem(Item(""));
  F.aExistSubs->trigger();
  EXPECT_EQ(Result(), (TFolderList{{"C:\\", 0}, {"D:\\", 0}}));
}

TEST_F(PickerTest, LoadedSetOpensItsFoldersAndComesBack) {
  Open();
  // The second path lacks its closing backslash on purpose; GetFolders returns it with one.
  const TFolderList Set{{"C:\\Windows\\Temp\\", 0}, {"D:\\Data", 1}};
  Form->SetFolders(Set);
  EXPECT_TRUE(Item("C:\\")->isExpanded());
  EXPECT_TRUE(Item("C:\\Windows\\")->isExpanded());
  ASSERT_NE(Item("C:\\Windows\\Temp\\"), nullptr);
  EXPECT_EQ(Item("C:\\Windows\\Temp\\")->data(0, Qt::UserRole + 2).toInt(), kImageTicked);
  EXPECT_EQ(Result(), (TFolderList{{"C:\\Windows\\Temp\\", 0}, {"D:\\Data\\", 1}}));
  EXPECT_TRUE(Form->btnOK->isEnabled());

  // A new set replaces the earlier one. Its only folder does not exist, so nothing is selected and
  // OK is disabled.
  Form->SetFolders({{"C:\\Gone\\", 0}});
  EXPECT_FALSE(Form->btnOK->isEnabled());
}

TEST_F(PickerTest, LegendCommandShowsAndHidesTheLegend) {
  TNewPickForm& F = Open();
  TLegendForm* L = F.Legend();
  ASSERT_NE(L, nullptr);
  EXPECT_FALSE(L->isVisible());
  EXPECT_TRUE(L->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(L->windowTitle(), "Tidro - Folder Icons Legend");
  EXPECT_FALSE(F.aLegend->isChecked());

  F.aLegend->trigger();
  EXPECT_TRUE(L->isVisible());
  EXPECT_TRUE(F.aLegend->isChecked());
  const QPoint Where = L->pos();
  F.aLegend->trigger();
  EXPECT_FALSE(L->isVisible());
  EXPECT_FALSE(F.aLegend->isChecked());

  F.findChild<QPushButton*>("btnLegend")->click();
  EXPECT_TRUE(L->isVisible());
  EXPECT_EQ(L->pos(), Where);
  // Closing the legend by its own button must also uncheck the action. Otherwise the next trigger
  // would toggle the action off instead of showing the legend again.
  L->btnOK->click();
  EXPECT_FALSE(L->isVisible());
  EXPECT_FALSE(F.aLegend->isChecked());
  F.aLegend->trigger();
  QKeyEvent Esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(L, &Esc);
  EXPECT_FALSE(L->isVisible());
  EXPECT_FALSE(F.aLegend->isChecked());
}

TEST_F(PickerTest, LegendItemsCannotBeSelected) {
  TNewPickForm& F = Open();
  F.aLegend->trigger();
  QTreeWidget* T = F.Legend()->tvLegend;
  ASSERT_EQ(T->topLevelItemCount(), 5);
  const QStringList Texts{
      "Search all subfolders that exist now", "Search all subfolders that exist at clean-up time",
      "Search no subfolders", "Search some subfolders, not all", "Folder has no subfolders"};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(T->topLevelItem(i)->text(0), Texts[i]);
  EXPECT_EQ(F.Legend()->minimumSize(), F.Legend()->maximumSize()) << "fixed size";

  // Selection is tried both by a mouse press on the third row and from code on the fourth, and
  // neither may leave a selected item.
  const QRect R = T->visualItemRect(T->topLevelItem(2));
  QMouseEvent Press(QEvent::MouseButtonPress, R.center(), T->viewport()->mapToGlobal(R.center()),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(T->viewport(), &Press);
  T->topLevelItem(3)->setSelected(true);
  EXPECT_TRUE(T->selectedItems().isEmpty());
}

TEST_F(PickerTest, PlacementsAreRemembered) {
  TNewPickForm& F = Open();
  F.setGeometry(30, 40, 450, 380);
  F.aLegend->trigger();
  F.Legend()->move(200, 120);
  const QRect Picker = F.geometry();
  const QRect Legend = F.Legend()->geometry();
  Form.reset();  // closes the legend with the picker

  const TIniFile Settings(Platform, Ini);
  // The stored right edge is exclusive, while QRect::right() is the last column inside. With left
  // 30 and width 450, right() is 479 and the file holds 480.
  EXPECT_EQ(Settings.ReadInteger("NewPickForm Settings", "Right", -1), Picker.right() + 1);
  EXPECT_EQ(Settings.ReadInteger("LegendForm Settings", "Left", -1), Legend.left());
  // The legend has a fixed size, so only its position is saved, and reading the absent key returns
  // the default of -1.
  EXPECT_EQ(Settings.ReadInteger("LegendForm Settings", "Right", -1), -1) << "no size";

  TNewPickForm& Again = Open();
  EXPECT_EQ(Again.geometry(), Picker);
  EXPECT_FALSE(Again.Legend()->isVisible());
  Again.aLegend->trigger();
  EXPECT_EQ(Again.Legend()->geometry().topLeft(), Legend.topLeft());
}

// The first showing of the legend puts it beside the picker: right of it where the screen
// has room, else left of it. Pressed with the mouse on the picker's Legend button.
TEST_F(PickerTest, LegendFirstOpensBesideThePicker) {
  const QRect Work = QGuiApplication::primaryScreen()->availableGeometry();
  struct {
    const char* Name;
    bool AtLeftEdge;
  } Cases[] = {{"picker at the left edge: legend on its right", true},
               {"picker at the right edge: legend on its left", false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The picker must be gone before the file is removed, because closing it writes the file again
    // and the legend would then open at a remembered place.
    Form.reset();
    std::remove(Ini.c_str());
    TNewPickForm& F = Open();
    // For the right edge, the frame's last column falls on the last column of the work area. With
    // right() at 799 and a frame 460 wide, x is 340 and the frame covers 340 to 799.
    F.move(C.AtLeftEdge ? Work.left() : Work.right() + 1 - F.frameGeometry().width(),
           Work.top() + 20);
    test::ShowActive(&F);
    auto* Button = F.findChild<QPushButton*>("btnLegend");
    test::UserClick(Button, Button->rect().center());
    TLegendForm* L = F.Legend();
    ASSERT_TRUE(L->isVisible());
    const QRect Picker = F.frameGeometry();
    const QRect Legend = L->frameGeometry();
    if (C.AtLeftEdge)
      EXPECT_GE(Legend.left(), Picker.right());
    else
      EXPECT_LE(Legend.right(), Picker.left());
    EXPECT_EQ(Legend.top(), Picker.top());
    EXPECT_TRUE(Work.contains(Legend)) << "inside the screen";
  }
  // Later showings keep the place the user gave it, across pickers.
  Form->Legend()->move(Work.left() + 5, Work.top() + 7);
  const QPoint Moved = Form->Legend()->pos();
  Form.reset();
  TNewPickForm& Again = Open();
  Again.aLegend->trigger();
  EXPECT_EQ(Again.Legend()->pos(), Moved);
}

// A settings file that cannot be written is reported by the picker and by the legend, in
// the standard error box, as the other windows do.
TEST_F(PickerTest, SettingsWriteErrorsAreShown) {
  // Must be set before Open, which passes the path to the form's constructor.
  Ini = Box.Path("missing/tidro.INI");  // its folder does not exist
  TNewPickForm& F = Open();
  F.aLegend->trigger();
  Form.reset();
  // One report comes from the picker and one from the legend. They can be counted after the form
  // is gone because Dialogs belongs to the fixture.
  ASSERT_EQ(Dialogs.Count("exception"), 2);
  for (const auto& Shown : Dialogs.Shown)
    EXPECT_NE(Shown.Text.find("missing/tidro.INI"), std::string::npos) << Shown.Text;
}

}  // namespace
}  // namespace tidro

// Every window as a screen reader and a keyboard-only user meet it: the accessible tree of
// each window and wizard page (names, roles), and the keys that open menus, press focused
// buttons, close the help window and stop a run.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <map>

#include "app/aboutform.h"
#include "app/defaultform.h"
#include "app/propform.h"
#include "app/qtdispatcher.h"
#include "forms/checkableitems.h"
#include "forms/foundform.h"
#include "forms/helpform.h"
#include "guifixture.h"
#include "junktypes/drives.h"
#include "layoutcheck.h"
#include "picker/legendform.h"
#include "picker/newpickform.h"
#include "runs/runcontroller.h"
#include "userinput.h"
#include "wizard/nameform.h"
#include "wizard/specform.h"
#include "wizard/typewiz.h"

namespace tidro::test {
namespace {

class TAccessibilityTest : public TMainFormTest {
 protected:
  TAccessibilityTest() : Drives(Platform, false), Env{Platform, Drives, Dispatcher} {}

  TQtDispatcher Dispatcher;
  TDrives Drives;
  TSearchEnv Env;
};

bool Interactive(QAccessible::Role Role) {
  switch (Role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::ButtonMenu:
      return true;
    default:
      return false;
  }
}

std::string RoleName(QAccessible::Role Role) {
  static const std::map<QAccessible::Role, const char*> names = {
      {QAccessible::PushButton, "button"},
      {QAccessible::CheckBox, "check box"},
      {QAccessible::RadioButton, "radio button"},
      {QAccessible::ComboBox, "combo box"},
      {QAccessible::EditableText, "text"},
      {QAccessible::SpinBox, "spin box"},
      {QAccessible::List, "list"},
      {QAccessible::Tree, "tree"},
      {QAccessible::Table, "table"},
      {QAccessible::ButtonMenu, "menu button"}};
  const auto it = names.find(Role);
  return it == names.end() ? std::to_string(int(Role)) : it->second;
}

// Every shown interactive control below Window: "role: name", in tree order.
void Controls(QAccessibleInterface* Node, std::vector<std::string>& Out) {
  for (int i = 0; i < Node->childCount(); ++i) {
    QAccessibleInterface* child = Node->child(i);
    if (!child || child->state().invisible) continue;
    const QAccessible::Role role = child->role();
    if (Interactive(role)) {
      Out.push_back(RoleName(role) + ": " + child->text(QAccessible::Name).toStdString());
      // A list's rows and a tree's items are named by their texts; their own parts are
      // not walked.
      if (role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table ||
          role == QAccessible::ComboBox || role == QAccessible::SpinBox)
        continue;
    }
    Controls(child, Out);
  }
}

std::vector<std::string> ControlsOf(QWidget* Window) {
  std::vector<std::string> out;
  Controls(QAccessible::queryAccessibleInterface(Window), out);
  return out;
}

// The controls without a name ("role: " and nothing after it).
std::string Unnamed(const std::vector<std::string>& Controls) {
  std::string out;
  for (const auto& c : Controls)
    if (c.back() == ' ') out += c + "\n";
  return out;
}

void Dump(const std::string& Window, const std::vector<std::string>& Controls) {
  if (!qEnvironmentVariableIsSet("TIDRO_A11Y_DUMP")) return;
  for (const auto& c : Controls)
    std::printf("%s | %s\n", Window.c_str(), c.c_str());
}

// Every interactive control of every window and wizard page has a name; the main window
// and the help window are frames.
TEST_F(TAccessibilityTest, EveryControlOfEveryWindowHasAName) {
  TMainForm& main = StartForm();
  ShowActive(&main);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&main)->role(), QAccessible::Window);
  struct TExpected {
    QWidget* Window;
    const char* Control;
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> windows;
  windows.emplace_back("main", ControlsOf(&main));

  const auto type = TJunkFileObj::CreateFromTexts("Temp", true, 0, "C:\\data\\", "*.tmp", "k", 0);
  TTypeWiz wizard(nullptr, Context(), Env);
  wizard.LoadJunkType(*type, false);
  wizard.ckRstDate->setChecked(true);
  wizard.ckRstSize->setChecked(true);
  wizard.show();
  for (int page = wpName; page < wpCounts; ++page) {
    wizard.nbWizard->setCurrentIndex(page);
    QCoreApplication::processEvents();
    windows.emplace_back("wizard page " + std::to_string(page), ControlsOf(&wizard));
  }
  wizard.hide();

  TNewPickForm picker(Platform, Drives, Files.IniFileName, Dialogs);
  picker.show();
  picker.aLegend->trigger();
  windows.emplace_back("picker", ControlsOf(&picker));
  windows.emplace_back("legend", ControlsOf(picker.Legend()));
  picker.hide();

  std::vector<std::pair<std::string, std::unique_ptr<QWidget>>> dialogs;
  dialogs.emplace_back("spec", std::make_unique<TSpecForm>(nullptr, Context()));
  dialogs.emplace_back("name", std::make_unique<TNameForm>(nullptr, Context()));
  dialogs.emplace_back("defaults",
                       std::make_unique<TDefaultForm>(nullptr, Context(), Drives, false));
  auto props = std::make_unique<TPropForm>(nullptr, Context(), Drives);
  props->ShowType(*type);
  dialogs.emplace_back("properties", std::move(props));
  dialogs.emplace_back("found", std::make_unique<TFoundForm>(nullptr, Context()));
  dialogs.emplace_back("about", std::make_unique<TAboutForm>(nullptr, TAboutInfo{}));
  for (auto& [name, dialog] : dialogs) {
    dialog->show();
    QCoreApplication::processEvents();
    windows.emplace_back(name, ControlsOf(dialog.get()));
    dialog->hide();
  }
  THelpForm help;
  help.show();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&help)->role(), QAccessible::Window);
  windows.emplace_back("help", ControlsOf(&help));

  for (const auto& [name, controls] : windows) {
    Dump(name, controls);
    EXPECT_FALSE(controls.empty()) << name;
    EXPECT_EQ(Unnamed(controls), "") << name;
  }
  // Names say what a control is, not what it holds.
  const std::vector<std::string>& restrictions = windows[3].second;  // the Deletes page
  for (const char* expected :
       {"combo box: Date or age comparison", "combo box: Size comparison", "combo box: Size units",
        "text: Size", "list: File specifications to process"})
    EXPECT_NE(std::find(restrictions.begin(), restrictions.end(), expected), restrictions.end())
        << expected;
  EXPECT_NE(std::find(windows[0].second.begin(), windows[0].second.end(), "list: Junk file types:"),
            windows[0].second.end());
}

// The status bars are reported and named as such; a cell that shows only a picture (the
// folder list's row of all local drives, whose selection its icon shows) has a name.
TEST_F(TAccessibilityTest, StatusBarsAndPictureCellsHaveNames) {
  TMainForm& main = StartForm();
  ShowActive(&main);
  const auto blank = TJunkFileObj::Create();
  TTypeWiz wizard(nullptr, Context(), Env);
  wizard.LoadJunkType(*blank, false);
  wizard.show();
  for (QWidget* bar :
       {static_cast<QWidget*>(main.StatusBar1), static_cast<QWidget*>(wizard.StatusBar1)}) {
    SCOPED_TRACE(bar->window()->objectName().toStdString());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::StatusBar);
    EXPECT_EQ(node->text(QAccessible::Name), "Status bar");
  }
  wizard.nbWizard->setCurrentIndex(wpDirectories);
  QCoreApplication::processEvents();
  ASSERT_EQ(wizard.lvDirs->topLevelItemCount(), 1);
  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(wizard.lvDirs);
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(tree->tableInterface(), nullptr);
  QAccessibleInterface* folder = tree->tableInterface()->cellAt(0, 0);
  QAccessibleInterface* selection = tree->tableInterface()->cellAt(0, 1);
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(folder->text(QAccessible::Name), "Local drives (C:)");
  EXPECT_EQ(selection->text(QAccessible::Name), "Folder and subfolders");
  // What is shown stays as it was: no text in the cell.
  EXPECT_EQ(wizard.lvDirs->topLevelItem(0)->text(1), "");
  wizard.hide();
}

// Shift+F10 and the Menu key open the popup menu of the list and of the folder tree.
TEST_F(TAccessibilityTest, PopupMenuKeys) {
  WriteList(Files.ListFileName, {});
  TMainForm& main = StartForm();
  ShowActive(&main);
  main.lvJunk->setFocus();
  TNewPickForm picker(Platform, Drives, Files.IniFileName, Dialogs);
  struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
  } keys[] = {{Qt::Key_F10, Qt::ShiftModifier}, {Qt::Key_Menu, Qt::NoModifier}};
  for (const auto& k : keys) {
    ShowActive(&main);
    main.lvJunk->setFocus();
    UserKey(&main, k.Key, k.Modifiers);
    EXPECT_TRUE(main.pmMain->isVisible()) << k.Key;
    UserKey(main.pmMain, Qt::Key_Escape);
    EXPECT_FALSE(main.pmMain->isVisible());

    ShowActive(&picker);
    picker.tvDirSel->setFocus();
    UserKey(&picker, k.Key, k.Modifiers);
    EXPECT_TRUE(picker.pmDirSel->isVisible()) << k.Key;
    UserKey(picker.pmDirSel, Qt::Key_Escape);
    picker.hide();
  }
}

// A focused button takes Return (Add on the Deletes page opens its entry dialog, where
// Return used to move to the next page); Esc closes the help window.
TEST_F(TAccessibilityTest, ReturnPressesTheFocusedButtonAndEscClosesHelp) {
  const auto type = TJunkFileObj::CreateFromTexts("Temp", true, 0, "", "*.tmp", "", 0);
  TTypeWiz wizard(nullptr, Context(), Env);
  wizard.LoadJunkType(*type, false);
  QString opened;
  wizard.ExecDialog = [&opened](QDialog* Dialog) {
    opened = Dialog->objectName();
    return int(QDialog::Rejected);
  };
  ShowActive(&wizard);
  wizard.nbWizard->setCurrentIndex(wpDeletes);
  wizard.btnDelAdd->setFocus();
  UserKey(&wizard, Qt::Key_Return);
  EXPECT_EQ(opened, "SpecForm");
  EXPECT_EQ(wizard.Page(), wpDeletes);
  // Return in the list still goes to the default button (Next).
  wizard.lbDels->setFocus();
  UserKey(&wizard, Qt::Key_Return);
  EXPECT_EQ(wizard.Page(), wpProtects);
  wizard.hide();

  THelpForm help;
  ShowActive(&help);
  UserKey(&help, Qt::Key_Escape);
  EXPECT_FALSE(help.isVisible());
}

// A running clean-up stops with Esc.
TEST_F(TAccessibilityTest, AKeyStopsARunningCleanup) {
  struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
  } keys[] = {{Qt::Key_Escape, Qt::NoModifier}};
  for (const auto& k : keys) {
    for (const char* name : {"one/a.tmp", "two/c.tmp"})
      Box.WriteFile(std::string("c/data/") + name, "12345");
    std::vector<std::unique_ptr<TJunkFileObj>> types;
    types.push_back(MakeType("First", true, cmDelete, "C:\\data\\one"));
    types.push_back(MakeType("Second", true, cmDelete, "C:\\data\\two"));
    WriteList(Files.ListFileName, std::move(types));
    Platform.DeleteHostFile(Files.RecoveryFileName);
    Platform.DeleteHostFile(Files.ListFileName + ".TEST.TXT");
    TMainForm& form = StartForm();
    ShowActive(&form);
    form.cbTestMode->setChecked(true);
    Dialogs.Answers = {false};
    form.btnCleanup->click();  // Clean up
    EXPECT_EQ(form.btnCleanup->text(), "&Stop");
    UserKey(&form, k.Key, k.Modifiers);
    WaitUntil([&] { return form.RunState() == rsIdle; });
    EXPECT_NE(Box.ReadFile("prog/tidro.TEST.TXT").find("**** PROCESSING HALTED BY USER ****"),
              std::string::npos)
        << k.Key;
    EXPECT_EQ(form.btnCleanup->text(), "&Clean up");
    Box.WriteFile("prog/tidro.TEST.TXT", "");
  }
}

// The rows of the list and the folders of the picker are checkable with their check state,
// which follows Space, and the picker's marks are in words.
TEST_F(TAccessibilityTest, CheckMarksAreExposedInBothStates) {
  std::vector<std::unique_ptr<TJunkFileObj>> types;
  types.push_back(MakeType("On", true, cmDelete));
  types.push_back(MakeType("Off", false, cmDelete));
  WriteList(Files.ListFileName, std::move(types));
  TMainForm& main = StartForm();
  ShowActive(&main);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(main.lvJunk);
  ASSERT_EQ(list->childCount(), 2);
  // A check box: Qt 6.4's AT-SPI bridge passes that role, not the checkable state.
  const char* names[] = {"On", "Off"};
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(list->child(row)->role(), QAccessible::CheckBox) << row;
    EXPECT_EQ(list->child(row)->text(QAccessible::Name), names[row]);
    EXPECT_EQ(list->child(row)->parent(), list) << row;
    EXPECT_EQ(list->indexOfChild(list->child(row)), row);
    EXPECT_TRUE(list->child(row)->state().checkable) << row;
    EXPECT_EQ(bool(list->child(row)->state().checked), row == 0) << row;
  }
  main.SelectRow(1);
  main.lvJunk->setFocus();
  UserKey(&main, Qt::Key_Space);
  EXPECT_TRUE(list->child(1)->state().checked);

  Box.MakeDir("c/data/sub");
  TNewPickForm picker(Platform, Drives, Files.IniFileName, Dialogs);
  ShowActive(&picker);
  QTreeWidgetItem* drive = picker.tvDirSel->topLevelItem(0)->child(0);
  ASSERT_NE(drive, nullptr);
  picker.tvDirSel->setCurrentItem(drive);
  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(picker.tvDirSel);
  QAccessibleInterface* driveFace = nullptr;
  for (int i = 0; i < tree->childCount(); ++i)
    if (tree->child(i)->text(QAccessible::Name) == drive->text(0)) driveFace = tree->child(i);
  ASSERT_NE(driveFace, nullptr);
  EXPECT_EQ(driveFace->role(), QAccessible::CheckBox);
  EXPECT_EQ(tree->child(tree->indexOfChild(driveFace)), driveFace);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(picker.tvDirSel)->child(1)->role(),
            QAccessible::TreeItem);  // the computer above the drives has no check box
  EXPECT_TRUE(driveFace->state().checkable);
  const bool before = driveFace->state().checked;
  EXPECT_EQ(driveFace->text(QAccessible::Description),
            "Search all subfolders that exist at clean-up time");
  picker.tvDirSel->setFocus();
  UserKey(&picker, Qt::Key_Space);
  EXPECT_NE(bool(driveFace->state().checked), before);
  UserKey(&picker, Qt::Key_Space);
  EXPECT_EQ(bool(driveFace->state().checked), before);
}

// What a screen reader hears of: the accessibility events Qt sends, recorded while this
// object lives (the offscreen platform has no screen reader, so accessibility is switched
// on by hand, as Qt's own tests do).
struct TAccessibleEvent {
  QAccessible::Event Type;
  QString Name;        // the name of the object or item the event is about
  bool Checked;        // its checked state when the event came
  bool CheckedChange;  // a state-change event that says the checked state changed
};

class TEventRecorder {
 public:
  TEventRecorder() {
    Events().clear();
    Previous_ = QAccessible::installUpdateHandler(&Record);
    Platform()->setActive(true);
  }
  ~TEventRecorder() {
    Platform()->setActive(false);
    QAccessible::installUpdateHandler(Previous_);
  }
  static std::vector<TAccessibleEvent>& Events() {
    static std::vector<TAccessibleEvent> events;
    return events;
  }
  // The events of Type about objects named Name.
  static int Count(QAccessible::Event Type, const QString& Name) {
    int n = 0;
    for (const auto& e : Events())
      n += e.Type == Type && e.Name == Name;
    return n;
  }

 private:
  static QPlatformAccessibility* Platform() {
    return QGuiApplicationPrivate::platformIntegration()->accessibility();
  }
  static void Record(QAccessibleEvent* Event) {
    QAccessibleInterface* face = Event->accessibleInterface();
    TAccessibleEvent e{Event->type(), face ? face->text(QAccessible::Name) : QString(),
                       face && face->state().checked, false};
    if (Event->type() == QAccessible::StateChanged)
      e.CheckedChange = static_cast<QAccessibleStateChangeEvent*>(Event)->changedStates().checked;
    Events().push_back(e);
  }
  QAccessible::UpdateHandler Previous_ = nullptr;
};

// A change of a check mark by Space sends a state-change event for that row or folder, with
// its new state; a run's status texts and the counts page's results send a name-changed
// event with the new text, which is how a screen reader learns of them.
TEST_F(TAccessibilityTest, ChangesAreAnnounced) {
  std::vector<std::unique_ptr<TJunkFileObj>> types;
  types.push_back(MakeType("On", true, cmDelete, "C:\\data\\one"));
  types.push_back(MakeType("Off", false, cmDelete, "C:\\data\\two"));
  WriteList(Files.ListFileName, std::move(types));
  Box.WriteFile("c/data/one/a.tmp", "12345");
  TMainForm& main = StartForm();
  ShowActive(&main);
  TEventRecorder recorder;
  main.SelectRow(0);
  main.lvJunk->setFocus();
  TEventRecorder::Events().clear();
  UserKey(&main, Qt::Key_Down);
  EXPECT_EQ(TEventRecorder::Count(QAccessible::Focus, "Off"), 1);
  // A renamed row says its new name.
  TEventRecorder::Events().clear();
  main.lvJunk->item(1)->setText("Renamed");
  EXPECT_EQ(TEventRecorder::Count(QAccessible::NameChanged, "Renamed"), 1);
  main.lvJunk->item(1)->setText("Off");
  struct {
    bool Checked;
  } marks[] = {{true}, {false}};
  for (const auto& m : marks) {
    TEventRecorder::Events().clear();
    UserKey(&main, Qt::Key_Space);
    int changes = 0;
    for (const auto& e : TEventRecorder::Events())
      if (e.Type == QAccessible::StateChanged && e.CheckedChange) {
        ++changes;
        EXPECT_EQ(e.Name, "Off");
        EXPECT_EQ(e.Checked, m.Checked);
      }
    EXPECT_EQ(changes, 1) << m.Checked;
  }

  // A clean-up run in test mode: its status texts as they change.
  TEventRecorder::Events().clear();
  main.cbTestMode->setChecked(true);
  Dialogs.Answers = {false};
  main.btnCleanup->click();
  WaitUntil([&] { return main.RunState() == rsIdle; });
  EXPECT_GE(TEventRecorder::Count(QAccessible::NameChanged, "Now testing On..."), 1);

  Box.MakeDir("c/data/sub");
  TNewPickForm picker(Platform, Drives, Files.IniFileName, Dialogs);
  ShowActive(&picker);
  QTreeWidgetItem* drive = picker.tvDirSel->topLevelItem(0)->child(0);
  ASSERT_NE(drive, nullptr);
  picker.tvDirSel->setFocus();
  picker.tvDirSel->setCurrentItem(picker.tvDirSel->topLevelItem(0));
  // The focus event of an item names that item: the view's events and its children agree.
  TEventRecorder::Events().clear();
  UserKey(&picker, Qt::Key_Down);
  EXPECT_EQ(TEventRecorder::Count(QAccessible::Focus, drive->text(0)), 1);
  for (const auto& m : marks) {
    TEventRecorder::Events().clear();
    UserKey(&picker, Qt::Key_Space);
    int changes = 0;
    for (const auto& e : TEventRecorder::Events())
      if (e.Type == QAccessible::StateChanged && e.CheckedChange) {
        ++changes;
        EXPECT_EQ(e.Name, drive->text(0));
        EXPECT_NE(e.Checked, m.Checked);  // the drive starts checked
      }
    EXPECT_EQ(changes, 1) << m.Checked;
  }
  // A new mark of the folder changes its description.
  TEventRecorder::Events().clear();
  picker.aNoSubs->trigger();
  EXPECT_EQ(TEventRecorder::Count(QAccessible::DescriptionChanged, drive->text(0)), 1);
  EXPECT_EQ(AccessibleItem(picker.tvDirSel, picker.tvDirSel->indexFromItem(drive))
                ->text(QAccessible::Description),
            "Search no subfolders");
  picker.hide();

  // The counts page's results.
  const auto type = TJunkFileObj::CreateFromTexts("Temp", true, 0, "C:\\data\\", "*.tmp", "", 0);
  TTypeWiz wizard(nullptr, Context(), Env);
  wizard.LoadJunkType(*type, false);
  ShowActive(&wizard);
  TEventRecorder::Events().clear();
  while (wizard.Page() < wpCounts)
    wizard.btnNext->click();
  WaitUntil([&] { return !wizard.Counting(); });
  for (const char* text :
       {"Counting files for \"Temp\"", "1 file matched the junk file specifications\n",
        "1 file would be processed"})
    EXPECT_EQ(TEventRecorder::Count(QAccessible::NameChanged, QString::fromUtf8(text)), 1) << text;
}

double Luminance(const QColor& C) {
  auto channel = [](double V) {
    V /= 255.0;
    return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(C.red()) + 0.7152 * channel(C.green()) + 0.0722 * channel(C.blue());
}

double Contrast(const QColor& A, const QColor& B) {
  const double a = Luminance(A), b = Luminance(B);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The better contrast of the two focus rings at Point against what is there without focus.
double RingContrast(const QImage& Focused, const QImage& Unfocused, const QPoint& Point) {
  const QColor around = Unfocused.pixelColor(Point);
  return std::max(Contrast(Focused.pixelColor(Point), around),
                  Contrast(Focused.pixelColor(Point + QPoint(0, 1)), around));
}

// The weaker contrast of the two outer pixels of a frame's top edge (a ring two pixels wide)
// at X against what is there without focus.
double FrameRingContrast(const QImage& Focused, const QImage& Unfocused, int X) {
  return std::min(Contrast(Focused.pixelColor(X, 0), Unfocused.pixelColor(X, 0)),
                  Contrast(Focused.pixelColor(X, 1), Unfocused.pixelColor(X, 1)));
}

// Focus can be seen: the focused row of the list, the focused folder of the tree and the
// focused read-only text of the Properties dialog show rings at 3:1 or more against what
// surrounds them, and the frames of the three a ring two pixels wide (one pixel only
// darkens the frame's line); selected text is at 4.5:1 or more.
TEST_F(TAccessibilityTest, FocusIsVisible) {
  const QPalette palette = QApplication::palette();
  EXPECT_GE(Contrast(palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText)),
            4.5);
  TMainForm& main = StartForm();
  ShowActive(&main);
  main.SelectRow(1);
  struct {
    const char* Name;
    QWidget* Focus;
    QWidget* Away;
    QWidget* Painted;
    std::function<QPoint()> Where;
  } cases[] = {
      {"list", main.lvJunk, main.btnExit, main.lvJunk->viewport(),
       [&] {
         const QRect row = main.lvJunk->visualItemRect(main.lvJunk->item(1));
         return QPoint(row.center().x(), row.top());
       }},
  };
  TNewPickForm picker(Platform, Drives, Files.IniFileName, Dialogs);
  TPropForm props(nullptr, Context(), Drives);
  props.ShowType(*MakeType("Shown", true, cmDelete));
  for (const auto& c : cases) {
    c.Focus->setFocus();
    QCoreApplication::processEvents();
    const QImage focused = c.Painted->grab().toImage();
    SaveShot(c.Focus->window(), QStringLiteral("focus-") + c.Name);
    c.Away->setFocus();
    QCoreApplication::processEvents();
    const QImage unfocused = c.Painted->grab().toImage();
    EXPECT_NE(focused, unfocused) << c.Name;
    EXPECT_GE(RingContrast(focused, unfocused, c.Where()), 3.0) << c.Name;
  }
  main.lvJunk->setFocus();
  QCoreApplication::processEvents();
  const QImage listFocused = main.lvJunk->grab().toImage();
  main.btnExit->setFocus();
  QCoreApplication::processEvents();
  EXPECT_GE(FrameRingContrast(listFocused, main.lvJunk->grab().toImage(), main.lvJunk->width() / 2),
            3.0);
  // The tree and the read-only text, each in its own window.
  ShowActive(&picker);
  picker.tvDirSel->setCurrentItem(picker.tvDirSel->topLevelItem(0)->child(0));
  picker.tvDirSel->setFocus();
  QCoreApplication::processEvents();
  const QImage treeFocused = picker.tvDirSel->viewport()->grab().toImage();
  SaveShot(&picker, QStringLiteral("focus-tree"));
  picker.btnCancel->setFocus();
  QCoreApplication::processEvents();
  const QImage treeUnfocused = picker.tvDirSel->viewport()->grab().toImage();
  const QRect folder = picker.tvDirSel->visualItemRect(picker.tvDirSel->topLevelItem(0)->child(0));
  EXPECT_GE(RingContrast(treeFocused, treeUnfocused, QPoint(folder.center().x(), folder.top())),
            3.0);
  picker.tvDirSel->setFocus();
  QCoreApplication::processEvents();
  const QImage treeFrameFocused = picker.tvDirSel->grab().toImage();
  picker.btnCancel->setFocus();
  QCoreApplication::processEvents();
  EXPECT_GE(FrameRingContrast(treeFrameFocused, picker.tvDirSel->grab().toImage(),
                              picker.tvDirSel->width() / 2),
            3.0);
  picker.hide();

  ShowActive(&props);
  props.reProps->setFocus();
  QCoreApplication::processEvents();
  const QImage textFocused = props.reProps->grab().toImage();
  SaveShot(&props, QStringLiteral("focus-properties"));
  props.btnOK->setFocus();
  QCoreApplication::processEvents();
  const QImage textUnfocused = props.reProps->grab().toImage();
  EXPECT_GE(FrameRingContrast(textFocused, textUnfocused, props.reProps->width() / 2), 3.0);
}

// The version line of the About box stays readable whatever the palette: a dark theme, the
// usual light grey, and a mid grey where no red reads well.
TEST_F(TAccessibilityTest, TheAboutBoxVersionLineKeepsItsContrast) {
  const QPalette saved = QApplication::palette();
  const QColor windows[] = {QColor(0x35, 0x35, 0x35), QColor(0x1E, 0x1E, 0x1E),
                            QColor(0xF0, 0xF0, 0xF0), QColor(0x76, 0x76, 0x76)};
  const QColor texts[] = {Qt::white, QColor(0xDD, 0xDD, 0xDD), Qt::black, Qt::black};
  for (size_t i = 0; i < std::size(windows); ++i) {
    QPalette palette = saved;
    palette.setColor(QPalette::Window, windows[i]);
    palette.setColor(QPalette::WindowText, texts[i]);
    QApplication::setPalette(palette);
    for (bool beta : {true, false}) {
      TAboutInfo info;
      info.VersionText = "1.2.3";
      info.IsBetaBuild = beta;
      TAboutForm about(nullptr, info);
      const QPalette shown = about.lblVersion->palette();
      EXPECT_GE(Contrast(shown.color(QPalette::WindowText), shown.color(QPalette::Window)), 4.5)
          << windows[i].name().toStdString() << (beta ? " beta" : "");
    }
  }
  QApplication::setPalette(saved);
}

}  // namespace
}  // namespace tidro::test

// The Win32 junk file type wizard and its entry dialogs, driven through their messages over
// the sandbox's drive C: the pages and their buttons, the rules' refusals, a type defined
// with a restriction, a protection and two folders, and a count.
#include "winfixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "junktypes/drives.h"
#include "junktypes/typewizrules.h"
#include "runs/junkdelthread.h"
#include "selection/entrychecks.h"
#include "support/hookplatform.h"
#include "util/datetime.h"
#include "win32/foundform.h"
#include "win32/guitext.h"
#include "win32/modalloop.h"
#include "win32/nameform.h"
#include "win32/newpickform.h"
#include "win32/restrictioneditor.h"
#include "win32/specform.h"
#include "win32/typewiz.h"
#include "win32/windispatcher.h"

namespace tidro::test {
namespace {

using win32::TNameForm;
using win32::TSpecForm;
using win32::TTypeWiz;

// Takes the object pointer out of the window's user data. The cast is unchecked, so T has to be
// the very class whose pointer the window holds; an empty slot comes back as null, which the
// callers assert against.
template <typename T>
T* WindowObject(HWND Window) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
}

// Holds one wizard at a time and works it through window messages. The wizard is shown without its
// modal loop, so a test keeps control between two steps; dialogs that the wizard itself opens do
// run modally and are answered from the TModalLoop::OnShown hook.
class TWinWizTest : public TWinMainFormTest {
 protected:
  // A fixed clock keeps whatever asks the platform for the time independent of the day the tests
  // run.
  TWinWizTest() { Platform.SetNow(TCivilTime{2024, 5, 17, 10, 30, 0, 0, 5}); }
  // OnShown is static and outlives the test, while the hooks put there capture the fixture or
  // locals of a test body, so it is cleared first. The wizard goes next, while the members it was
  // built from still exist, and Pump then handles the messages left behind.
  ~TWinWizTest() override {
    win32::TModalLoop::OnShown = nullptr;
    Wiz_.reset();
    Pump();
  }

  // The reference returned is good until Finish or the next Start, both of which destroy this
  // wizard.
  TTypeWiz& Start(const TJunkFileObj& Type, bool RecycleBinUnusable = false) {
    Wiz_ = std::make_unique<TTypeWiz>(nullptr, win32::TWinContext{Hook, Dialogs, Files}, Env);
    Wiz_->LoadJunkType(Type, RecycleBinUnusable);
    ShowWindow(Wiz_->Handle(), SW_SHOW);
    Pump();
    return *Wiz_;
  }
  TTypeWiz& Start() { return Start(*TJunkFileObj::Create()); }
  // Destroys the wizard in the middle of a test, so that the test can check what is left on disk
  // afterwards.
  void Finish() { Wiz_.reset(); }

  // What the user does.
  void Type(HWND Edit, const std::string& Text) {
    // WM_CHAR goes through the edit control's handling of typed text, limits and filters included,
    // which SetWindowTextW would pass by. The cast to unsigned char keeps a byte above 127 from
    // being sign-extended into a huge character code.
    for (char ch : Text)
      SendMessageW(Edit, WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
    Pump();
  }
  void Next() { Click(Wiz_->btnNext); }
  void Back() { Click(Wiz_->btnBack); }
  // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice would cause is
  // sent by hand; without it the form would not recheck its rules. An Index of -1 clears the
  // selection.
  void Choose(HWND Combo, int Index) {
    SendMessageW(Combo, CB_SETCURSEL, WPARAM(Index), 0);
    SendMessageW(GetParent(Combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Combo), CBN_SELCHANGE),
                 LPARAM(Combo));
    Pump();
  }
  void PickDate(HWND Picker, int Year, int Month, int Day) {
    SYSTEMTIME t{};
    // Starting from the picker's present value keeps its time of day; just the year, month and day
    // are replaced.
    DateTime_GetSystemtime(Picker, &t);
    t.wYear = WORD(Year);
    t.wMonth = WORD(Month);
    t.wDay = WORD(Day);
    DateTime_SetSystemtime(Picker, GDT_VALID, &t);
    // The change notice is built and sent to the parent by hand, so that the form reacts as it
    // does to a date picked by the user.
    NMDATETIMECHANGE change{};
    change.nmhdr.hwndFrom = Picker;
    change.nmhdr.idFrom = UINT_PTR(GetDlgCtrlID(Picker));
    change.nmhdr.code = DTN_DATETIMECHANGE;
    change.st = t;
    SendMessageW(GetParent(Picker), WM_NOTIFY, change.nmhdr.idFrom, LPARAM(&change));
    Pump();
  }
  // Adds an entry through the entry dialog, typed as the user types it.
  void AddSpec(const std::string& Spec) {
    // The hook has to be in place before the click on Add, because that click returns only when
    // the modal dialog has closed. Spec is captured by value. This helper does not clear the hook,
    // so a test that opens another kind of dialog sets its own first.
    win32::TModalLoop::OnShown = [this, Spec](HWND Window) {
      TSpecForm* form = WindowObject<TSpecForm>(Window);
      ASSERT_NE(form, nullptr);
      Type(form->ebSpec, Spec);
      Click(form->btnOK);
    };
    Click(Wiz_->btnDelAdd);
  }
  void AddProtection(const std::string& Protection) {
    // Works like AddSpec, but fills the dialog through SetProtection instead of typing into it.
    win32::TModalLoop::OnShown = [this, Protection](HWND Window) {
      TNameForm* form = WindowObject<TNameForm>(Window);
      ASSERT_NE(form, nullptr);
      form->SetProtection(Protection);
      Click(form->btnOK);
    };
    Click(Wiz_->btnProAdd);
  }
  // Goes on to Page and adds one specification on the way, so that every Next is on.
  void AddSpecOnPage(TTypeWiz& Wiz, int Page) {
    // Both loops end only if the button they press is enabled, since a disabled one leaves the
    // page as it is. The wizard must therefore have a name before this is called, and Page must be
    // the one with the specification list.
    while (Wiz.Page() < Page)
      Next();
    AddSpec("*.tmp");
    while (Wiz.Page() > wpName)
      Back();
  }
  // The defaulted comparison lets a test check the three buttons at once: {true, false, false}
  // means that Back can be pressed while Next and Finish cannot.
  struct TButtons {
    bool Back, Next, Finish;
    bool operator==(const TButtons&) const = default;
  };
  TButtons Buttons() const {
    return {IsWindowEnabled(Wiz_->btnBack) != FALSE, IsWindowEnabled(Wiz_->btnNext) != FALSE,
            IsWindowEnabled(Wiz_->btnFinish) != FALSE};
  }
  static std::vector<std::string> ListTexts(HWND List) {
    std::vector<std::string> out;
    const int n = int(SendMessageW(List, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // LB_GETTEXT is given no buffer size, so an entry has to fit in 511 characters and the
      // terminating null.
      wchar_t text[512] = {};
      SendMessageW(List, LB_GETTEXT, WPARAM(i), LPARAM(text));
      out.push_back(win32::U(text));
    }
    return out;
  }
  // The rows of the Directories list as they show: caption, picture, Selection text.
  struct TDirRow {
    std::string Caption;
    // The picture follows the selection mode: 0 for a folder with its subfolders, 1 for the folder
    // only, 2 for subfolders only. The all-drives row has 0 as well.
    int Image;
    std::string Selection;
    bool operator==(const TDirRow&) const = default;
  };
  std::vector<TDirRow> DirRows() const {
    std::vector<TDirRow> out;
    const HWND list = Wiz_->lvDirs;
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
      wchar_t caption[512] = {}, selection[128] = {};
      // iSubItem stays 0, so this reads the caption and picture of the first column; the Selection
      // text is subitem 1 and needs the second call below.
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_IMAGE;
      item.iItem = i;
      item.pszText = caption;
      item.cchTextMax = 512;
      ListView_GetItem(list, &item);
      ListView_GetItemText(list, i, 1, selection, 128);
      out.push_back({win32::U(caption), item.iImage, win32::U(selection)});
    }
    return out;
  }
  static bool Checked(HWND Button) { return Button_GetCheck(Button) == BST_CHECKED; }
  static bool On(HWND Control) { return IsWindowEnabled(Control) != FALSE; }
  win32::TRestrictionEditor& Panel() { return Wiz_->Restrictions(); }

  // The search holds in the first folder it lists until Released.
  void HoldFirstFolder() {
    // Runs on the search's thread. Entered tells the test that the search is under way, and the
    // loop then keeps it there; once Released is true, later folders pass straight through. A test
    // that calls this must set Released, or its search cannot end.
    Hook.OnListFolder = [this](const std::string&) {
      Entered = true;
      while (!Released)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }

  // The order of these members matters: Drives and Env are built from Hook, and Env from Drives
  // and Dispatcher too. Members are destroyed in reverse, so the wizard, which is given Env, comes
  // last.
  THookPlatform Hook{Platform};
  TDrives Drives{Hook, false};
  win32::TWinDispatcher Dispatcher;
  TSearchEnv Env{Hook, Drives, Dispatcher};
  // Atomic because the test's thread and the search's thread both use them, and one test sets
  // Released from a third thread.
  std::atomic<bool> Entered{false}, Released{false};
  std::unique_ptr<TTypeWiz> Wiz_;
};

TEST_F(TWinWizTest, ANewTypeOpensBlankAndThePagesPassInOrder) {
  TTypeWiz& wiz = Start();
  EXPECT_EQ(win32::WindowText(wiz.Handle()), "Junk file type wizard");
  EXPECT_EQ(wiz.Page(), wpName);
  EXPECT_EQ(win32::WindowText(wiz.ebName), "");
  EXPECT_TRUE(Checked(wiz.cbEnabled));
  EXPECT_TRUE(Checked(wiz.rbRecycle));
  // Back is off because this is the first page, Next because the name is empty, and Finish because
  // the type is incomplete.
  EXPECT_EQ(Buttons(), (TButtons{false, false, false}));
  EXPECT_EQ(wiz.DefaultButton(), TTypeWiz::idNext);
  // A name of more than 32 characters cannot be typed.
  Type(wiz.ebName, std::string(40, 'x'));
  EXPECT_EQ(win32::WindowText(wiz.ebName), std::string(32, 'x'));
  EXPECT_EQ(Buttons(), (TButtons{false, true, false}));
  SetWindowTextW(wiz.ebName, L"Temp files");
  Pump();

  Next();
  EXPECT_EQ(wiz.Page(), wpDirectories);
  // A type without folders is shown as a single row for all drives. That row stands for the
  // absence of a choice, so there is nothing to clear.
  EXPECT_EQ(DirRows(), (std::vector<TDirRow>{{"Local drives (C:)", 0, ""}}));
  EXPECT_FALSE(On(wiz.btnDirClear));
  EXPECT_FALSE(IsWindowVisible(wiz.ebName));
  EXPECT_TRUE(IsWindowVisible(wiz.lvDirs));
  Next();
  EXPECT_EQ(wiz.Page(), wpDeletes);
  // No file specification yet: neither Next nor Finish.
  EXPECT_EQ(Buttons(), (TButtons{true, false, false}));
  EXPECT_FALSE(On(wiz.btnDelEdit));
  EXPECT_FALSE(On(wiz.btnDelClear));
  AddSpec("*.tmp");
  AddSpec("*.tmp");  // no duplicate check
  EXPECT_EQ(ListTexts(wiz.lbDels), (std::vector<std::string>{"*.tmp", "*.tmp"}));
  EXPECT_EQ(Buttons(), (TButtons{true, true, true}));
  EXPECT_TRUE(On(wiz.btnDelClear));

  // Removing the bottom entry selects the new bottom one; removing the only one leaves
  // nothing selected, and Next and Finish off.
  SendMessageW(wiz.lbDels, LB_SETCURSEL, 1, 0);
  // LB_SETCURSEL sends no notification, so the wizard is told of the new selection by hand; that
  // is what turns the Remove button on.
  SendMessageW(wiz.Handle(), WM_COMMAND, MAKEWPARAM(TTypeWiz::idDels, LBN_SELCHANGE),
               LPARAM(wiz.lbDels));
  EXPECT_TRUE(On(wiz.btnDelRem));
  Click(wiz.btnDelRem);
  EXPECT_EQ(SendMessageW(wiz.lbDels, LB_GETCURSEL, 0, 0), 0);
  Click(wiz.btnDelRem);
  EXPECT_EQ(SendMessageW(wiz.lbDels, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_FALSE(On(wiz.btnDelRem));
  EXPECT_EQ(Buttons(), (TButtons{true, false, false}));
  // A disabled Next does nothing.
  Next();
  EXPECT_EQ(wiz.Page(), wpDeletes);
  AddSpec("setup.log");
  Next();
  EXPECT_EQ(wiz.Page(), wpProtects);
  Next();
  EXPECT_EQ(wiz.Page(), wpSummary);
  EXPECT_EQ(Buttons(), (TButtons{true, true, true}));
  Back();
  Back();
  Back();
  Back();
  EXPECT_EQ(wiz.Page(), wpName);
  // Finish looks at the whole type and not at the page shown: it was off on this page while the
  // name and the specification were missing, and is on now that both are there.
  EXPECT_EQ(Buttons(), (TButtons{false, true, true}));
  EXPECT_EQ(wiz.HelpContext(), 3);
}

// Help and F1 open the help file at the topic of the page shown.
TEST_F(TWinWizTest, HelpOpensTheTopicOfThePageShown) {
  Box.WriteFile("prog/tidro.HLP", "<html>");
  TTypeWiz& wiz = Start();
  Click(wiz.btnHelp);
  SetWindowTextW(wiz.ebName, L"Temp files");
  Pump();
  Next();
  HELPINFO f1{};
  f1.cbSize = sizeof f1;
  f1.iContextType = HELPINFO_WINDOW;
  // F1 reaches a window as WM_HELP, so the message is sent directly instead of a key press.
  SendMessageW(wiz.Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&f1));
  const auto requests = Platform.HelpRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].File, Files.HelpFileName);
  // The anchor is built from the page's help context: 3 on the Name page gives context3, and the
  // Directories page after it gives context4.
  EXPECT_EQ(requests[0].Anchor, "context3");
  EXPECT_EQ(requests[1].Anchor, "context4");
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(TWinWizTest, DefinesATypeWithARestrictionAProtectionAndTwoFolders) {
  Box.MakeDir("c/data/logs");
  Box.MakeDir("c/keep");
  TTypeWiz& wiz = Start();
  SetWindowTextW(wiz.ebName, L"Old logs");
  Click(wiz.rbDelete);
  Screenshot(wiz.Handle(), "typewiz-0-name");
  Next();
  // The folder picker opens on all drives; two folders are picked in its tree.
  win32::TModalLoop::OnShown = [this](HWND Window) {
    auto* picker = WindowObject<win32::TNewPickForm>(Window);
    ASSERT_NE(picker, nullptr);
    picker->SetFolders({{"C:\\data\\", smFolderAndSubfolders}, {"C:\\keep\\", smFolderOnly}});
    Click(picker->btnOK);
  };
  Click(wiz.btnDirChange);
  // The rows keep the order in which the picker handed the folders over, and each mode shows both
  // as a picture and as text.
  EXPECT_EQ(DirRows(), (std::vector<TDirRow>{{"C:\\data\\", 0, "Folder and subfolders"},
                                             {"C:\\keep\\", 1, "Folder only"}}));
  EXPECT_TRUE(On(wiz.btnDirClear));
  Screenshot(wiz.Handle(), "typewiz-1-directories");
  Next();
  AddSpec("*.log");
  // Larger than 10 KB.
  Click(Panel().ckRstSize);
  EXPECT_EQ(Buttons(), (TButtons{true, false, false}));  // nothing chosen yet
  Choose(Panel().cbSizeType, 2);
  Type(Panel().ebSizeDat1, "10");
  EXPECT_EQ(Buttons(), (TButtons{true, false, false}));  // no unit yet
  Choose(Panel().cbSizeUnits, 1);
  EXPECT_EQ(Buttons(), (TButtons{true, true, true}));
  Screenshot(wiz.Handle(), "typewiz-2-deletes");
  Next();
  AddProtection("C:\\data\\logs\\keep.log");
  EXPECT_EQ(ListTexts(wiz.lbProts), (std::vector<std::string>{"C:\\data\\logs\\keep.log"}));
  Screenshot(wiz.Handle(), "typewiz-3-protects");
  Next();
  EXPECT_EQ(wiz.Page(), wpSummary);
  EXPECT_NE(win32::WindowText(wiz.reProps).find("Old logs"), std::string::npos);
  Screenshot(wiz.Handle(), "typewiz-4-summary");
  Click(wiz.btnFinish);

  const TJunkFileObj& type = *wiz.GetJunkType();
  EXPECT_EQ(type.Name, "Old logs");
  EXPECT_TRUE(type.Enabled);
  EXPECT_EQ(type.Method, cmDelete);
  ASSERT_EQ(type.Folders.size(), 2u);
  EXPECT_EQ(type.Folders[0].Path, "C:\\data\\");
  EXPECT_EQ(type.Folders[0].Mode, smFolderAndSubfolders);
  EXPECT_EQ(type.Folders[1].Path, "C:\\keep\\");
  EXPECT_EQ(type.Folders[1].Mode, smFolderOnly);
  EXPECT_EQ(type.DeleteSpecs, (TStringList{"*.log"}));
  EXPECT_EQ(type.ProtectSpecs, (TStringList{"C:\\data\\logs\\keep.log"}));
  EXPECT_FALSE(type.RestrictDate);
  EXPECT_FALSE(type.RestrictAge);
  EXPECT_TRUE(type.RestrictSize);
  // The lists' indexes are stored as they stand, and so is the number: index 2, the text 10 and
  // unit index 1 come back as 2, 10 and 1. The size is not converted to bytes, which would have
  // made it 10240.
  EXPECT_EQ(type.SizeCompare, 2);
  EXPECT_EQ(type.Size1, 10);
  EXPECT_EQ(type.SizeUnits, 1);
}

TEST_F(TWinWizTest, EditingShowsTheTypeAndHandsBackTheChangedName) {
  // The values after the two lists come in three groups. The date group is off (false, 0, 0, 0),
  // the age group is true with comparison 3 and ages 1 and 4, and the size group is true with
  // comparison 1, sizes 100 and 0, and unit 2.
  auto type = TJunkFileObj::CreateFull("Backups", false, cmHoldingFolder,
                                       {{"C:\\data\\", smSubfoldersOnly}}, {"*.bak"}, {"x.bak"},
                                       false, 0, 0, 0, true, 3, 1, 4, true, 1, 100, 0, 2);
  TTypeWiz& wiz = Start(*type);
  EXPECT_EQ(win32::WindowText(wiz.ebName), "Backups");
  EXPECT_FALSE(Checked(wiz.cbEnabled));
  EXPECT_TRUE(Checked(wiz.rbBackup));
  EXPECT_FALSE(Checked(wiz.rbRecycle));
  EXPECT_EQ(DirRows(), (std::vector<TDirRow>{{"C:\\data\\", 2, "Subfolders only"}}));
  // The age restriction: "between" 3 days and 1 month; the size: less than 100 MB.
  EXPECT_TRUE(Checked(Panel().ckRstDate));
  EXPECT_TRUE(Checked(Panel().rbAge));
  // Dates and ages share one check box and one comparison list; rbAge tells which of them the
  // comparison applies to.
  EXPECT_EQ(SendMessageW(Panel().cbDateType, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendMessageW(Panel().cbAgeDat1, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(Panel().cbAgeDat2, CB_GETCURSEL, 0, 0), 4);
  EXPECT_TRUE(On(Panel().cbAgeDat2));
  EXPECT_EQ(win32::WindowText(Panel().ebSizeDat1), "100");
  // Comparison 1 needs one value only, so the second box is off and the stored 0 does not matter.
  EXPECT_FALSE(On(Panel().ebSizeDat2));
  Next();
  Next();
  Screenshot(wiz.Handle(), "typewiz-2-deletes-age");
  Back();
  Back();
  // Visiting the Summary page and going back to the Name page to rename the type.
  for (int i = 0; i < 4; ++i)
    Next();
  // Four steps pass Directories, Deletes and Protects and stop at Summary. A fifth would go on to
  // the Counts page and start a search.
  EXPECT_EQ(wiz.Page(), wpSummary);
  for (int i = 0; i < 4; ++i)
    Back();
  SetWindowTextW(wiz.ebName, L"Old backups");
  Pump();
  Click(wiz.btnFinish);
  const TJunkFileObj& result = *wiz.GetJunkType();
  EXPECT_EQ(result.Name, "Old backups");
  EXPECT_EQ(result.Method, cmHoldingFolder);
  EXPECT_TRUE(result.RestrictAge);
  EXPECT_EQ(result.AgeCompare, 3);
  EXPECT_EQ(result.Age1, 1);
  EXPECT_EQ(result.Age2, 4);
  EXPECT_EQ(result.Size1, 100);
  // The caller's type is only read.
  EXPECT_EQ(type->Name, "Backups");
}

TEST_F(TWinWizTest, TheRestrictionRulesKeepNextAndFinishOff) {
  TTypeWiz& wiz = Start();
  SetWindowTextW(wiz.ebName, L"T");
  Next();
  Next();
  AddSpec("*.tmp");
  // The steps below build on each other: every check relies on the boxes, lists and texts as the
  // steps before it left them, so they cannot be reordered freely.
  auto& p = Panel();
  EXPECT_FALSE(On(p.rbDate));
  EXPECT_FALSE(On(p.cbDateType));

  // Date "between" with two untouched pickers: the dates are the same day.
  Click(p.ckRstDate);
  EXPECT_TRUE(On(p.rbDate));
  EXPECT_TRUE(IsWindowVisible(p.dpDateDat1));
  EXPECT_FALSE(IsWindowVisible(p.cbAgeDat1));
  // Ticking the box makes the restriction part of the rules at once, and without a comparison it
  // is incomplete.
  EXPECT_EQ(Buttons(), (TButtons{true, false, false}));
  Choose(p.cbDateType, 3);
  EXPECT_TRUE(On(p.dpDateDat2));
  EXPECT_TRUE(On(p.lblDateAnd));
  EXPECT_EQ(Buttons(), (TButtons{true, false, false}));
  PickDate(p.dpDateDat2, 2024, 6, 1);
  EXPECT_EQ(Buttons(), (TButtons{true, true, true}));

  // Switching to age clears the comparison and brings the age lists to the front.
  Click(p.rbAge);
  // Index 3 chosen for the dates is not carried over to the ages, so the comparison has to be
  // chosen anew before the age lists can count.
  EXPECT_EQ(SendMessageW(p.cbDateType, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_TRUE(IsWindowVisible(p.cbAgeDat1));
  EXPECT_FALSE(IsWindowVisible(p.dpDateDat1));
  EXPECT_EQ(Buttons(), (TButtons{true, false, false}));
  Choose(p.cbDateType, 3);
  Choose(p.cbAgeDat1, 2);
  Choose(p.cbAgeDat2, 2);
  EXPECT_EQ(Buttons(), (TButtons{true, false, false}));  // the same age twice
  Choose(p.cbAgeDat2, 3);
  EXPECT_EQ(Buttons(), (TButtons{true, true, true}));
  // A comparison without a second value clears and disables the second age.
  Choose(p.cbDateType, 1);
  EXPECT_FALSE(On(p.cbAgeDat2));
  EXPECT_EQ(SendMessageW(p.cbAgeDat2, CB_GETCURSEL, 0, 0), CB_ERR);

  // Size: letters cannot be typed, pasted ones are taken out.
  Click(p.ckRstSize);
  Type(p.ebSizeDat1, "a5b");
  EXPECT_EQ(win32::WindowText(p.ebSizeDat1), "5");
  SetWindowTextW(p.ebSizeDat1, L"12a3");
  Pump();
  EXPECT_EQ(win32::WindowText(p.ebSizeDat1), "123");
  Choose(p.cbSizeType, 3);
  Choose(p.cbSizeUnits, 0);
  EXPECT_EQ(Buttons(), (TButtons{true, false, false}));  // no second size
  Type(p.ebSizeDat2, "0123");
  EXPECT_EQ(Buttons(), (TButtons{true, true, true}));  // 123 and 0123 differ as texts
  // "less than" empties and disables the second size box.
  Choose(p.cbSizeType, 1);
  EXPECT_EQ(win32::WindowText(p.ebSizeDat2), "");
  EXPECT_FALSE(On(p.ebSizeDat2));
  // A size beyond 32 bits is no size; unchecking the box takes the size rules away.
  SetWindowTextW(p.ebSizeDat1, L"2147483648");
  Pump();
  EXPECT_EQ(Buttons(), (TButtons{true, false, false}));
  Click(p.ckRstSize);
  EXPECT_FALSE(On(p.ebSizeDat1));
  // The age restriction is still ticked here but complete: comparison 1 with the first age at
  // index 2 needs nothing more. With the size rules gone, no rule is broken.
  EXPECT_EQ(Buttons(), (TButtons{true, true, true}));
  // Leaving the page with an incomplete restriction: Finish stays off on every page.
  Choose(p.cbDateType, -1);
  Back();
  // Next is on because the Directories page has no rule of its own broken, while Finish is held
  // back by the restriction on the page after it.
  EXPECT_EQ(Buttons(), (TButtons{true, true, false}));
}

TEST_F(TWinWizTest, AnUnusableRecycleBinDisablesItsMethodAndTheEnableBox) {
  TTypeWiz& wiz = Start(*TJunkFileObj::Create(), true);
  // A new type starts with the recycle bin as its method. The choice is still shown when the bin
  // is unusable, but it cannot be made again, and the type cannot be enabled until another method
  // is chosen.
  EXPECT_TRUE(Checked(wiz.rbRecycle));
  EXPECT_FALSE(On(wiz.rbRecycle));
  EXPECT_FALSE(On(wiz.cbEnabled));
  Click(wiz.rbBackup);
  EXPECT_TRUE(On(wiz.cbEnabled));
  EXPECT_TRUE(Checked(wiz.rbBackup));
  // The disabled method is no longer the chosen one.
  EXPECT_FALSE(Checked(wiz.rbRecycle));
  Click(wiz.rbDelete);
  EXPECT_FALSE(Checked(wiz.rbBackup));
  EXPECT_FALSE(Checked(wiz.rbRecycle));
  // Finish has not been pressed: GetJunkType gives the type as the controls have it at this
  // moment.
  EXPECT_EQ(wiz.GetJunkType()->Method, cmDelete);
}

TEST_F(TWinWizTest, TheStatusBarShowsTheHintOfADisabledButtonSo) {
  TTypeWiz& wiz = Start();
  // PointerAt takes a point in the wizard's client area, so the middle of the control is converted
  // from screen coordinates. Windows passes mouse input over a disabled control to its parent,
  // which is why the hint is looked up by position.
  const auto centre = [&](HWND Control) {
    RECT r;
    GetWindowRect(Control, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(wiz.Handle(), &p);
    return p;
  };
  wiz.PointerAt(centre(wiz.btnFinish));
  EXPECT_EQ(wiz.StatusText(), "Quit the wizard and accept this file type (disabled)");
  wiz.PointerAt(centre(wiz.btnCancel));
  EXPECT_EQ(wiz.StatusText(), "Quit without adding or editing this junk file type");
  // This point lies on no control with a hint, and moving there must also wipe the hint shown
  // before.
  wiz.PointerAt(POINT{1, 1});
  EXPECT_EQ(wiz.StatusText(), "");
}

TEST_F(TWinWizTest, TheCountsPageCountsTheTypeAndDeletesItsListAtTheEnd) {
  Box.WriteFile("c/data/a.tmp", std::string(1000, 'a'));
  Box.WriteFile("c/data/b.tmp", std::string(1048, 'b'));
  Box.WriteFile("c/data/keep.tmp", "k");
  Box.WriteFile("c/data/other.txt", "o");
  // Of the four files, three match *.tmp. The protection takes keep.tmp out of these, which leaves
  // a.tmp and b.tmp, so the labels below speak of 3, 1 and 2 files.
  auto type = TJunkFileObj::CreateFull(
      "Temp & co", true, cmDelete, {{"C:\\data\\", smFolderAndSubfolders}}, {"*.tmp"}, {"keep.tmp"},
      false, 0, 0, 0, false, 0, 0, 0, false, 0, 0, 0, 0);
  TTypeWiz& wiz = Start(*type);
  for (int i = 0; i < 5; ++i)
    Next();
  EXPECT_EQ(wiz.Page(), wpCounts);
  // Opening the Counts page starts the search, which goes on after Next has returned; the labels
  // hold their final texts only when Counting has turned false.
  WaitUntil([&] { return !wiz.Counting(); });
  EXPECT_EQ(win32::WindowText(wiz.lblTypCount), "Counting files for \"Temp & co\"");
  EXPECT_EQ(win32::WindowText(wiz.lblTypDirs), "1 folder was searched\r\n");
  EXPECT_EQ(win32::WindowText(wiz.lblTypDels), "3 files matched the junk file specifications\r\n");
  EXPECT_EQ(win32::WindowText(wiz.lblTypProts),
            "1 file was protected by the protect file specifications\r\n\r\n");
  EXPECT_EQ(win32::WindowText(wiz.lblTypActual), "2 files would be processed");
  // rfind with position 0 finds the text at the very start or not at all, so this checks the
  // beginning of the label and leaves the size itself open.
  EXPECT_EQ(win32::WindowText(wiz.lblTypSize).rfind("These files occupy ", 0), 0u);
  EXPECT_EQ(Buttons(), (TButtons{true, false, true}));
  EXPECT_TRUE(On(wiz.btnView));
  EXPECT_FALSE(On(wiz.btnStop));
  EXPECT_TRUE(On(wiz.btnCancel));
  EXPECT_EQ(wiz.DefaultButton(), IDOK);
  Screenshot(wiz.Handle(), "typewiz-5-counts");
  std::string list = Box.ReadFile("prog/tidro.$$$.TXT");
  EXPECT_NE(list.find("a.tmp\r\n"), std::string::npos);
  EXPECT_NE(list.find("b.tmp\r\n"), std::string::npos);
  EXPECT_EQ(list.find("keep.tmp"), std::string::npos);
  // View file list shows the count's files, titled after the name box.
  std::vector<std::string> shown;
  std::string caption;
  // The rows are gathered inside the hook because the form exists only while its modal loop runs.
  // Capturing locals by reference works here, since the click on View returns after the form has
  // closed.
  win32::TModalLoop::OnShown = [&](HWND Window) {
    auto* found = WindowObject<win32::TFoundForm>(Window);
    ASSERT_NE(found, nullptr);
    caption = win32::WindowText(Window);
    for (int i = 0; i < found->FileCount(); ++i)
      shown.push_back(found->FileAt(i));
    EXPECT_GT(found->ScrollExtent(), 0);
    Screenshot(Window, "foundform");
    // Without this cancel the form would stay open and the click on View would not return.
    SendMessageW(Window, WM_COMMAND, IDCANCEL, 0);
  };
  Click(wiz.btnView);
  EXPECT_EQ(caption, "Files for \"Temp & co\"");
  // The order in which a folder's files are listed is not part of what is tested, so the names are
  // sorted before they are compared.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"C:\\data\\a.tmp", "C:\\data\\b.tmp"}));
  // Back to the Summary page: Next is the default again.
  Back();
  EXPECT_EQ(wiz.Page(), wpSummary);
  EXPECT_EQ(wiz.DefaultButton(), TTypeWiz::idNext);
  Finish();
  EXPECT_FALSE(Box.Exists("prog/tidro.$$$.TXT"));
}

TEST_F(TWinWizTest, AStoppedCountShowsNoCountsAndGivesTheButtonsBack) {
  Box.WriteFile("c/data/a.tmp", "a");
  auto type = TJunkFileObj::CreateFull("T", true, cmDelete, {}, {"*.tmp"}, {}, false, 0, 0, 0,
                                       false, 0, 0, 0, false, 0, 0, 0, 0);
  // Must come before the pages are walked, as the count starts with the fifth Next. The type has
  // no folders, so the search covers all drives.
  HoldFirstFolder();
  TTypeWiz& wiz = Start(*type);
  for (int i = 0; i < 5; ++i)
    Next();
  // From here on the search is certain to be inside its first folder, so the checks that follow
  // see a count in progress and not one already over.
  WaitUntil([&] { return Entered.load(); });
  EXPECT_TRUE(wiz.Counting());
  EXPECT_EQ(win32::WindowText(wiz.lblTypDirs), kCountOneMoment);
  EXPECT_EQ(Buttons(), (TButtons{false, false, false}));
  EXPECT_FALSE(On(wiz.btnCancel));
  // Esc does nothing while Cancel is off.
  SendMessageW(wiz.Handle(), WM_COMMAND, IDCANCEL, 0);
  // Stop only asks the search to end. The button goes off at once, while the search is still held
  // in its folder.
  Click(wiz.btnStop);
  EXPECT_FALSE(On(wiz.btnStop));
  // The folder is let go only after Stop has been pressed; the other way round, the count could
  // finish normally and show its results.
  Released = true;
  WaitUntil([&] { return !wiz.Counting(); });
  EXPECT_EQ(win32::WindowText(wiz.lblTypCount), kCountStopped);
  EXPECT_EQ(win32::WindowText(wiz.lblTypDirs), "");
  EXPECT_EQ(win32::WindowText(wiz.lblTypDels), "");
  // Next stays off because this is the last page; Back and Finish return although there is no
  // count to show.
  EXPECT_EQ(Buttons(), (TButtons{true, false, true}));
  Screenshot(wiz.Handle(), "typewiz-5-counts-stopped");
  EXPECT_TRUE(On(wiz.btnCancel));
  EXPECT_FALSE(On(wiz.btnView));
}

TEST_F(TWinWizTest, EnterPressesNextOnThePagesAndFinishAfterTheCount) {
  auto type = TJunkFileObj::CreateFull("T", true, cmDelete, {}, {"*.tmp"}, {}, false, 0, 0, 0,
                                       false, 0, 0, 0, false, 0, 0, 0, 0);
  TTypeWiz& wiz = Start(*type);
  // Enter in the name box, as the wizard's modal loop hands it on.
  const auto enter = [&](HWND Focus) {
    SetFocus(Focus);
    // The message is made by hand and given to IsDialogMessageW, which turns Enter into a press of
    // the dialog's default button; a true result means it was handled there.
    MSG message{Focus, WM_KEYDOWN, VK_RETURN, 1, DWORD(GetMessageTime()), {}};
    EXPECT_TRUE(IsDialogMessageW(wiz.Handle(), &message));
    Pump();
  };
  enter(wiz.ebName);
  EXPECT_EQ(wiz.Page(), wpDirectories);
  // Enter has already gone from Name to Directories, so four more steps reach the Counts page.
  for (int i = 0; i < 4; ++i)
    Next();
  ASSERT_EQ(wiz.Page(), wpCounts);
  WaitUntil([&] { return !wiz.Counting(); });
  EXPECT_EQ(wiz.DefaultButton(), IDOK);
  // Enter with no button focused presses the default button: Finish ends the wizard with OK.
  win32::TModalLoop::OnShown = [&](HWND Window) { enter(Window); };
  EXPECT_TRUE(wiz.ShowModal());
}

TEST_F(TWinWizTest, ClosingTheWindowDuringACountStopsTheSearchFirst) {
  Box.WriteFile("c/data/a.tmp", "a");
  auto type = TJunkFileObj::CreateFull("T", true, cmDelete, {}, {"*.tmp"}, {}, false, 0, 0, 0,
                                       false, 0, 0, 0, false, 0, 0, 0, 0);
  HoldFirstFolder();
  TTypeWiz& wiz = Start(*type);
  for (int i = 0; i < 5; ++i)
    Next();
  WaitUntil([&] { return Entered.load(); });
  ASSERT_TRUE(wiz.Counting());
  // The held folder is let go a little later, from another thread: the close waits for it.
  std::thread release([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Released = true;
  });
  // SendMessageW returns when the close has been dealt with. This thread is busy waiting for the
  // search until then, so it could not set Released itself.
  SendMessageW(wiz.Handle(), WM_CLOSE, 0, 0);
  // A std::thread that is still joinable when it is destroyed ends the program, so it is joined
  // before anything else is checked.
  release.join();
  EXPECT_FALSE(wiz.Counting());
  EXPECT_EQ(TJunkDelThread::RunningWorkers(), 0);
  Finish();
  EXPECT_FALSE(Box.Exists("prog/tidro.$$$.TXT"));
}

TEST_F(TWinWizTest, NoFoldersBlanksOrTheAllDrivesEntryOpenWithTheAllDrivesRowAlone) {
  struct TCase {
    const char* What;
    TFolderList Folders;
    std::vector<TDirRow> Rows;
  } const cases[] = {
      {"none", {}, {{"Local drives (C:)", 0, ""}}},
      {"blanks", {{"   ", smFolderOnly}, {"", smSubfoldersOnly}}, {{"Local drives (C:)", 0, ""}}},
      // A stored all-drives entry is a row of the type's own, with its selection.
      {"all drives",
       {{"Local drives (C:)", smFolderAndSubfolders}},
       {{"Local drives (C:)", 0, "Folder and subfolders"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto type = TJunkFileObj::CreateFull("T", true, cmDelete, c.Folders, {"*.tmp"}, {}, false, 0, 0,
                                         0, false, 0, 0, 0, false, 0, 0, 0, 0);
    TTypeWiz& wiz = Start(*type);
    Next();
    EXPECT_EQ(DirRows(), c.Rows);
    EXPECT_FALSE(On(wiz.btnDirClear));
    // Finishing with the all-drives row alone gives no folders.
    EXPECT_TRUE(wiz.GetJunkType()->Folders.empty());
    // Each case gets a fresh wizard, and the INI file below is read when the last one is gone.
    Finish();
  }
  // The window's placement, size included, is kept under the wizard's name.
  EXPECT_NE(Box.ReadFile("prog/tidro.INI").find("[TypeWiz Settings]"), std::string::npos);
}

TEST_F(TWinWizTest, EveryPageLaysOutWholeInTheSmallestWindow) {
  TTypeWiz& wiz = Start();
  SetWindowTextW(wiz.ebName, L"T");
  // 100 by 100 is far below the smallest size allowed, so the window has to stop at its minimum.
  // That minimum grows with the display's scaling: 445 by 330 at 96 dpi becomes 668 by 495 at 144
  // dpi.
  SetWindowPos(wiz.Handle(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  RECT window;
  GetWindowRect(wiz.Handle(), &window);
  const int dpi = int(GetDpiForWindow(wiz.Handle()));
  EXPECT_EQ(window.right - window.left, MulDiv(445, dpi, 96));
  EXPECT_EQ(window.bottom - window.top, MulDiv(330, dpi, 96));
  RECT client;
  GetClientRect(wiz.Handle(), &client);
  RECT bar;
  GetWindowRect(wiz.btnHelp, &bar);
  // A RECT is laid out as two POINTs, so a count of 2 converts both corners from screen to client
  // coordinates. The top of the Help button marks where the button bar begins.
  MapWindowPoints(nullptr, wiz.Handle(), reinterpret_cast<POINT*>(&bar), 2);
  const auto visibleControls = [&] {
    std::vector<std::pair<HWND, RECT>> out;
    for (HWND c = GetWindow(wiz.Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      // Controls of the pages not shown are hidden, so the visible children are those of the
      // present page and the button bar.
      if (!IsWindowVisible(c) || c == wiz.StatusBar1 || GetParent(c) != wiz.Handle()) continue;
      RECT r;
      GetWindowRect(c, &r);
      MapWindowPoints(nullptr, wiz.Handle(), reinterpret_cast<POINT*>(&r), 2);
      if (r.top >= bar.top - 2) continue;  // the button bar
      out.push_back({c, r});
    }
    return out;
  };
  AddSpecOnPage(wiz, wpDeletes);
  for (int page = wpName; page <= wpCounts; ++page) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    ASSERT_EQ(wiz.Page(), page);
    // The labels are measured with their final texts, and the buttons have settled by then.
    if (page == wpCounts) WaitUntil([&] { return !wiz.Counting(); });
    const auto controls = visibleControls();
    EXPECT_FALSE(controls.empty());
    for (size_t i = 0; i < controls.size(); ++i) {
      const RECT& r = controls[i].second;
      EXPECT_GE(r.left, 0);
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.right, client.right);
      EXPECT_LE(r.bottom, bar.top) << win32::WindowText(controls[i].first);
      // No two controls overlap, but for the buttons inside the method's group box.
      for (size_t j = i + 1; j < controls.size(); ++j) {
        if (controls[i].first == wiz.gbMethod || controls[j].first == wiz.gbMethod) continue;
        RECT both;
        // IntersectRect is false for rectangles that merely share an edge, so controls may touch.
        // Starting j at i + 1 tests each pair once.
        EXPECT_FALSE(IntersectRect(&both, &r, &controls[j].second))
            << win32::WindowText(controls[i].first) << " / "
            << win32::WindowText(controls[j].first);
      }
    }
    if (page < wpCounts) Next();
  }
}

TEST_F(TWinWizTest, NewItemInTheMainWindowAddsTheTypeTheWizardDefines) {
  std::vector<std::unique_ptr<TJunkFileObj>> types;
  types.push_back(MakeType("A", true, cmDelete));
  // The list file has to be there before the main window starts, as the row for A comes from it.
  WriteList(Files.ListFileName, std::move(types));
  win32::TMainForm& form = StartForm();
  ASSERT_TRUE(form.CommandEnabled().Add);
  win32::TModalLoop::OnShown = [this](HWND Window) {
    TTypeWiz* wiz = WindowObject<TTypeWiz>(Window);
    ASSERT_NE(wiz, nullptr);
    SetWindowTextW(wiz->ebName, L"From the wizard");
    Click(wiz->btnNext);
    Click(wiz->btnNext);
    win32::TModalLoop::OnShown = [this](HWND Spec) {
      TSpecForm* spec = WindowObject<TSpecForm>(Spec);
      ASSERT_NE(spec, nullptr);
      Type(spec->ebSpec, "*.old");
      Click(spec->btnOK);
    };
    // The click returns once the entry dialog has closed. The type then has a name and a
    // specification, which is what Finish needs to be enabled.
    Click(wiz->btnDelAdd);
    Click(wiz->btnFinish);
  };
  // The wizard runs inside this command from opening to Finish, so the list can be checked as soon
  // as it returns. The new type is placed after A, which makes it row 1.
  Command(win32::idCommandBase + UINT(TListCommand::Add));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "From the wizard"}));
  ASSERT_EQ(form.RowCount(), 2);
  EXPECT_EQ(form.RowType(1)->DeleteSpecs, (TStringList{"*.old"}));
}

}  // namespace
}  // namespace tidro::test

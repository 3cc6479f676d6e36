// The junk file type wizard driven offscreen over a sandbox drive C.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <filesystem>
#include <set>

#include "app/aboutform.h"
#include "app/defaultform.h"
#include "app/propform.h"
#include "app/qtdispatcher.h"
#include "forms/foundform.h"
#include "guifixture.h"
#include "junktypes/drives.h"
#include "layoutcheck.h"
#include "picker/newpickform.h"
#include "support/hookplatform.h"
#include "userinput.h"
#include "util/textutil.h"
#include "wizard/comparecombo.h"
#include "wizard/hintpanel.h"
#include "wizard/nameform.h"
#include "wizard/specform.h"
#include "wizard/typewiz.h"

namespace tidro::test {
namespace {

// Pumps the event loop of the calling thread until Done holds or 60 seconds have passed. Done is
// called once per round and once more for the assertion, so it must give the same answer when
// repeated and change nothing. The assertion returns only from this helper: after a timeout the
// failure is recorded, but the calling test runs on.
void WaitFor(const std::function<bool()>& Done) {
  QElapsedTimer timer;
  timer.start();
  // Done is asked before any event is handled, so a condition that already holds returns without
  // pumping anything. A caller that needs queued events delivered in that case has to process them
  // itself.
  while (!Done() && timer.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  ASSERT_TRUE(Done()) << "the wizard did not get there";
}

// Fixture that builds a wizard over a sandbox folder, with a fake platform, a fixed clock and
// scripted dialogs. Open gives the wizard under test, GoTo walks its pages by button clicks, and
// Fill plays the user in each child dialog the wizard asks to run.
class TWizardTest : public testing::Test {
 protected:
  // Members are constructed in the order of their declarations below, not in the order written
  // here. Platform must stay declared before Hook, Hook before Drives, and Env after Hook, Drives
  // and Dispatcher, because each is built from the ones before it.
  TWizardTest() : Hook(Platform), Drives(Hook, false), Env{Hook, Drives, Dispatcher} {
    // The two folders stand for drive C and for the program's own folder. Tests write below c and
    // expect paths such as C:\data\keep.dat back, while the count list turns up under prog.
    Box.MakeDir("c/data");
    Box.MakeDir("prog");
    Platform.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
    TCivilTime now;
    // A fixed moment, noon on 20 June 2024, so that what the code reads from the platform's clock
    // does not depend on the day of the run.
    now.Year = 2024, now.Month = 6, now.Day = 20, now.Hour = 12;
    Platform.SetNow(now);
    Files = TProgramFiles::ForProgram(Box.Path("prog/tidro"));
  }

  // Built anew on each call from the same three members, so every window of a test reports to the
  // one Dialogs object that the tests later inspect.
  TAppContext Context() { return TAppContext{Hook, Dialogs, Files}; }

  // Loads the type first and installs the dialog hook afterwards, so the hook serves only dialogs
  // opened once loading is done. The wizard is returned without being shown; tests that need
  // focus, keys or the pointer call ShowActive on it.
  std::unique_ptr<TTypeWiz> Open(const TJunkFileObj& Type, bool RecycleBinUnusable = false) {
    auto wizard = std::make_unique<TTypeWiz>(nullptr, Context(), Env);
    wizard->LoadJunkType(Type, RecycleBinUnusable);
    // Fill is looked up when a dialog is due, not when the wizard is opened, so a test can set it
    // just before the action and swap it between two actions. With no Fill set, the dialog counts
    // as a failure and is answered with Rejected, which keeps the test from hanging in a modal
    // loop. The lambda holds the fixture's address, so the wizard must not outlive the fixture.
    wizard->ExecDialog = [this](QDialog* Dialog) {
      EXPECT_TRUE(Fill) << "unexpected window " << Dialog->objectName().toStdString();
      return Fill ? Fill(Dialog) : int(QDialog::Rejected);
    };
    return wizard;
  }

  // Next and Finish only read whether the button is enabled, which is how the wizard shows its
  // verdict on the current input. Neither presses anything.
  static bool Next(TTypeWiz& W) { return W.btnNext->isEnabled(); }
  static bool Finish(TTypeWiz& W) { return W.btnFinish->isEnabled(); }
  // Goes page by page through the real buttons, so each step has to pass the wizard's own checks,
  // unlike a direct setCurrentIndex on the page stack. Arriving at wpCounts this way starts a
  // count. A disabled button ends the walk with a recorded failure, but the calling test
  // continues.
  static void GoTo(TTypeWiz& W, int Page) {
    while (W.Page() < Page) {
      ASSERT_TRUE(W.btnNext->isEnabled()) << "Next disabled on page " << W.Page();
      W.btnNext->click();
    }
    while (W.Page() > Page) {
      ASSERT_TRUE(W.btnBack->isEnabled()) << "Back disabled on page " << W.Page();
      W.btnBack->click();
    }
  }
  // Adds a specification through the entry dialog, typed key by key.
  void AddSpec(TTypeWiz& W, const QString& Spec) {
    // Spec is captured by copy and typed into the dialog when the action opens it. The OK button
    // decides the answer, so a text that the form refuses leads to Rejected and the list stays as
    // it was.
    Fill = [Spec](QDialog* Dialog) {
      auto* form = qobject_cast<TSpecForm*>(Dialog);
      EXPECT_NE(form, nullptr);
      if (!form) return int(QDialog::Rejected);
      TypeKeys(form->ebSpec, Spec);
      return int(form->btnOK->isEnabled() ? QDialog::Accepted : QDialog::Rejected);
    };
    W.aDelAdd->trigger();
    // Clearing Fill makes any later dialog that the test did not plan for show up as an unexpected
    // window.
    Fill = nullptr;
  }

  TSandbox Box;
  TFakePlatform Platform;
  THookPlatform Hook;
  TScriptDialogs Dialogs;
  TProgramFiles Files;
  TQtDispatcher Dispatcher;
  TDrives Drives;
  TSearchEnv Env;
  // Stands in for running a child dialog: it receives the dialog, may type into it or read it, and
  // returns the result code the wizard would get from a modal run.
  std::function<int(QDialog*)> Fill;
};

// Alt+N is Next's access key; the caption shown and read out stays "Next >".
TEST_F(TWizardTest, AltNIsNextAndTheCaptionReadsNext) {
  const auto blank = TJunkFileObj::Create();
  auto w = Open(*blank);
  ShowActive(w.get());
  // Asks the accessibility layer for the name, which is what a screen reader would read out. It
  // can therefore differ from the button's raw text, where an access key would be marked.
  QAccessibleInterface* next = QAccessible::queryAccessibleInterface(w->btnNext);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->text(QAccessible::Name), "Next >");
  // A mnemonic holds its button down for a moment before the click.
  auto settle = [&] {
    // The loop waits at least one round of 10 ms before it looks at the button, since the press
    // may still be on its way, and gives up after 10 seconds so that a button stuck down cannot
    // hang the test.
    QElapsedTimer waited;
    waited.start();
    do
      QTest::qWait(10);
    while (w->btnNext->isDown() && waited.elapsed() < 10000);
  };
  // Disabled (no name yet), the key does nothing.
  UserKey(w.get(), Qt::Key_N, Qt::AltModifier);
  settle();
  EXPECT_EQ(w->Page(), wpName);
  TypeKeys(w->ebName, "Keyed");
  UserKey(w.get(), Qt::Key_N, Qt::AltModifier);
  settle();
  EXPECT_EQ(w->Page(), wpDirectories);
  EXPECT_EQ(next->text(QAccessible::Name), "Next >");
}

TEST_F(TWizardTest, NewTypeFromNothingToFinish) {
  // The file has to exist before the protect dialog is opened further down, because the expected
  // status there is "File exists".
  Box.WriteFile("c/data/keep.dat", "x");
  const auto blank = TJunkFileObj::Create();
  auto w = Open(*blank);
  EXPECT_EQ(w->windowTitle(), "Junk file type wizard");
  EXPECT_EQ(w->Page(), wpName);
  EXPECT_TRUE(w->rbRecycle->isChecked());
  EXPECT_TRUE(w->cbEnabled->isChecked());
  // A type without folders is shown as one row that stands for all local drives, with an empty
  // selection text. The same row turns back into an empty folder list in the finished type.
  ASSERT_EQ(w->lvDirs->topLevelItemCount(), 1);
  EXPECT_EQ(w->lvDirs->topLevelItem(0)->text(0), "Local drives (C:)");
  EXPECT_EQ(w->lvDirs->topLevelItem(0)->text(1), "");
  EXPECT_FALSE(w->btnBack->isEnabled());
  EXPECT_FALSE(Next(*w));
  EXPECT_FALSE(Finish(*w));
  EXPECT_TRUE(w->btnNext->isDefault());

  // The ampersand is typed on purpose: it must come through as plain text in the summary and in
  // the finished type, although Qt reads it as an access key marker in captions.
  TypeKeys(w->ebName, "Temp & co");
  EXPECT_TRUE(Next(*w));
  EXPECT_FALSE(Finish(*w));  // no file specification yet
  GoTo(*w, wpDirectories);
  EXPECT_FALSE(w->adirClear->isEnabled());
  GoTo(*w, wpDeletes);
  EXPECT_FALSE(Next(*w));
  AddSpec(*w, "*.tmp");
  AddSpec(*w, "*.tmp");  // no duplicate check
  ASSERT_EQ(w->lbDels->count(), 2);
  // With a name and at least one file specification the type is complete, so Finish opens here,
  // well before the last page.
  EXPECT_TRUE(Next(*w));
  EXPECT_TRUE(Finish(*w));

  // A size restriction: complete only with a comparison, a size and a unit.
  w->ckRstSize->click();
  EXPECT_FALSE(Next(*w));
  w->cbSizeType->setCurrentIndex(ckBelow);
  // The letter is swallowed by the box, so the keys 1, x, 0, 0 leave "100". The unit is still
  // unchosen at this point, which keeps Next disabled.
  TypeKeys(w->ebSizeDat1, "1x00");
  EXPECT_EQ(w->ebSizeDat1->text(), "100");
  EXPECT_FALSE(Next(*w));
  w->cbSizeUnits->setCurrentIndex(suKB);
  EXPECT_TRUE(Next(*w));

  GoTo(*w, wpProtects);
  Fill = [](QDialog* Dialog) {
    auto* form = qobject_cast<TNameForm*>(Dialog);
    EXPECT_NE(form, nullptr);
    if (!form) return int(QDialog::Rejected);
    // A text with a drive and a path makes the form pick its full-path mode by itself; the check
    // on rbName relies on that.
    form->SetProtection("C:\\data\\keep.dat");
    EXPECT_TRUE(form->rbName->isChecked());
    EXPECT_EQ(form->lblStat->text(), "File exists");
    return int(form->btnOK->isEnabled() ? QDialog::Accepted : QDialog::Rejected);
  };
  w->aproAdd->trigger();
  Fill = nullptr;
  EXPECT_EQ(w->lbProts->count(), 1);

  GoTo(*w, wpSummary);
  // On the summary page Enter still means Next, which leads on to the count. Finish becomes the
  // default button only on the counts page.
  EXPECT_TRUE(w->btnNext->isDefault());
  EXPECT_FALSE(w->btnFinish->isDefault());
  EXPECT_NE(w->reProps->toPlainText().indexOf("Temp & co"), -1);
  EXPECT_TRUE(w->reProps->isReadOnly());

  w->btnFinish->click();
  EXPECT_EQ(w->result(), QDialog::Accepted);
  const TJunkFileObj& t = *w->GetJunkType();
  EXPECT_EQ(t.Name, "Temp & co");
  EXPECT_TRUE(t.Enabled);
  EXPECT_EQ(t.Method, cmRecycleBin);
  EXPECT_TRUE(t.Folders.empty());  // the all-drives row alone
  // Both equal entries survive in the order they were added, which shows that neither the list nor
  // the building of the type drops duplicates.
  EXPECT_EQ(t.DeleteSpecs, (TStringList{"*.tmp", "*.tmp"}));
  EXPECT_EQ(t.ProtectSpecs, (TStringList{"C:\\data\\keep.dat"}));
  EXPECT_FALSE(t.RestrictDate);
  EXPECT_FALSE(t.RestrictAge);
  EXPECT_TRUE(t.RestrictSize);
  EXPECT_EQ(t.SizeCompare, ckBelow);
  EXPECT_EQ(t.Size1, 100);
  EXPECT_EQ(t.SizeUnits, suKB);
}

TEST_F(TWizardTest, EditTypeAndRenameAfterSummary) {
  // The source uses values away from the defaults: disabled, direct deletion, two folders with
  // different modes, a date range from 2020-01-01 to 2021-03-04 and a size outside 5 to 50 MB. A
  // field lost on the way through the controls would show up as a difference at the end.
  const auto source = TJunkFileObj::CreateFull(
      "Old name", false, cmDelete, {{"C:\\data\\", smFolderOnly}, {"C:\\tmp\\", smSubfoldersOnly}},
      {"*.bak", "~*.*"}, {"keep.*"}, true, ckBetween, EncodeDate(2020, 1, 1),
      EncodeDate(2021, 3, 4), false, ckExactly, 0, 0, true, ckNotBetween, 5, 50, suMB);
  auto w = Open(*source);
  EXPECT_EQ(w->ebName->text(), "Old name");
  EXPECT_FALSE(w->cbEnabled->isChecked());
  EXPECT_TRUE(w->rbDelete->isChecked());
  ASSERT_EQ(w->lvDirs->topLevelItemCount(), 2);
  EXPECT_EQ(w->lvDirs->topLevelItem(0)->text(1), "Folder only");
  EXPECT_EQ(w->lvDirs->topLevelItem(1)->text(1), "Subfolders only");
  EXPECT_TRUE(w->ckRstDate->isChecked());
  EXPECT_TRUE(w->rbDate->isChecked());
  EXPECT_EQ(w->cbDateType->currentText(), "between");
  EXPECT_EQ(w->dpDateDat2->date(), QDate(2021, 3, 4));
  EXPECT_TRUE(w->dpDateDat2->isEnabled());
  EXPECT_EQ(w->cbSizeType->currentIndex(), ckNotBetween);
  EXPECT_EQ(w->ebSizeDat2->text(), "50");
  EXPECT_EQ(w->cbSizeUnits->currentText(), "MB");
  EXPECT_TRUE(Finish(*w));

  GoTo(*w, wpSummary);
  // The summary page already holds a built type under the old name. The rename that follows is
  // finished directly from the first page, so pressing Finish has to build the type again and not
  // hand out the one held since the summary.
  EXPECT_EQ(w->GetJunkType()->Name, "Old name");
  GoTo(*w, wpName);
  w->ebName->selectAll();
  TypeKeys(w->ebName, "New name");
  w->btnFinish->click();
  ASSERT_EQ(w->result(), QDialog::Accepted);
  // A separate copy is compared from here on, so the checks do not work on the object the wizard
  // holds.
  const auto result = TJunkFileObj::CreateCopy(*w->GetJunkType());
  EXPECT_EQ(result->Name, "New name");
  // Everything else comes back as it was loaded.
  auto expected = TJunkFileObj::CreateCopy(*source);
  expected->Name = "New name";
  // The age restriction is off: its values are taken as the controls hold them (the shared
  // comparison list, no ages chosen).
  expected->AgeCompare = ckBetween;
  expected->Age1 = expected->Age2 = -1;
  EXPECT_TRUE(result->SameFunction(*expected));
  EXPECT_EQ(result->Folders, source->Folders);
  EXPECT_EQ(result->Date1, source->Date1);
  EXPECT_EQ(result->Date2, source->Date2);
  EXPECT_EQ(result->Size2, 50);
}

TEST_F(TWizardTest, AgeRestrictionWinsAndBlankFoldersGiveAllDrives) {
  // The input sets both the date and the age restriction and names a folder of two blanks. The
  // wizard offers date and age as alternatives, so only one can stay: age is kept and RestrictDate
  // comes back false. The blank folder counts as none and gives the all-drives row.
  auto source =
      TJunkFileObj::CreateFull("Ages", true, cmHoldingFolder, {{"  ", 0}}, {"*.log"}, {}, true,
                               ckExactly, 0, 0, true, ckAbove, as1Month, 0, false, 0, 0, 0, 0);
  auto w = Open(*source);
  ASSERT_EQ(w->lvDirs->topLevelItemCount(), 1);
  EXPECT_TRUE(TTypeWiz::IsLocalDrivesRow(w->lvDirs->topLevelItem(0)));
  EXPECT_TRUE(w->rbAge->isChecked());
  EXPECT_EQ(w->cbDateType->currentText(), "newer than");
  EXPECT_EQ(w->cbAgeDat1->currentText(), "1 month");
  // Only the range comparisons use a second value, so with "newer than" the second age box is
  // disabled.
  EXPECT_FALSE(w->cbAgeDat2->isEnabled());
  EXPECT_TRUE(w->rbBackup->isChecked());
  const TJunkFileObj& t = *w->GetJunkType();
  EXPECT_FALSE(t.RestrictDate);
  EXPECT_TRUE(t.RestrictAge);
  EXPECT_EQ(t.AgeCompare, ckAbove);
  EXPECT_EQ(t.Age1, as1Month);
  EXPECT_EQ(t.Method, cmHoldingFolder);
  EXPECT_TRUE(t.Folders.empty());
}

TEST_F(TWizardTest, NextAndFinishFollowTheRestrictionPanel) {
  const auto source = TJunkFileObj::CreateFromTexts("T", true, 0, "", "*.tmp", "", 0);
  auto w = Open(*source);
  GoTo(*w, wpDeletes);
  ASSERT_TRUE(Next(*w));

  // Date between with two untouched pickers: equal dates.
  w->ckRstDate->click();
  EXPECT_TRUE(w->rbDate->isEnabled());
  EXPECT_FALSE(Next(*w));  // no comparison
  w->cbDateType->setCurrentIndex(ckBetween);
  EXPECT_TRUE(w->dpDateDat2->isEnabled());
  EXPECT_FALSE(Next(*w));
  EXPECT_FALSE(Finish(*w));
  // One day more on the second picker is enough: the rule for a range refuses equal dates, and
  // both pickers started out on the same one.
  w->dpDateDat2->setDate(w->dpDateDat2->date().addDays(1));
  EXPECT_TRUE(Next(*w));
  EXPECT_TRUE(Finish(*w));

  // Switching to age clears the comparison; the second values keep their state.
  w->rbAge->click();
  EXPECT_EQ(w->cbDateType->currentIndex(), -1);
  EXPECT_EQ(w->cbDateType->itemText(1), "older than");
  EXPECT_TRUE(w->cbAgeDat2->isEnabled());
  EXPECT_FALSE(Next(*w));
  w->cbDateType->setCurrentIndex(ckBetween);
  // Choosing the same age for both ends is refused just like equal dates were. Changing the second
  // from a week to a year makes the range acceptable.
  w->cbAgeDat1->setCurrentIndex(as1Week);
  w->cbAgeDat2->setCurrentIndex(as1Week);
  EXPECT_FALSE(Next(*w));  // the same age twice
  w->cbAgeDat2->setCurrentIndex(as1Year);
  EXPECT_TRUE(Next(*w));
  // Going from a range to a single-value comparison disables the second age box and also empties
  // its choice, so no stale second age stays behind.
  w->cbDateType->setCurrentIndex(ckExactly);
  EXPECT_FALSE(w->cbAgeDat2->isEnabled());
  EXPECT_EQ(w->cbAgeDat2->currentIndex(), -1);
  EXPECT_TRUE(Next(*w));

  // Size: from between to less than empties and disables the second box.
  w->ckRstSize->click();
  w->cbSizeType->setCurrentIndex(ckBetween);
  TypeKeys(w->ebSizeDat1, "5");
  // Both boxes must differ, and they are compared as texts: "05" is accepted next to "5" although
  // the numbers are equal. A comparison by number would change the expectation two steps below.
  TypeKeys(w->ebSizeDat2, "05");
  EXPECT_FALSE(Next(*w));  // no unit
  w->cbSizeUnits->setCurrentIndex(suBytes);
  EXPECT_TRUE(Next(*w));  // 5 and 05 differ as texts
  w->cbSizeType->setCurrentIndex(ckBelow);
  EXPECT_FALSE(w->ebSizeDat2->isEnabled());
  EXPECT_EQ(w->ebSizeDat2->text(), "");
  EXPECT_TRUE(Next(*w));
  // Emptying the only size box still in use makes the restriction incomplete again, so Next must
  // close at once, without leaving the page.
  w->ebSizeDat1->clear();
  EXPECT_FALSE(Next(*w));
  // Unchecking the box takes its rules out at once.
  w->ckRstSize->click();
  EXPECT_FALSE(w->cbSizeType->isEnabled());
  EXPECT_TRUE(Next(*w));

  // An incomplete restriction left behind with Back: Next works, Finish stays refused.
  w->ckRstSize->click();
  EXPECT_FALSE(Next(*w));
  w->btnBack->click();
  EXPECT_EQ(w->Page(), wpDirectories);
  EXPECT_TRUE(Next(*w));
  EXPECT_FALSE(Finish(*w));
  w->btnBack->click();
  EXPECT_FALSE(Finish(*w));
  // The argument separates the two verdicts seen just above on this page. With false the
  // unfinished size restriction passes, matching the enabled Next; with true it is refused,
  // matching the disabled Finish.
  EXPECT_TRUE(w->RestrictionsValid(false));
  EXPECT_FALSE(w->RestrictionsValid(true));
}

TEST_F(TWizardTest, ListsNameAndMethods) {
  const auto source = TJunkFileObj::CreateFromTexts("T", true, 0, "", "a.x\r\nb.x\r\nc.x", "", 0);
  // The second argument reports the Recycle Bin as unusable. It is the only call in these tests
  // that passes true.
  auto w = Open(*source, true);
  // An unusable Recycle Bin: the method stays chosen but cannot be, and the type cannot be
  // enabled until another method is chosen.
  EXPECT_TRUE(w->rbRecycle->isChecked());
  EXPECT_FALSE(w->rbRecycle->isEnabled());
  EXPECT_FALSE(w->cbEnabled->isEnabled());
  w->rbBackup->click();
  EXPECT_TRUE(w->cbEnabled->isEnabled());

  w->ebName->clear();
  // Of the forty characters typed, the name box keeps 32.
  TypeKeys(w->ebName, QString(40, 'n'));
  EXPECT_EQ(w->ebName->text().size(), 32);

  GoTo(*w, wpDeletes);
  EXPECT_FALSE(w->aDelEdit->isEnabled());
  // Row 2 is the last of the three entries. Removing it leaves two, so the selection has to move
  // up to row 1 rather than vanish.
  w->lbDels->setCurrentRow(2);
  EXPECT_TRUE(w->adelRem->isEnabled());
  w->adelRem->trigger();
  EXPECT_EQ(w->lbDels->currentRow(), 1);  // the new bottom entry
  w->lbDels->setCurrentRow(0);
  // The edit dialog must open filled with the selected entry and with OK already enabled, unlike
  // the dialog for a new entry. Accepting it replaces the entry in place, so "z.x" appears in row
  // 0.
  Fill = [](QDialog* Dialog) {
    auto* form = qobject_cast<TSpecForm*>(Dialog);
    EXPECT_EQ(form->Spec(), "a.x");
    EXPECT_TRUE(form->btnOK->isEnabled());
    form->SetSpec("z.x");
    return int(QDialog::Accepted);
  };
  w->aDelEdit->trigger();
  Fill = nullptr;
  EXPECT_EQ(w->lbDels->item(0)->text(), "z.x");
  // Two removals in a row without selecting again: the first takes "z.x", then the selection must
  // rest on "b.x" for the second to have something to remove. After that the list is empty and no
  // row is current.
  w->adelRem->trigger();
  w->adelRem->trigger();
  EXPECT_EQ(w->lbDels->count(), 0);
  EXPECT_EQ(w->lbDels->currentRow(), -1);
  EXPECT_FALSE(Next(*w));
  EXPECT_FALSE(Finish(*w));
  EXPECT_FALSE(w->adelClear->isEnabled());
}

// The pointer moves over the wizard as a hand moves it: over a disabled control the hint
// shows with " (disabled)", over an enabled one its own hint, over a bare panel none.
TEST_F(TWizardTest, HintsOfDisabledControls) {
  const auto blank = TJunkFileObj::Create();
  auto w = Open(*blank);
  ShowActive(w.get());
  struct {
    int Page;
    QWidget* Over;
    const char* Hint;
  } cases[] = {
      {wpName, w->btnFinish, "Quit the wizard and accept this file type (disabled)"},
      {wpName, w->btnCancel, "Quit without adding or editing this junk file type"},
      {wpName, w->btnBack, "Go back to the previous step (disabled)"},
      {wpDirectories, w->btnDirClear,
       "Clear the folder list:search all local fixed disks (disabled)"},
      {wpDeletes, w->btnDelEdit, "Edit the selected file specification (disabled)"},
      {wpDeletes, w->cbDateType, "Choose comparison method for date/age restriction (disabled)"},
      {wpDeletes, w->dpDateDat1, "Choose a date. Click down-arrow for calendar. (disabled)"},
      {wpDeletes, w->ebSizeDat1, "Enter file size (disabled)"},
      {wpDeletes, w->ckRstSize,
       "If checked, only process files matching the size restrictions below"},
      {wpProtects, w->btnProRem, "Remove the selected file specification (disabled)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hint);
    // The page is switched directly, because a blank type has no name and Next would be refused on
    // the first page. The hints depend on the control under the pointer, not on how the page was
    // reached.
    w->nbWizard->setCurrentIndex(c.Page);
    QCoreApplication::processEvents();
    UserMove(c.Over, c.Over->rect().center());
    EXPECT_EQ(w->StatusBar1->currentMessage(), c.Hint);
    // Over the bare button bar the hint is cancelled.
    UserMove(w->pnlButtons, QPoint(w->pnlButtons->width() / 2, 1));
    EXPECT_EQ(w->StatusBar1->currentMessage(), "");
  }
  // The last case leaves the Protects page on top, so the expected help number depends on the
  // order of the table above.
  EXPECT_EQ(w->HelpContext(), 6);  // the Protects page
}

// The pointer rests on a button whose state changes under it: the status bar follows at
// once, without a further move.
TEST_F(TWizardTest, HintUnderARestingPointerFollowsTheButtonsState) {
  const auto blank = TJunkFileObj::Create();
  auto w = Open(*blank);
  ShowActive(w.get());
  UserMove(w->btnNext, w->btnNext->rect().center());
  EXPECT_EQ(w->StatusBar1->currentMessage(), "Proceed to the next step (disabled)");
  TypeKeys(w->ebName, "T");
  ASSERT_TRUE(Next(*w));
  EXPECT_EQ(w->StatusBar1->currentMessage(), "Proceed to the next step");
  w->ebName->clear();
  ASSERT_FALSE(Next(*w));
  EXPECT_EQ(w->StatusBar1->currentMessage(), "Proceed to the next step (disabled)");
}

// A new entry's dialog opens with an empty status line and OK disabled; the verdict comes
// with the first key.
TEST_F(TWizardTest, NewSpecificationDialogOpensWithAnEmptyStatusLine) {
  const auto blank = TJunkFileObj::Create();
  auto w = Open(*blank);
  // The dialog's state is copied into these variables inside the callback and checked only after
  // the action has returned, when the dialog itself can no longer be relied on.
  QString atOpen, afterPeriod;
  bool okAtOpen = true;
  Fill = [&](QDialog* Dialog) {
    auto* form = qobject_cast<TSpecForm*>(Dialog);
    EXPECT_NE(form, nullptr);
    if (!form) return int(QDialog::Rejected);
    atOpen = form->lblStat->text();
    okAtOpen = form->btnOK->isEnabled();
    TypeKeys(form->ebSpec, ".");
    afterPeriod = form->lblStat->text();
    // Rejected, so the lone period never becomes an entry of the list.
    return int(QDialog::Rejected);
  };
  w->aDelAdd->trigger();
  Fill = nullptr;
  EXPECT_EQ(atOpen, "");
  EXPECT_FALSE(okAtOpen);
  EXPECT_EQ(afterPeriod, "Must enter filename");
}

// In the window's designed size the Selection column shows its longest text unshortened.
TEST_F(TWizardTest, SelectionColumnShowsItsLongestTextWhole) {
  auto type = TJunkFileObj::Create();
  type->Folders = {{"C:\\data\\", smFolderAndSubfolders}};
  auto w = Open(*type);
  ShowActive(w.get());
  w->nbWizard->setCurrentIndex(wpDirectories);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->size(), QSize(520, 420));
  ASSERT_EQ(w->lvDirs->topLevelItem(0)->text(1), "Folder and subfolders");
  QHeaderView* header = w->lvDirs->header();
  // Qt's item views keep this margin, the focus frame width plus one pixel, on each side of a
  // cell's text. It is therefore subtracted twice from the column width before comparing with the
  // width of the text.
  const int margin =
      w->lvDirs->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w->lvDirs) + 1;
  EXPECT_GE(header->sectionSize(1) - 2 * margin,
            w->lvDirs->fontMetrics().horizontalAdvance("Folder and subfolders"));
  // The column must also end inside the visible area; a column wide enough but reaching past the
  // edge would still hide part of the text.
  EXPECT_LE(header->sectionViewportPosition(1) + header->sectionSize(1),
            w->lvDirs->viewport()->width());
  SaveShot(w.get(), QStringLiteral("wizard-folders"));
}

// A desktop font 1.5 and 2 times the program's: every window takes it, and every layout
// stays whole in the window's designed size and in its smallest size.
TEST_F(TWizardTest, LargerDesktopFontsKeepEveryLayoutWhole) {
  struct {
    // Pixel sizes measured against the design size of 13: 26 is exactly twice that, and 20 is
    // about 1.54 times.
    int Pixels;
    const char* Name;
  } scales[] = {{20, "1.5x"}, {26, "2x"}};
  for (const auto& scale : scales) {
    SCOPED_TRACE(scale.Name);
    QFont desktop(QStringLiteral("DejaVu Sans"));
    desktop.setPixelSize(scale.Pixels);
    // The desktop font is set first and the application font is then taken from FormFont, before
    // any window of this round is created.
    SetDesktopFont(desktop);
    QApplication::setFont(FormFont());
    const auto type =
        TJunkFileObj::CreateFromTexts("Temp", true, 0, "C:\\data\\", "*.tmp", "keep.tmp", 0);
    type->RestrictSize = true;
    // Each entry owns its window, except the wizard pages: those carry a null pointer and stand
    // for the one wizard created below, shown once per page.
    std::vector<std::pair<QString, std::unique_ptr<QWidget>>> windows;
    windows.emplace_back(
        "main", std::make_unique<TMainForm>(Context(), std::vector<std::string>{}, TAboutInfo{}));
    windows.emplace_back("picker",
                         std::make_unique<TNewPickForm>(Hook, Drives, Files.IniFileName, Dialogs));
    windows.emplace_back("spec", std::make_unique<TSpecForm>(nullptr, Context()));
    windows.emplace_back("name", std::make_unique<TNameForm>(nullptr, Context()));
    windows.emplace_back("defaults",
                         std::make_unique<TDefaultForm>(nullptr, Context(), Drives, false));
    auto props = std::make_unique<TPropForm>(nullptr, Context(), Drives);
    props->ShowType(*type);
    windows.emplace_back("properties", std::move(props));
    windows.emplace_back("found", std::make_unique<TFoundForm>(nullptr, Context()));
    windows.emplace_back("about", std::make_unique<TAboutForm>(nullptr, TAboutInfo{}));
    auto wizard = Open(*type);
    for (int page = wpName; page <= wpCounts; ++page) {
      wizard->nbWizard->setCurrentIndex(page);
      windows.emplace_back(QStringLiteral("wizard-page%1").arg(page), nullptr);
    }
    for (auto& [name, window] : windows) {
      QWidget* shown = window ? window.get() : wizard.get();
      // The page number is read back from the last character of the entry's name, for example 3
      // from "wizard-page3". This works only while page numbers have a single digit and the names
      // end with them.
      if (!window) wizard->nbWizard->setCurrentIndex(name.back().digitValue());
      shown->show();
      QCoreApplication::processEvents();
      // QFontInfo tells the size of the font really in use, not merely the size that was asked
      // for.
      EXPECT_EQ(QFontInfo(shown->font()).pixelSize(), scale.Pixels) << name.toStdString();
      // The size the window came up with is checked first, because the resize to the minimum is
      // not undone afterwards.
      for (const bool smallest : {false, true}) {
        if (smallest) shown->resize(shown->minimumSize());
        QCoreApplication::processEvents();
        SaveShot(shown, name + QStringLiteral("-") + scale.Name + (smallest ? "-smallest" : ""));
        // The faults are joined into one text and compared with an empty one, so a failure prints
        // what is wrong in the layout and not just a number.
        EXPECT_EQ(Lines(LayoutFaults(shown)), "")
            << name.toStdString() << (smallest ? " in its smallest size" : " in its size");
      }
      shown->hide();
    }
  }
  // The application font outlives this test, so the 13 pixel font is put back for the tests that
  // follow in the same process. The loops above use EXPECT and not ASSERT, so a failed check there
  // does not skip this step.
  QFont design;
  design.setPixelSize(13);
  SetDesktopFont(design);
  QApplication::setFont(FormFont());
}

TEST_F(TWizardTest, SizeBoxTakesDigitsOnlyFromPaste) {
  const auto blank = TJunkFileObj::Create();
  auto w = Open(*blank);
  w->ckRstSize->click();
  // Pasting bypasses the key handling, so the filter has to work on the resulting text as well.
  // The letter is dropped, "123" remains and the cursor stands behind the last digit.
  QApplication::clipboard()->setText("12a3");
  w->ebSizeDat1->paste();
  EXPECT_EQ(w->ebSizeDat1->text(), "123");
  EXPECT_EQ(w->ebSizeDat1->cursorPosition(), 3);
  // Of the minus sign, the 4 and the blank only the digit gets in.
  TypeKeys(w->ebSizeDat1, "-4 ");
  EXPECT_EQ(w->ebSizeDat1->text(), "1234");
  // This key press carries the backspace character as its text, which is not a digit. A filter
  // that refused every non-digit text would block deleting, so the event is built by hand to cover
  // that.
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
  QApplication::sendEvent(w->ebSizeDat1, &backspace);
  EXPECT_EQ(w->ebSizeDat1->text(), "123");
}

TEST_F(TWizardTest, ChangeTakesTheFoldersOfThePicker) {
  Box.MakeDir("c/data/sub");
  const auto source =
      TJunkFileObj::CreateFull("T", true, 0, {{"C:\\data\\", smFolderOnly}}, {"*.x"}, {}, false, 0,
                               0, 0, false, 0, 0, 0, false, 0, 0, 0, 0);
  auto w = Open(*source);
  TFolderList given;
  // The first run only looks: it notes the folders the picker was opened with and then cancels,
  // which must leave the wizard's rows untouched.
  Fill = [&given](QDialog* Dialog) {
    auto* picker = qobject_cast<TNewPickForm*>(Dialog);
    EXPECT_NE(picker, nullptr);
    if (!picker) return int(QDialog::Rejected);
    picker->GetFolders(given);
    return int(QDialog::Rejected);
  };
  w->aDirChange->trigger();
  // Cancelled: the rows stay; the picker was given the folder rows.
  ASSERT_EQ(w->lvDirs->topLevelItemCount(), 1);
  EXPECT_EQ(w->lvDirs->topLevelItem(0)->text(0), "C:\\data\\");
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0].Mode, smFolderOnly);
  // The second run accepts and notes what the picker itself reports. Rows and type are compared
  // with that list rather than with fixed paths, so the test holds the wizard to the picker's
  // answer whatever its form.
  TFolderList chosen;
  Fill = [&chosen](QDialog* Dialog) {
    auto* picker = qobject_cast<TNewPickForm*>(Dialog);
    picker->GetFolders(chosen);
    return int(QDialog::Accepted);
  };
  w->aDirChange->trigger();
  Fill = nullptr;
  ASSERT_EQ(w->lvDirs->topLevelItemCount(), int(chosen.size()));
  for (size_t i = 0; i < chosen.size(); ++i) {
    EXPECT_EQ(w->lvDirs->topLevelItem(int(i))->text(0), QString::fromStdString(chosen[i].Path));
    EXPECT_EQ(w->lvDirs->topLevelItem(int(i))->text(1),
              QString::fromStdString(SelectionText(chosen[i].Mode)));
  }
  EXPECT_EQ(w->GetJunkType()->Folders, chosen);
  // Clear brings back the all-drives row alone.
  EXPECT_TRUE(w->adirClear->isEnabled());
  w->adirClear->trigger();
  ASSERT_EQ(w->lvDirs->topLevelItemCount(), 1);
  EXPECT_TRUE(TTypeWiz::IsLocalDrivesRow(w->lvDirs->topLevelItem(0)));
  EXPECT_FALSE(w->adirClear->isEnabled());
  EXPECT_TRUE(w->GetJunkType()->Folders.empty());
}

TEST_F(TWizardTest, PlacementWithSizeIsKept) {
  const auto blank = TJunkFileObj::Create();
  {
    // The inner scope destroys the first wizard before the second is built, so the size has to
    // travel through what was stored and not through a living window. Neither wizard is ever
    // shown. Only the size is compared, not the position.
    auto w = Open(*blank);
    w->setGeometry(40, 50, 610, 470);
  }
  auto w = Open(*blank);
  EXPECT_EQ(w->size(), QSize(610, 470));
}

// ---- Counts page --------------------------------------------------------------------------

class TWizardCountTest : public TWizardTest {
 protected:
  // Runs after the base fixture has made c/data. The four files give known totals: three match
  // *.tmp, keep.tmp among them is protected, and the other two hold 2048 + 1024 = 3072 bytes.
  // other.txt matches nothing.
  TWizardCountTest() {
    Box.WriteFile("c/data/a.tmp", std::string(2048, 'a'));
    Box.WriteFile("c/data/b.tmp", std::string(1024, 'b'));
    Box.WriteFile("c/data/keep.tmp", "k");
    Box.WriteFile("c/data/other.txt", "o");
    Type = TJunkFileObj::CreateFromTexts("Temp", true, 0, "", "*.tmp", "keep.tmp", 0);
  }
  // Blocks the first folder read until released.
  void HoldFirstFolder() {
    // The hook runs on the thread that lists the folder. Setting Entered first tells the test that
    // the count is truly under way; then the thread sleeps in steps of 1 ms until Released is set.
    // After that, later folder reads pass straight through. A test that calls this must set
    // Released, or the worker never leaves the loop.
    Hook.OnListFolder = [this](const std::string&) {
      Entered = true;
      while (!Released)
        QThread::msleep(1);
    };
  }
  std::unique_ptr<TJunkFileObj> Type;
  // Atomic because the test thread and the counting thread both touch them: Entered is written by
  // the worker and read by the test, Released the other way round.
  std::atomic<bool> Entered{false}, Released{false};
};

// After a count Enter presses Finish, whichever button the disabling of Next and Stop passed
// the focus to.
TEST_F(TWizardCountTest, EnterAfterACountPressesFinish) {
  auto w = Open(*Type);
  ShowActive(w.get());
  GoTo(*w, wpSummary);
  // Focus is put on Next deliberately. Next is disabled once the count starts, so Qt has to pass
  // the focus on to some other button.
  w->btnNext->setFocus();
  UserKey(w.get(), Qt::Key_Return);
  ASSERT_EQ(w->Page(), wpCounts);
  WaitFor([&] { return !w->Counting(); });
  // View List must be enabled here, otherwise Enter could not reach it and the check that it was
  // not pressed would prove nothing.
  ASSERT_TRUE(w->btnView->isEnabled());
  bool viewed = false;
  Fill = [&viewed](QDialog*) {
    viewed = true;
    return int(QDialog::Accepted);
  };
  UserKey(w.get(), Qt::Key_Return);
  Fill = nullptr;
  EXPECT_FALSE(viewed);
  EXPECT_EQ(w->result(), int(QDialog::Accepted));
  EXPECT_FALSE(w->isVisible());
}

TEST_F(TWizardCountTest, CountsFilesAndViewsTheList) {
  auto w = Open(*Type);
  GoTo(*w, wpSummary);
  w->btnNext->click();
  EXPECT_EQ(w->Page(), wpCounts);
  EXPECT_TRUE(w->btnFinish->isDefault());
  WaitFor([&] { return !w->Counting(); });
  EXPECT_EQ(w->lblTypCount->text(), "Counting files for \"Temp\"");
  // The two folders are the root of drive C and data below it. Of the three matches one is
  // protected and none is held back by size or date, which leaves the two files reported as
  // processed.
  EXPECT_EQ(w->lblTypDirs->text(), "2 folders were searched\n");
  EXPECT_EQ(w->lblTypDels->text(), "3 files matched the junk file specifications\n");
  EXPECT_EQ(w->lblTypRes->text(), "0 files did not meet the date or size restrictions\n");
  EXPECT_EQ(w->lblTypProts->text(), "1 file was protected by the protect file specifications\n\n");
  EXPECT_EQ(w->lblTypActual->text(), "2 files would be processed");
  EXPECT_EQ(w->lblTypSize->text(), "These files occupy 3,072 bytes  of disk space.");
  EXPECT_TRUE(w->btnView->isEnabled());
  EXPECT_TRUE(w->btnBack->isEnabled());
  EXPECT_TRUE(w->btnFinish->isEnabled());
  EXPECT_TRUE(w->btnCancel->isEnabled());
  EXPECT_FALSE(w->btnNext->isEnabled());
  EXPECT_FALSE(w->btnStop->isEnabled());

  // The count list lies beside the program, one full path per line.
  EXPECT_EQ(w->CountListFileName(), Box.Path("prog/tidro.$$$.TXT"));
  const auto lines = SplitLines(Box.ReadFile("prog/tidro.$$$.TXT"));
  // Compared as sets, so the order in which the search finds the files does not matter. The
  // protected keep.tmp must not be in the list.
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
            (std::set<std::string>{"C:\\data\\a.tmp", "C:\\data\\b.tmp"}));
  int shown = -1;
  Fill = [&shown](QDialog* Dialog) {
    auto* form = qobject_cast<TFoundForm*>(Dialog);
    EXPECT_NE(form, nullptr);
    if (form) {
      // The number of files is read only after FinishFilling, since the form may not yet hold the
      // whole list when it is handed over.
      form->FinishFilling();
      shown = form->FileCount();
    }
    return int(QDialog::Accepted);
  };
  w->btnView->click();
  Fill = nullptr;
  EXPECT_EQ(shown, 2);

  // Back rebuilds the held type; Next counts again.
  w->btnBack->click();
  EXPECT_EQ(w->Page(), wpSummary);
  EXPECT_TRUE(w->btnNext->isDefault());
  w->btnNext->click();
  WaitFor([&] { return !w->Counting(); });
  EXPECT_EQ(w->lblTypActual->text(), "2 files would be processed");
  w->btnFinish->click();
  EXPECT_EQ(w->result(), QDialog::Accepted);
  // The list file is tied to the wizard: once the wizard is destroyed, the file beside the program
  // must be gone.
  w.reset();
  EXPECT_FALSE(Box.Exists("prog/tidro.$$$.TXT"));
}

TEST_F(TWizardCountTest, NothingMatched) {
  Type->DeleteSpecs = {"*.none"};
  auto w = Open(*Type);
  // Unlike the tests that stop at the summary, this one walks through to the counts page in one
  // go; the last click on Next starts the count.
  GoTo(*w, wpCounts);
  WaitFor([&] { return !w->Counting(); });
  EXPECT_EQ(w->lblTypDels->text(), "No files matched the junk file specifications");
  EXPECT_EQ(w->lblTypActual->text(), "");
  EXPECT_FALSE(w->btnView->isEnabled());
}

TEST_F(TWizardCountTest, ListFileThatCannotBeCreated) {
  auto w = Open(*Type);
  GoTo(*w, wpSummary);
  // The program's folder is gone: the count list cannot be created.
  std::filesystem::remove_all(Box.Path("prog"));
  w->btnNext->click();
  // Checked without waiting: the failure to create the file must already be settled when the click
  // returns. The buttons then have to stand as after a finished count, so that the user can go
  // back, finish or cancel.
  EXPECT_FALSE(w->Counting());
  ASSERT_GE(Dialogs.Count("exception"), 1);
  EXPECT_TRUE(w->btnBack->isEnabled());
  EXPECT_TRUE(w->btnFinish->isEnabled());
  EXPECT_TRUE(w->btnCancel->isEnabled());
  EXPECT_FALSE(w->btnStop->isEnabled());
  EXPECT_FALSE(w->btnNext->isEnabled());
}

TEST_F(TWizardCountTest, StopAtOnce) {
  HoldFirstFolder();
  auto w = Open(*Type);
  GoTo(*w, wpCounts);
  // Waiting for the worker to be inside the folder read makes the following checks repeatable,
  // because the count can neither end nor advance until Released is set.
  WaitFor([&] { return Entered.load(); });
  EXPECT_TRUE(w->Counting());
  EXPECT_FALSE(w->btnCancel->isEnabled());
  EXPECT_FALSE(w->btnBack->isEnabled());
  EXPECT_FALSE(w->btnFinish->isEnabled());
  EXPECT_EQ(w->lblTypDirs->text(), "One moment please...");
  // Stop takes effect on the button at once, but the worker is still held in its folder read. Only
  // after the release can the count end and the message about the stop appear.
  w->btnStop->click();
  EXPECT_FALSE(w->btnStop->isEnabled());
  Released = true;
  WaitFor([&] { return !w->Counting(); });
  EXPECT_EQ(w->lblTypCount->text(), "Operation stopped by user");
  EXPECT_EQ(w->lblTypDirs->text(), "");
  EXPECT_EQ(w->lblTypDels->text(), "");
  EXPECT_TRUE(w->btnBack->isEnabled());
  EXPECT_TRUE(w->btnFinish->isEnabled());
  EXPECT_TRUE(w->btnCancel->isEnabled());
  EXPECT_FALSE(w->btnView->isEnabled());
}

// Esc does what Cancel would do: nothing while a count runs (Cancel is disabled then), and
// the wizard closes once the count has ended.
TEST_F(TWizardCountTest, EscDuringACountKeepsTheWizardOpen) {
  HoldFirstFolder();
  auto w = Open(*Type);
  ShowActive(w.get());
  w->ebName->setText(QStringLiteral("Edited name"));
  GoTo(*w, wpCounts);
  WaitFor([&] { return Entered.load(); });
  ASSERT_FALSE(w->btnCancel->isEnabled());
  UserKey(w.get(), Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->Counting());
  // Zero is also the value of QDialog::Rejected, so this check alone could not tell a rejected
  // wizard from an open one. The visibility check above it makes the difference.
  EXPECT_EQ(w->result(), 0);
  Released = true;
  WaitFor([&] { return !w->Counting(); });
  ASSERT_TRUE(w->btnCancel->isEnabled());
  EXPECT_EQ(w->ebName->text(), "Edited name");
  UserKey(w.get(), Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->result(), QDialog::Rejected);
}

// Every page lays out whole in the smallest window, the counts page with all its results
// (its lines used to cover each other there).
TEST_F(TWizardCountTest, EveryPageLaysOutWholeInTheSmallestWindow) {
  auto w = Open(*Type);
  ShowActive(w.get());
  GoTo(*w, wpCounts);
  WaitFor([&] { return !w->Counting(); });
  // Guards the purpose of the test: without result texts on the counts page, the layout would be
  // checked with empty labels.
  ASSERT_FALSE(w->lblTypProts->text().isEmpty());
  EXPECT_EQ(w->minimumSize(), QSize(445, 330));
  w->resize(w->minimumSize());
  for (int page = wpName; page <= wpCounts; ++page) {
    w->nbWizard->setCurrentIndex(page);
    QCoreApplication::processEvents();
    // Checked again on every page, because a page that needs more room could push the window
    // larger and so hide a crowded layout.
    ASSERT_EQ(w->size(), QSize(445, 330));
    SaveShot(w.get(), QStringLiteral("wizard-smallest-page%1").arg(page));
    EXPECT_EQ(Lines(LayoutFaults(w.get())), "") << "page " << page;
  }
}

TEST_F(TWizardCountTest, ClosingDuringCountStopsAndWaits) {
  HoldFirstFolder();
  auto w = Open(*Type);
  GoTo(*w, wpCounts);
  WaitFor([&] { return Entered.load(); });
  // The worker goes on only once the wizard waits for it.
  QTimer::singleShot(20, [this] { Released = true; });
  // The timer that releases the worker fires only if this thread keeps handling events. The call
  // therefore has to stop the count and pump events while it waits; a plain blocking wait would
  // never end here.
  w->reject();
  EXPECT_FALSE(w->Counting());
  // By the time reject returns the worker has to be gone, not just told to stop.
  EXPECT_EQ(TJunkDelThread::RunningWorkers(), 0);
  EXPECT_EQ(w->result(), QDialog::Rejected);
  EXPECT_EQ(w->lblTypCount->text(), "Operation stopped by user");
}

// ---- Entry dialogs ------------------------------------------------------------------------

class TEntryDialogTest : public TWizardTest {};

TEST_F(TEntryDialogTest, SpecFormTypedTexts) {
  // Typed holds the keys as pressed and Text what the box keeps of them. They differ only in the
  // last row, where the colon, the backslash and the bar are dropped.
  struct TCase {
    const char* Typed;
    const char* Text;
    const char* Status;
    bool Ok;
  } const cases[] = {
      {"*.tmp", "*.tmp", "", true},
      {"setup.log", "setup.log", "Note: Matches exact filename only", true},
      {"*.*", "*.*", "Warning: Matches all files!", true},
      {"abc", "abc", "Must enter extension (or period)", false},
      {"abc.", "abc.", "Note: Only matches files with no extension", true},
      {".tmp", ".tmp", "Must enter filename", false},
      {"*.html", "*.html", "Note: Extension longer than 3 letters", true},
      {"~*.*", "~*.*", "Warning: * in both name and extension", true},
      {"a:b\\c.t|p", "abc.tp", "Note: Matches exact filename only", true},  // keys swallowed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    // A new form for each case, so the box starts empty and OK starts disabled every time.
    TSpecForm form(nullptr, Context());
    EXPECT_EQ(form.windowTitle(), "Tidro - files to process");
    EXPECT_FALSE(form.btnOK->isEnabled());
    TypeKeys(form.ebSpec, c.Typed);
    EXPECT_EQ(form.ebSpec->text(), c.Text);
    EXPECT_EQ(form.lblStat->text(), c.Status);
    EXPECT_EQ(form.btnOK->isEnabled(), c.Ok);
  }
  TSpecForm form(nullptr, Context());
  // The filter also applies to pasted text: the colon and the backslash go, the other six
  // characters stay, and the cursor ends up behind them.
  QApplication::clipboard()->setText("C:\\x.tmp");
  form.ebSpec->paste();
  EXPECT_EQ(form.ebSpec->text(), "Cx.tmp");
  EXPECT_EQ(form.ebSpec->cursorPosition(), 6);
}

TEST_F(TEntryDialogTest, NameFormModes) {
  Box.WriteFile("c/data/keep.dat", "k");
  {
    TNameForm form(nullptr, Context());
    // This form shows its verdict on the empty box straight away, whereas the specification form
    // opens with an empty status line.
    EXPECT_EQ(form.lblStat->text(), "Must enter filename");
    EXPECT_TRUE(form.rbSpec->isChecked());
    EXPECT_EQ(form.InitialDir(), QString::fromStdString(Box.Path("prog/")));
    // The text decides the mode. Names with a drive and a path go to the full-path box, and so
    // does "data:keep" because of its colon, only to be refused there. A missing file is merely
    // noted and stays acceptable.
    struct TCase {
      const char* Protection;
      bool NameMode;
      const char* Status;
      bool Ok;
    } const cases[] = {
        {"C:\\data\\keep.dat", true, "File exists", true},
        {"C:\\data\\gone.dat", true, "File does not exist", true},
        {"keep.dat", false, "Note: Matches exact filename only", true},
        {"data:keep", true, "Enter full path", false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Protection);
      // One form serves all rows, so each call also has to undo the mode left by the row before
      // it; the third row switches back from full path to specification.
      form.SetProtection(c.Protection);
      EXPECT_EQ(form.rbName->isChecked(), c.NameMode);
      EXPECT_EQ(form.lblStat->text(), c.Status);
      EXPECT_EQ(form.btnOK->isEnabled(), c.Ok);
      EXPECT_EQ(form.Protection(), c.Protection);
    }
  }
  {
    // Typing a relative path into the full-path box; the key filter of that box.
    TNameForm form(nullptr, Context());
    form.rbName->click();
    // Wildcards make no sense in a full path, so the star and the question mark are swallowed
    // while the backslash is kept. What remains has no drive and is refused as relative.
    TypeKeys(form.ebName, "data\\k*e?p.dat");
    EXPECT_EQ(form.ebName->text(), "data\\kep.dat");
    EXPECT_EQ(form.lblStat->text(), "Enter full path");
    EXPECT_FALSE(form.btnOK->isEnabled());
  }
  {
    // Choosing the full-path mode with an empty box, whatever the other box holds.
    TNameForm form(nullptr, Context());
    form.SetProtection("*.tmp");
    EXPECT_TRUE(form.btnOK->isEnabled());
    form.rbName->click();
    EXPECT_EQ(form.lblStat->text(), "Enter full path");
    EXPECT_FALSE(form.btnOK->isEnabled());
    // Going back finds "*.tmp" still in the specification box, so OK is enabled again without
    // typing. Each mode is judged by its own box only.
    form.rbSpec->click();
    EXPECT_TRUE(form.btnOK->isEnabled());
  }
}

TEST_F(TEntryDialogTest, NameFormBrowse) {
  const std::string keep = Box.WriteFile("c/data/keep.dat", "k");
  // Lies inside the sandbox but not below the folder mapped to drive C, so the path has no drive
  // form.
  const std::string outside = Box.WriteFile("elsewhere/x.dat", "x");
  {
    TNameForm form(nullptr, Context());
    // Cancelled: nothing changes.
    form.ChooseFile = [](QWidget*, const QString&, const QString&) { return QString(); };
    form.btnBrowseClick();
    EXPECT_TRUE(form.rbSpec->isChecked());
    EXPECT_EQ(form.ebName->text(), "");
    // A file on no drive is refused with a message.
    form.ChooseFile = [&](QWidget*, const QString&, const QString&) {
      return QString::fromStdString(outside);
    };
    form.btnBrowseClick();
    EXPECT_EQ(form.ebName->text(), "");
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    // Only the file's name is looked for, so the wording of the message may change without
    // breaking the test.
    EXPECT_NE(Dialogs.Shown[0].Text.find("x.dat"), std::string::npos);
    // A file on drive C comes back in drive form.
    QString title;
    form.ChooseFile = [&](QWidget*, const QString& Title, const QString&) {
      title = Title;
      return QString::fromStdString(keep);
    };
    form.btnBrowseClick();
    EXPECT_EQ(title, "Choose file to protect");
    EXPECT_TRUE(form.rbName->isChecked());
    EXPECT_EQ(form.ebName->text(), "C:\\data\\keep.dat");
    EXPECT_EQ(form.lblStat->text(), "File exists");
  }
  // The next dialog starts where the last browse ended.
  TNameForm form(nullptr, Context());
  // The earlier form is already destroyed, so the folder must have been remembered outside it. It
  // is the folder of the accepted file, not the one of the refused pick.
  EXPECT_EQ(form.InitialDir(), QString::fromStdString(Box.Path("c/data/")));
}

}  // namespace
}  // namespace tidro::test

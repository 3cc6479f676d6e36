// The small windows: the defaults chooser, the properties viewer, the about box, the
// found-file list, and Help in a real message box.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/aboutform.h"
#include "app/defaultform.h"
#include "app/propform.h"
#include "forms/foundform.h"
#include "forms/helpform.h"
#include "forms/qtdialogs.h"
#include "guifixture.h"
#include "junktypes/drives.h"
#include "lists/listcommands.h"
#include "program/inifile.h"

namespace tidro::test {
namespace {

using TViewers = TMainFormTest;

// The chooser runs twice over the same one-type list, first with the duplicate question refused
// and then with it accepted. The row count therefore goes from 1 to 1 to 2, which shows that a
// refusal adds nothing.
TEST_F(TViewers, DefaultsChooserAddsACopyAfterTheDuplicateCheck) {
  std::vector<std::unique_ptr<TJunkFileObj>> types;
  // This name differs from the chosen default, "Backup files", so the question asked below cannot
  // come from two equal names.
  types.push_back(
      TJunkFileObj::CreateFromTexts("My backups", true, cmRecycleBin, "", "*.bak\n*.old", "", 0));
  WriteList(Files.ListFileName, std::move(types));
  TMainForm& form = StartForm();
  // The first default is chosen at once: its description shows and OK is enabled.
  bool okEnabled = false;
  QString description;
  // Set up before the trigger, because a modal dialog holds the trigger call until it closes. The
  // state is copied into locals while the dialog is open, and the OK click at the end is what lets
  // the trigger return.
  WhenModal([&](QWidget* modal) {
    auto* chooser = qobject_cast<TDefaultForm*>(modal);
    ASSERT_NE(chooser, nullptr);
    okEnabled = chooser->btnOK->isEnabled();
    description = chooser->reProps->toPlainText();
    chooser->btnOK->click();
  });
  Dialogs.Answers = {false};
  form.aDefaults->trigger();
  EXPECT_TRUE(okEnabled);
  EXPECT_TRUE(description.contains("Backup files"));
  ASSERT_EQ(Dialogs.Count("ask"), 1);
  EXPECT_EQ(Dialogs.Shown[0].Text, DuplicateTypeQuestion("My backups"));
  EXPECT_EQ(form.RowCount(), 1);
  // Checked while the list still has its single row, so the recovery file is there even though the
  // copy was refused.
  EXPECT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));

  // A plain static_cast is enough here, since the first round has already tested the type of this
  // dialog.
  WhenModal([](QWidget* modal) { static_cast<TDefaultForm*>(modal)->btnOK->click(); });
  Dialogs.Answers = {true};
  form.aDefaults->trigger();
  EXPECT_EQ(form.RowCount(), 2);
  EXPECT_EQ(form.RowCaption(1), "Backup files");
}

// The first chooser has to be destroyed before the ini file is read and the second one is built,
// hence the inner block. Its width of 200 is the starting value, so a 300 in the second chooser
// can only have come through the stored setting.
TEST_F(TViewers, DefaultsChooserKeepsItsListWidthAndFollowsTheRecycleBin) {
  TDrives drives(Platform, false);
  {
    TDefaultForm chooser(nullptr, Context(), drives, true);
    chooser.show();
    // The layout is done by events, so the width is read only after they have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(chooser.lvDefs->width(), 200);
    // While the Recycle Bin cannot be used, the defaults use the holding folder.
    EXPECT_TRUE(chooser.reProps->toPlainText().contains("holding folder"));
    chooser.Splitter1->setSizes({300, chooser.Splitter1->width() - 300});
    QCoreApplication::processEvents();
  }
  // The fallback of 0 makes a missing key fail the comparison instead of passing unnoticed.
  EXPECT_EQ(
      TIniFile(Platform, Files.IniFileName).ReadInteger("DefaultForm Settings", "ListWidth", 0),
      300);
  TDefaultForm again(nullptr, Context(), drives, false);
  again.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(again.lvDefs->width(), 300);
  // A click below the last row leaves nothing selected and disables OK.
  again.lvDefsClick(QPoint(5, again.lvDefs->viewport()->height() - 2));
  EXPECT_TRUE(again.lvDefs->selectedItems().isEmpty());
  EXPECT_FALSE(again.btnOK->isEnabled());
  // With no row selected the result is null, not the type chosen last, so a caller has to test it
  // before use.
  EXPECT_EQ(again.ChosenType(), nullptr);
}

// The viewer is never shown and no events run: ShowType alone must have set the text by the time
// it returns.
TEST_F(TViewers, PropertiesViewerDescribesTheType) {
  TDrives drives(Platform, false);
  TPropForm viewer(nullptr, Context(), drives);
  auto type = MakeType("Temporary things", true, cmDelete, "C:\\data");
  viewer.ShowType(*type);
  EXPECT_EQ(viewer.windowTitle(), "Tidro - junk file type properties");
  EXPECT_TRUE(viewer.reProps->isReadOnly());
  EXPECT_TRUE(viewer.reProps->toPlainText().contains("Temporary things"));
  EXPECT_TRUE(viewer.reProps->toPlainText().contains("C:\\data"));
}

TEST_F(TViewers, AboutBoxVersionLine) {
  // The display name belongs to the whole application, not to one box, so it is set once before
  // the first box is built.
  QApplication::setApplicationDisplayName("Tidro");
  struct Case {
    TAboutInfo info;
    const char* version;
    const char* copyright;
    // The colour is expected in both directions: a beta must be red, and the other two versions
    // must not be.
    bool red;
  } cases[] = {
      {{"3.0.0.12", "(c) Someone", false}, "Tidro - version 3.0.0.12", "(c) Someone", false},
      {{"3.0.0.12", "", true}, "Tidro - beta version 3.0.0.12", kFixedCopyright, true},
      {{"", "", false}, "Tidro", kFixedCopyright, false},
  };
  for (const auto& c : cases) {
    TAboutForm about(nullptr, c.info);
    EXPECT_EQ(about.windowTitle(), "About Tidro");
    EXPECT_EQ(about.lblVersion->text(), QString::fromUtf8(c.version));
    EXPECT_EQ(about.lblCopyright->text(), QString::fromUtf8(c.copyright));
    EXPECT_EQ(about.lblVersion->palette().color(QPalette::WindowText) == QColor(0xB0, 0, 0), c.red)
        << c.version;
  }
}

TEST_F(TViewers, FoundListLoadsTheLinesAndTitlesTheWindow) {
  struct TCase {
    const char* text;
    std::vector<std::string> rows;
  };
  // A line end closes a row and does not open another, so "\r\n" gives one empty row and an empty
  // file gives none. A lone \r counts as a line end too: "a\r\rb\n\nc" splits into a, empty, b,
  // empty, c. In the last case the byte E9 before a dot is not valid UTF-8; as Windows-1252 it is
  // é, which comes back as C3 A9.
  const TCase cases[] = {
      {"C:\\a.tmp\r\nC:\\a much longer\\path\\b.tmp\nC:\\c.tmp\r",
       {"C:\\a.tmp", "C:\\a much longer\\path\\b.tmp", "C:\\c.tmp"}},
      {"", {}},
      {"\r\n", {""}},
      {"a\r\rb\n\nc", {"a", "", "b", "", "c"}},
      // Not UTF-8: the bytes are read as Windows-1252.
      {"C:\\caf\xE9.tmp\r\n", {"C:\\caf\xC3\xA9.tmp"}},
  };
  for (const auto& c : cases) {
    const std::string file = Box.WriteFile("prog/tidro.$$$.TXT", c.text);
    TFoundForm found(nullptr, Context());
    found.LoadFileList(file, "Temp");
    // Takes in whatever the first slice left, so that the rows can be counted without running
    // events.
    found.FinishFilling();
    EXPECT_EQ(found.windowTitle(), "Files for \"Temp\"");
    std::vector<std::string> rows;
    for (int i = 0; i < found.lbFiles->model()->rowCount(); ++i)
      rows.push_back(found.lbFiles->model()->index(i, 0).data().toString().toStdString());
    EXPECT_EQ(rows, c.rows) << c.text;
    EXPECT_THROW(found.LoadFileList(Box.Path("prog/missing.txt"), "X"), std::exception);
  }
}

TEST_F(TViewers, LongFoundListFillsWhileShownAndScrollsToItsEnds) {
  // Enough lines that the first slice cannot take them all.
  constexpr int kLines = 300000;
  std::string text;
  for (int i = 0; i < kLines; ++i)
    text += "C:\\dir\\file" + std::to_string(i) + ".tmp\r\n";
  // Placed last, behind 300000 short lines, so its width becomes known only when filling ends. The
  // horizontal range must still grow to fit it.
  const std::string longest = "C:\\" + std::string(300, 'w') + "\\end.tmp";
  text += longest + "\r\n";
  const std::string file = Box.WriteFile("prog/tidro.$$$.TXT", text);
  TFoundForm found(nullptr, Context());
  found.LoadFileList(file, "Temp");
  // No events have run since the load, so these counts describe the first slice alone: more than
  // 20 rows are ready at once, but not the whole file.
  EXPECT_FALSE(found.Filled());
  EXPECT_GT(found.FileCount(), 20);
  EXPECT_LT(found.FileCount(), kLines + 1);
  EXPECT_EQ(found.FileAt(0), "C:\\dir\\file0.tmp");
  found.show();
  // The rest fills in while events run; nothing else has to happen.
  QTRY_VERIFY_WITH_TIMEOUT(found.Filled(), 60000);
  ASSERT_EQ(found.FileCount(), kLines + 1);
  EXPECT_EQ(found.FileAt(12345), "C:\\dir\\file12345.tmp");
  EXPECT_EQ(found.FileAt(kLines), QString::fromStdString(longest));

  // Scrolling to the end shows the last file, and to the right the end of the longest line.
  QListView* view = found.lbFiles;
  view->scrollToBottom();
  QCoreApplication::processEvents();
  const QModelIndex last = view->model()->index(kLines, 0);
  EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(last)));
  QScrollBar* across = view->horizontalScrollBar();
  // Without a range to scroll, the check of the right end below would prove nothing about
  // scrolling.
  ASSERT_GT(across->maximum(), 0);
  across->setValue(across->maximum());
  QCoreApplication::processEvents();
  // After scrolling, the row's left edge is negative, and adding the text width gives where the
  // text ends in the viewport. With a left edge of -1900, a text of 2400 and a viewport of 600 it
  // ends at 500, which is visible. A left edge of -1700 would put it at 700, cut off. The lower
  // bound catches scrolling past the text.
  const int textEnd = view->visualRect(last).left() +
                      view->fontMetrics().horizontalAdvance(QString::fromStdString(longest));
  EXPECT_LE(textEnd, view->viewport()->width());
  EXPECT_GT(textEnd, 0);
}

TEST_F(TViewers, HelpButtonOpensTheTopicAndLeavesTheQuestionOpen) {
  // The help text is read from the source tree, so the test needs this variable in its
  // environment.
  const char* source = std::getenv("TIDRO_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string help = Box.WriteFile("prog/tidro.HLP", [&] {
    std::ifstream in(std::string(source) + "/src/app/tidro.html");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  TQtDialogs dialogs(help);
  bool boxStillOpen = false;
  QString topic;
  // The order matters: whether the box is still visible is recorded after Help has opened and
  // before Yes is clicked, since Yes closes the box. AskYesNo returns only once the box has been
  // answered.
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>("btnHelp")->click();
    QCoreApplication::processEvents();
    boxStillOpen = box->isVisible();
    THelpForm* helpForm = THelpForm::Current();
    if (helpForm) {
      topic = helpForm->Browser()->toPlainText();
      helpForm->close();
    }
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_TRUE(dialogs.AskYesNo("Confirm", "Proceed?", TMsgIcon::Question, 12));
  EXPECT_TRUE(boxStillOpen);
  EXPECT_TRUE(topic.contains("Recycle Bin settings"));
  // The help window is reached through static calls and not owned by this test, so it is ended
  // explicitly and cannot carry over into another one.
  THelpForm::DestroyInstance();
}

}  // namespace
}  // namespace tidro::test

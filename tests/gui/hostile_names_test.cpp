// Names that look like markup or hold control characters, in the windows that show names:
// the status bar of a run, message boxes, the properties viewer, the wizard's summary and
// counts pages and the found-file list. Each shows the name as text; none renders it.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <set>

#include "app/propform.h"
#include "app/qtdispatcher.h"
#include "forms/foundform.h"
#include "forms/qtdialogs.h"
#include "guifixture.h"
#include "junktypes/drives.h"
#include "junktypes/typewizrules.h"
#include "runs/runcontroller.h"
#include "wizard/typewiz.h"

namespace tidro::test {
namespace {

// Holds markup, an ESC byte and a CR LF pair. In the shown form the tags stay as they are, while
// each control byte turns into a backslash, an x and two hex digits, so CR LF reads \x0d\x0a and
// the name stays on one line.
const char kTypeName[] = "<b>Evil</b><img src=x>\x1b[31m\r\nType";
const char kTypeNameShown[] = "<b>Evil</b><img src=x>\\x1b[31m\\x0d\\x0aType";

// Host names below c/data/h and the lines the found-file list shows for them.
const std::pair<const char*, const char*> kFiles[] = {
    {"\x1b]0;pwned\x07z.tmp", "C:\\data\\h\\\\\\x1b]0;pwned\\x07z.tmp"},
    {"a\r\nb.tmp", "C:\\data\\h\\a\\x0d\\x0ab.tmp"},
    {"tab\t\x7f.tmp", "C:\\data\\h\\tab\\x09\\x7f.tmp"},
    {"c1\xc2\x9b.tmp", "C:\\data\\h\\c1\\xc2\\x9b.tmp"},
    {"bad\xff.tmp", "C:\\data\\h\\bad\\xff.tmp"},
    {"<b>bold.tmp", "C:\\data\\h\\<b>bold.tmp"},
    {"<img src=x>.tmp", "C:\\data\\h\\<img src=x>.tmp"},
};

// What a person reading the window gets from a label: the text as rendered, through the
// accessibility interface (a screen reader sees "x" for a label that renders "<b>x</b>").
QString ReaderText(QWidget* Label) {
  // Qt owns the returned interface, so it is not deleted here. Without one, the fallback text
  // fails the caller's comparison instead of crashing the test.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Label);
  return face ? face->text(QAccessible::Name) : QString("(no accessible interface)");
}

class THostileNamesInWindows : public TMainFormTest {
 protected:
  // Creates one file per entry of kFiles under its raw byte name, so the host file system must
  // accept CR, LF and the lone byte 0xff in names. Call it before a run or a count starts.
  void MakeFiles() {
    for (const auto& [name, shown] : kFiles)
      Box.WriteFile(std::string("c/data/h/") + name, "junk");
  }
};

TEST_F(THostileNamesInWindows, TheReaderSeesThroughMarkupOfARichLabel) {
  // The check below can fail: a label that renders markup reads without its tags.
  QLabel rich(QStringLiteral("<b>Evil</b>"));
  EXPECT_EQ(ReaderText(&rich), "Evil");
  // A QLabel starts with Qt::AutoText and guesses from the tags that the text is rich. Plain
  // format turns the guess off, which also proves that ReaderText does not strip tags by itself.
  QLabel plain(QStringLiteral("<b>Evil</b>"));
  plain.setTextFormat(Qt::PlainText);
  EXPECT_EQ(ReaderText(&plain), "<b>Evil</b>");
}

TEST_F(THostileNamesInWindows, StatusBarShowsTheTypeNameOfARunAsText) {
  MakeFiles();
  std::vector<std::unique_ptr<TJunkFileObj>> types;
  types.push_back(MakeType(kTypeName, true, cmDelete, "C:\\data\\h"));
  // The list goes to disk before the window is created, so that the window starts with this type.
  WriteList(Files.ListFileName, std::move(types));
  TMainForm& form = StartForm();
  form.cbTestMode->setChecked(true);
  Dialogs.Answers = {false};
  form.aCleanup->trigger();
  const QString expected = "Now testing " + QString::fromUtf8(kTypeNameShown) + "...";
  // Checked straight after the trigger, before WaitUntil handles more events, while the panel
  // still names the type being tested.
  EXPECT_EQ(form.StatusBar1->Panel(1)->text(), expected);
  // The stored text alone proves little, because a label that renders markup still returns its
  // tags from text(). The reader's view shows the difference.
  EXPECT_EQ(ReaderText(form.StatusBar1->Panel(1)), expected);
  WaitUntil([&] { return Form().RunState() == rsIdle; });
  // Every file was listed once, as one line.
  const std::string log = Box.ReadFile("prog/tidro.TEST.TXT");
  // The line break and tab before the name and the line break after it pin a whole line. A raw CR
  // LF from "a\r\nb.tmp" would split the entry and the search would fail.
  for (const auto& [name, shown] : kFiles)
    EXPECT_NE(log.find(std::string("\r\n\t") + shown + "\r\n"), std::string::npos) << shown;
  EXPECT_NE(log.find("\r\n\"" + std::string(kTypeNameShown) + "\" files would have been"),
            std::string::npos)
      << log;
}

TEST_F(THostileNamesInWindows, MessageBoxesShowNamesAsText) {
  const std::string text = "Cannot open \"C:\\<img src=x><b>a.tmp</b>\".";
  TQtDialogs dialogs("");
  // Kind 0 is the yes/no question, 1 the plain message and 2 the exception box.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    QString shown, read;
    // Set up before the dialog call, since that call returns only after its box is closed. If no
    // box opens, both strings stay empty and the comparisons below fail.
    WhenModal([&](QWidget* Modal) {
      auto* box = qobject_cast<QMessageBox*>(Modal);
      ASSERT_NE(box, nullptr);
      // This is the object name Qt itself gives the text label of a QMessageBox.
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      shown = label->text();
      read = ReaderText(label);
      // Closes the box so the blocked call can return. The question is answered with No; the other
      // two kinds are closed with Ok.
      box->button(kind == 0 ? QMessageBox::No : QMessageBox::Ok)->click();
    });
    if (kind == 0)
      dialogs.AskYesNo("Tidro", text, TMsgIcon::Question, 0);
    else if (kind == 1)
      dialogs.ShowMessage("Tidro", text, TMsgIcon::Information, 0);
    else
      dialogs.ShowException(text);
    EXPECT_EQ(shown, QString::fromStdString(text));
    EXPECT_EQ(read, QString::fromStdString(text));
  }
}

TEST_F(THostileNamesInWindows, PropertiesViewerDescribesTheNamesAsText) {
  TDrives drives(Platform, false);
  TPropForm viewer(nullptr, Context(), drives);
  auto type = TJunkFileObj::CreateFromTexts(kTypeName, true, cmDelete, "C:\\<b>data\x1b",
                                            "<img src=x>*.tmp", "", 0);
  viewer.ShowType(*type);
  const QString text = viewer.reProps->toPlainText();
  // Had the name been inserted as HTML, the tags would be gone from the plain text.
  EXPECT_TRUE(text.startsWith("Type: " + QString::fromUtf8(kTypeNameShown) + " (enabled)\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("\tC:\\<b>data\\x1b\t and its subfolders\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\t<img src=x>*.tmp\n")) << text.toStdString();
}

TEST_F(THostileNamesInWindows, WizardSummaryCountsAndFoundListShowNamesAsText) {
  MakeFiles();
  TDrives drives(Platform, false);
  TQtDispatcher dispatcher;
  TSearchEnv env{Platform, drives, dispatcher};
  auto type = TJunkFileObj::CreateFromTexts("<b>Evil</b><img src=x>", true, cmDelete, "C:\\data\\h",
                                            "*.tmp", "", 0);
  TTypeWiz wizard(nullptr, Context(), env);
  wizard.LoadJunkType(*type, false);
  std::set<std::string> listed;
  QString foundTitle;
  // Stands in for running the found-file window: it reads the list and title and reports
  // acceptance without waiting for a user.
  wizard.ExecDialog = [&](QDialog* Dialog) {
    auto* form = qobject_cast<TFoundForm*>(Dialog);
    // EXPECT is used because ASSERT needs a function returning void, and this one returns int;
    // hence the separate null test.
    EXPECT_NE(form, nullptr);
    if (form) {
      form->FinishFilling();
      for (int i = 0; i < form->FileCount(); ++i)
        listed.insert(form->FileAt(i).toStdString());
      foundTitle = form->windowTitle();
    }
    return int(QDialog::Accepted);
  };
  while (wizard.Page() < wpSummary) {
    // Clicking a disabled button does nothing, so without this stop the loop would never end.
    ASSERT_TRUE(wizard.btnNext->isEnabled()) << wizard.Page();
    wizard.btnNext->click();
  }
  EXPECT_TRUE(wizard.reProps->toPlainText().startsWith("Type: <b>Evil</b><img src=x> (enabled)"))
      << wizard.reProps->toPlainText().toStdString();
  wizard.btnNext->click();
  QElapsedTimer timer;
  timer.start();
  // Handles events so the count can progress, and gives up after 60 seconds.
  while (wizard.Counting() && timer.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  ASSERT_FALSE(wizard.Counting());
  EXPECT_EQ(ReaderText(wizard.lblTypCount), "Counting files for \"<b>Evil</b><img src=x>\"");
  // The 7 is the number of entries in kFiles, all of which match *.tmp; change it along with that
  // table.
  EXPECT_EQ(ReaderText(wizard.lblTypActual), "7 files would be processed");
  ASSERT_TRUE(wizard.btnView->isEnabled());
  wizard.btnView->click();
  std::set<std::string> expected;
  for (const auto& [name, shown] : kFiles)
    expected.insert(shown);
  // Sets are compared, so the order in which the search finds files does not matter.
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(foundTitle, "Files for \"<b>Evil</b><img src=x>\"");
}

}  // namespace
}  // namespace tidro::test

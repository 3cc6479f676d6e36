// The three main tasks done with the keyboard alone, from the top-level window: reach every
// command of the main window, make a type through the wizard and the folder picker, and run
// a test and read its summary. Every key goes to the window that is active at that moment
// (an open popup menu, else the modal dialog, else the main window), as a person's would.
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <set>

#include "guifixture.h"
#include "junktypes/listfile.h"
#include "runs/runcontroller.h"
#include "userinput.h"

namespace tidro::test {
namespace {

// One key (or a typed text) for the window named Window, sent once that window is the one
// keys go to.
struct TStep {
  const char* Window;
  Qt::Key Key = Qt::Key_unknown;
  Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
  const char* Text = nullptr;
};

TStep Key(const char* Window, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  return {Window, Key, Modifiers, nullptr};
}
TStep Alt(const char* Window, Qt::Key Key) {
  return {Window, Key, Qt::AltModifier, nullptr};
}
TStep Type(const char* Window, const char* Text) {
  return {Window, Qt::Key_unknown, Qt::NoModifier, Text};
}

// Where a key goes now: the open popup menu, else the modal dialog, else the active window.
// When a dialog closed and left its owner inactive, the owner is activated, as a window
// manager gives the focus back to the window below.
QWidget* KeyTarget(QWidget* Home) {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  QWidget* target = QApplication::activeModalWidget();
  if (!target || !target->isVisible()) target = QApplication::activeWindow();
  if (!target && Home->isVisible()) target = Home;
  if (target && QApplication::activeWindow() != target) {
    target->activateWindow();
    QApplication::setActiveWindow(target);
  }
  return target;
}

void Send(QWidget* Target, const TStep& Step) {
  QWindow* window = Target->window()->windowHandle();
  if (!Step.Text) {
    QTest::keyClick(window, Step.Key, Step.Modifiers);
    return;
  }
  // Typed into the focused control, key by key.
  QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(Step.Text));
}

// A button's mnemonic presses it for a moment before it clicks: until then the key has not
// done its work.
bool AnyButtonDown() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isDown()) return true;
  return false;
}

// A dialog that closed has only finished its work once its own loop has returned (what its
// caller does with the answer runs after that): the loops still running are one for each
// visible modal dialog, and one for an open popup menu at most.
bool LoopsUnwound() {
  int open = QApplication::activePopupWidget() ? 1 : 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isModal()) ++open;
  return QThread::currentThread()->loopLevel() <= open;
}

// Whatever is still open (after a step whose window never came) is closed, innermost first.
bool CloseWhatIsOpen() {
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return true;
  }
  if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    modal->reject();
    return true;
  }
  return false;
}

// Plays Steps from the event loop: each key is sent from an event of its own, so that the
// modal dialog a key opens runs its loop while the player goes on. Returns once all were
// sent and settled, or at the first step whose window never came.
std::string Play(QWidget* Home, const std::vector<TStep>& Steps,
                 const std::function<bool()>& Settled) {
  size_t next = 0, sent = 0;
  // The program's idle work (the enabling of its commands) runs before the next key, as it
  // does between a person's keys.
  int idle = 0;
  const auto idleConnection =
      QObject::connect(QAbstractEventDispatcher::instance(),
                       &QAbstractEventDispatcher::aboutToBlock, [&idle] { ++idle; });
  std::string fault;
  QElapsedTimer waiting;
  waiting.start();
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!fault.empty()) {
      CloseWhatIsOpen();
      return;
    }
    if (next >= Steps.size()) return;
    QWidget* target = KeyTarget(Home);
    const bool ready = target && target->objectName() == QLatin1String(Steps[next].Window) &&
                       Settled() && !AnyButtonDown() && LoopsUnwound();
    if (!ready || sent < next || idle < 2) {
      if (waiting.elapsed() > 20000)
        fault = "step " + std::to_string(next) + ": waited for " + Steps[next].Window +
                ", the keys go to " + (target ? target->objectName().toStdString() : "nothing");
      return;
    }
    const TStep step = Steps[next++];
    if (qEnvironmentVariableIsSet("TIDRO_KEYS_TRACE"))
      std::printf("%zu %s key %x text %s focus %s\n", next - 1, step.Window, unsigned(step.Key),
                  step.Text ? step.Text : "",
                  QApplication::focusWidget()
                      ? QApplication::focusWidget()->objectName().toStdString().c_str()
                      : "-");
    if (auto* view = qobject_cast<QAbstractItemView*>(QApplication::focusWidget());
        view && qEnvironmentVariableIsSet("TIDRO_KEYS_TRACE"))
      std::printf("  at %s\n", view->currentIndex().data().toString().toStdString().c_str());
    QPointer<QWidget> to(target);
    QTimer::singleShot(0, [to, step, &sent, &idle] {
      ++sent;
      // A click runs the event loop after each of its presses (a modifier's first): until
      // the whole click is in, the program has not been idle since this key.
      idle = 0;
      if (to) Send(to, step);
      idle = 0;
    });
    waiting.restart();
  });
  timer.start();
  QElapsedTimer total;
  total.start();
  while (total.elapsed() < 120000) {
    // Waits as the program's loop does between keys, so that its idle work runs.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!fault.empty() && !CloseWhatIsOpen()) break;
    if (sent >= Steps.size() && Settled() && !AnyButtonDown() && !QApplication::activeModalWidget())
      break;
  }
  timer.stop();
  QObject::disconnect(idleConnection);
  if (fault.empty() && next < Steps.size()) fault = "the steps did not finish";
  return fault;
}

class TKeyboardTasks : public TMainFormTest {
 protected:
  // The types of the list file as "name|enabled|method|folder(mode);...|spec;...".
  std::vector<std::string> ListFile() {
    std::string error;
    const TJunkList rows = LoadList(Platform, Files.ListFileName, error);
    EXPECT_EQ(error, "");
    std::vector<std::string> out;
    for (const auto& t : rows) {
      std::string folders, specs;
      for (const auto& f : t->Folders)
        folders += f.Path + "(" + std::to_string(f.Mode) + ");";
      for (const auto& s : t->DeleteSpecs)
        specs += s + ";";
      out.push_back(t->Name + "|" + (t->Enabled ? "on" : "off") + "|" + std::to_string(t->Method) +
                    "|" + folders + "|" + specs);
    }
    return out;
  }
};

TEST_F(TKeyboardTasks, TheThreeMainTasksWithKeysOnly) {
  const char* M = "MainForm";
  const char* P = "pmMain";
  struct TTask {
    const char* Name;
    std::vector<TStep> Steps;
    // The commands of the main window the keys ran (by their names), in any order.
    std::set<std::string> Commands;
    // The types of the list file written when the keys closed the window.
    std::vector<std::string> List;
    // Lines of the test log (empty: no log expected).
    std::vector<std::string> Log;
  } tasks[] = {
      {"every command of the main window",
       {// New item opens the wizard; Esc cancels it.
        Key(M, Qt::Key_Insert), Key("TypeWiz", Qt::Key_Escape),
        // Edit through the popup menu (Menu key), then Cancel.
        Key(M, Qt::Key_Menu), Key(P, Qt::Key_E), Key("TypeWiz", Qt::Key_Escape),
        // Properties, closed with its Done button.
        Key(M, Qt::Key_Return, Qt::ControlModifier), Key("PropForm", Qt::Key_Return),
        // Defaults from the popup menu (Shift+F10): the first default type is added.
        Key(M, Qt::Key_F10, Qt::ShiftModifier), Key(P, Qt::Key_D), Key("DefaultForm", Qt::Key_Down),
        Key("DefaultForm", Qt::Key_Up), Key("DefaultForm", Qt::Key_Return),
        // The new row is last: up and down again.
        Key(M, Qt::Key_End), Key(M, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier),
        Key(M, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier),
        // Remove the first row and take it back.
        Key(M, Qt::Key_Home), Key(M, Qt::Key_X, Qt::ControlModifier),
        Key(M, Qt::Key_Z, Qt::ControlModifier),
        // Uncheck all, check all, and one method for all (its third entry).
        Key(M, Qt::Key_Menu), Key(P, Qt::Key_K), Key(M, Qt::Key_Menu), Key(P, Qt::Key_A),
        Key(M, Qt::Key_Menu), Key(P, Qt::Key_M), Key("mnuMethodAll", Qt::Key_Down),
        Key("mnuMethodAll", Qt::Key_Down), Key("mnuMethodAll", Qt::Key_Return),
        // A count of the selected type, then About and Exit.
        Key(M, Qt::Key_Menu), Key(P, Qt::Key_T), Alt(M, Qt::Key_B),
        Key("AboutForm", Qt::Key_Escape), Alt(M, Qt::Key_X)},
       {"aAdd", "aEdit", "aProps", "aDefaults", "aUp", "aDn", "aRem", "aUndo", "aClearAll",
        "aCheckAll", "aCount", "aAbout", "aExit"},
       // The first default type, then the type taken back by Undo (appended last).
       {"Backup files|on|2||*.bak;*.old;", "Mine|on|2|C:\\data\\(0);|*.tmp;"},
       {}},
      {"a type through the wizard and the picker",
       {Key(M, Qt::Key_Insert), Type("TypeWiz", "Keyed"), Key("TypeWiz", Qt::Key_Return),
        // Next is the default button (Return). Change opens the picker, where every drive is
        // searched with its subfolders: down to drive C, Space clears the drive's own mark
        // (its subfolders stay); OK with Return.
        Alt("TypeWiz", Qt::Key_G), Key("NewPickForm", Qt::Key_Down),
        Key("NewPickForm", Qt::Key_Space), Key("NewPickForm", Qt::Key_Return),
        Key("TypeWiz", Qt::Key_Return), Alt("TypeWiz", Qt::Key_A), Type("SpecForm", "*.log"),
        Key("SpecForm", Qt::Key_Return), Alt("TypeWiz", Qt::Key_F), Alt(M, Qt::Key_X)},
       {"aAdd", "aExit"},
       {"Mine|on|2|C:\\data\\(0);|*.tmp;", "Keyed|on|0|C:\\(2);|*.log;"},
       {}},
      {"a rename with F2",
       // F2 opens the selected row's name wholly selected: the keys typed replace it, and
       // Space goes to the editor (the row keeps its check mark). Return keeps the name.
       {Key(M, Qt::Key_F2), Key(M, Qt::Key_N), Key(M, Qt::Key_E), Key(M, Qt::Key_W),
        Key(M, Qt::Key_Space), Key(M, Qt::Key_O), Key(M, Qt::Key_N), Key(M, Qt::Key_E),
        Key(M, Qt::Key_Return), Alt(M, Qt::Key_X)},
       {"aExit"},
       {"new one|on|2|C:\\data\\(0);|*.tmp;"},
       {}},
      {"a test run and its summary",
       {Alt(M, Qt::Key_T), Alt(M, Qt::Key_C), Alt(M, Qt::Key_X)},
       {"aCleanup", "aExit"},
       {"Mine|on|2|C:\\data\\(0);|*.tmp;"},
       {"C:\\data\\a.tmp"}},
  };
  for (const TTask& task : tasks) {
    SCOPED_TRACE(task.Name);
    Box.WriteFile("c/data/a.tmp", "12345");
    std::vector<std::unique_ptr<TJunkFileObj>> types;
    types.push_back(MakeType("Mine", true, cmDelete, "C:\\data\\", "*.tmp"));
    WriteList(Files.ListFileName, std::move(types));
    Platform.DeleteHostFile(Files.ListFileName + ".TEST.TXT");
    Platform.RegDeleteKey(TRegRoot::CurrentUser, "Test");
    Dialogs.Shown.clear();
    // The standard message boxes answer No (no Recycle Bin question here; "view the log?").
    Dialogs.Answers = {false, false, false};
    TMainForm& form = StartForm();
    std::set<std::string> ran;
    for (QAction* action : form.actions())
      QObject::connect(action, &QAction::triggered,
                       [&ran, action] { ran.insert(action->objectName().toStdString()); });
    ShowActive(&form);
    const std::string fault = Play(&form, task.Steps, [&] {
      // The program's idle handler brings the enabling of the commands up to date
      // between a person's keys.
      form.aAddUpdate();
      return !form.isVisible() || form.RunState() == rsIdle;
    });
    EXPECT_EQ(fault, "");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ran, task.Commands);
    EXPECT_EQ(ListFile(), task.List);
    const std::string log = Box.ReadFile("prog/tidro.TEST.TXT");
    for (const auto& line : task.Log)
      EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    if (task.Log.empty()) {
      EXPECT_EQ(log, "");
    } else {
      // The summary of the run, shown in the standard box.
      ASSERT_FALSE(Dialogs.Shown.empty());
      EXPECT_EQ(Dialogs.Shown.back().Text.rfind(
                    "Tidro tested 1 junk file types and found 1 junk files.", 0),
                0u)
          << Dialogs.Shown.back().Text;
      EXPECT_TRUE(Box.Exists("c/data/a.tmp"));  // a test removes nothing
    }
    DestroyForm();
  }
}

}  // namespace
}  // namespace tidro::test

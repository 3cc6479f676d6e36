// Tidro: the desktop program.
#include <QApplication>
#include <clocale>
#include <exception>

#include "app/aboutform.h"
#include "app/mainform.h"
#include "app/singleinstance.h"
#include "app/stopsignalclose.h"
#include "forms/accessibility.h"
#include "forms/formutil.h"
#include "forms/helpform.h"
#include "forms/qtdialogs.h"
#include "lists/listedit.h"
#include "platform/platform.h"
#include "platform/programlocation.h"
#include "program/sizetext.h"

int main(int argc, char** argv) {
  using namespace tidro;
  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");

  // No display name: the window system would append it to every title ("Error — Tidro").
  QApplication::setApplicationName(QStringLiteral("tidro"));
  QApplication::setWindowIcon(ProgramIcon());
  // The desktop entry's name, which Wayland compositors match windows to their entry by.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tidro.Tidro"));
  InstallAccessibleFrames();
  InstallVisibleFocus();
  // The desktop's font, read before the program sets its own.
  SetDesktopFont(QApplication::font());
  QApplication::setFont(FormFont());

  std::unique_ptr<IPlatform> platform;
  try {
    platform = CreateSystemPlatform();
  } catch (const std::exception& e) {
    TQtDialogs("").ShowException(e.what());
    return 1;
  }
  InitIsNTPlatform(*platform);
  const std::string programPath = platform->ExePath();
  const TAboutInfo about = ReadAboutInfo(*platform, programPath);
  // Beside the program when it may write there, else (installed) in the user's data folder.
  const TProgramFiles files = LocateProgramFiles(*platform, programPath);
  TQtDialogs dialogs(files.HelpFileName);
  try {
    // Files of the program that another user could replace end the start, as a list that
    // cannot be read ends tidro-cli.
    CheckProgramFiles(*platform, files);
  } catch (const TUnsafeFileError& e) {
    dialogs.ShowException(e.what());
    return 3;
  }

  // One copy per user: a later copy brings the first one to the front and ends. The socket
  // lies in the runtime folder just checked to be the user's own.
  TSingleInstance instance(TSingleInstance::NameIn(files.RuntimeFolder));
  if (instance.SignalRunningCopy()) return 0;
  // Listening starts at once, so that a copy started while this one is still starting up
  // ends too; it raises nothing until the main window exists.
  TMainForm* mainForm = nullptr;
  instance.Listen([&mainForm] {
    if (!mainForm) return;
    if (mainForm->isMinimized()) mainForm->showNormal();
    mainForm->show();
    mainForm->raise();
    mainForm->activateWindow();
  });
  // While it runs, the program holds its list: it writes the list when it closes, so the
  // list commands of tidro-cli refuse to change it meanwhile. One of them may hold the lock
  // for a moment; without the lock (a folder that cannot be written) the program runs all
  // the same.
  int lockError = 0;
  std::unique_ptr<IHeldLock> listLock;
  try {
    listLock =
        TakeListLock(*platform, ListLockFileName(files.ListFileName), kListLockAttempts, lockError);
  } catch (const TUnsafeFileError& e) {
    dialogs.ShowException(e.what());
    return 3;
  }

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  int result = 0;
  {
    TMainForm form(TAppContext{*platform, dialogs, files}, args, about);
    mainForm = &form;
    form.show();
    form.activateWindow();
    // SIGTERM, SIGHUP and Ctrl-C close the window as the user closes it.
    TCloseOnStopSignal closeOnSignal(form, [] { QApplication::quit(); });
    result = QApplication::exec();
    mainForm = nullptr;
  }
  THelpForm::DestroyInstance();
  return result;
}

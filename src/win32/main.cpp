// Tidro: the Windows desktop program.
#include "platform/windows/winapi.h"

#include <commctrl.h>
#include <shellapi.h>

#include <clocale>
#include <exception>

#include "lists/listedit.h"
#include "platform/platform.h"
#include "platform/programlocation.h"
#include "program/sizetext.h"
#include "win32/guitext.h"
#include "win32/helpopener.h"
#include "win32/mainform.h"
#include "win32/singleinstance.h"
#include "win32/windialogs.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace tidro;
  using namespace tidro::win32;
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");

  // One copy per session: a later copy brings the first one to the front and ends.
  TSingleInstance instance;
  if (instance.SignalRunningCopy()) return 0;

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES |
                                                     ICC_DATE_CLASSES};
  InitCommonControlsEx(&controls);

  std::unique_ptr<IPlatform> platform;
  try {
    platform = CreateSystemPlatform();
  } catch (const std::exception& e) {
    TWinDialogs("").ShowException(e.what());
    return 1;
  }
  InitIsNTPlatform(*platform);
  const std::string programPath = platform->ExePath();
  const TAboutInfo about = ReadAboutInfo(*platform, programPath);
  // Beside the program when it may write there, else in the user's data folder.
  TProgramFiles files = LocateProgramFiles(*platform, programPath);
  // The help is the HTML file beside the program, which the system's browser shows.
  files.HelpFileName = HtmlHelpFileName(programPath);
  TWinDialogs dialogs(files.HelpFileName);
  dialogs.OnHelp = [&platform, &dialogs, &files](int Context) {
    OpenHelp(*platform, dialogs, files.HelpFileName, Context);
  };
  // While it runs, the program holds its list: the list commands of tidro-cli refuse to
  // change it meanwhile.
  int lockError = 0;
  std::unique_ptr<IHeldLock> listLock;
  try {
    CheckProgramFiles(*platform, files);
    listLock =
        TakeListLock(*platform, ListLockFileName(files.ListFileName), kListLockAttempts, lockError);
  } catch (const TUnsafeFileError& e) {
    dialogs.ShowException(e.what());
    return 3;
  }

  std::vector<std::string> args;
  int argc = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    for (int i = 1; i < argc; ++i)
      args.push_back(U(argv[i]));
    LocalFree(argv);
  }
  int result = 0;
  try {
    TMainForm form(TWinContext{*platform, dialogs, files}, args, about);
    form.QuitOnDestroy = true;
    dialogs.Owner = form.Handle();
    instance.SetWindows(form.Handle(), form.Handle());
    ShowWindow(form.Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(form.Handle());
    MSG message;
    for (;;) {
      if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) form.Idle();
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0 || got == -1) {
        result = got == 0 ? int(message.wParam) : 1;
        break;
      }
      if (!form.PreTranslate(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
  } catch (const std::exception& e) {
    dialogs.ShowException(e.what());
    return 1;
  }
  return result;
}

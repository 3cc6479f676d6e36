// Help in the Windows desktop program: the help file beside tidro.exe, an HTML file named
// after the program (tidro.html) so that the system's browser shows it, opened at the topic
// of a help context. Every window's Help (F1, the Help buttons of the message boxes and of
// the wizard) comes here; the browser is the platform's (IPlatform::OpenHelpTopic).
#pragma once

#include "platform/windows/winapi.h"

#include <string>

namespace tidro {
class IDialogs;
class IPlatform;
}  // namespace tidro

namespace tidro::win32 {

// The help file of the program at ProgramPath: beside it, named after it, ".html".
std::string HtmlHelpFileName(const std::string& ProgramPath);

// Opens the help file at the topic of Context (kHelpContents: its start). A file that is
// not there, or a browser that cannot be started, is told through Dialogs.
void OpenHelp(IPlatform& Platform, IDialogs& Dialogs, const std::string& HelpFile, int Context);

// The help context that a WM_HELP message carries (its HELPINFO; 0 when it has none).
int HelpContextOf(LPARAM L);

}  // namespace tidro::win32

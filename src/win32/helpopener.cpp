/*
 * Finds the HTML help file, opens it at a topic and reports failures through the dialogs, so
 * callers get no error back.
 */
#include "win32/helpopener.h"

#include "platform/platform.h"
#include "util/dialogs.h"
#include "util/helptopics.h"
#include "util/programfiles.h"

namespace tidro::win32 {

std::string HtmlHelpFileName(const std::string& ProgramPath) {
  return ChangeFileExt(ProgramPath, ".html");
}

void OpenHelp(IPlatform& Platform, IDialogs& Dialogs, const std::string& HelpFile, int Context) {
  if (HelpFile.empty() || !Platform.HostFileExists(HelpFile)) {
    Dialogs.ShowException("The help file \"" + HelpFile + "\" cannot be found.");
    return;
  }
  // A result other than 0 is a system error code, which SysErrorMessage turns into text.
  const int error = Platform.OpenHelpTopic(HelpFile, HelpAnchor(Context));
  if (error != 0)
    Dialogs.ShowException("Cannot open the help file \"" + HelpFile + "\". " +
                          Platform.SysErrorMessage(error));
}

int HelpContextOf(LPARAM L) {
  const auto* info = reinterpret_cast<const HELPINFO*>(L);
  // A missing or too short record counts as a request for the contents.
  if (!info || info->cbSize < sizeof(HELPINFO)) return kHelpContents;
  return int(info->dwContextId);
}

}  // namespace tidro::win32

// The browser of the Windows backend: the command line that hands a help topic's URL, with
// its anchor, to the browser the user's "http" association names.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/windows/winbrowser.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

TEST(WinBrowser, TheUrlTakesThePlaceOfTheCommandsArgument) {
  const std::wstring url = L"file:///C:/My%20Tools/tidro.html#context12";
  const struct {
    const wchar_t* Command;
    const wchar_t* Line;
  } cases[] = {
      {L"\"C:\\Browser\\browser.exe\" -osint -url \"%1\"",
       L"\"C:\\Browser\\browser.exe\" -osint -url \"file:///C:/My%20Tools/tidro.html#context12\""},
      {L"rundll32.exe url.dll,FileProtocolHandler %l",
       L"rundll32.exe url.dll,FileProtocolHandler file:///C:/My%20Tools/tidro.html#context12"},
      // A command that names no argument gets the URL at its end, quoted.
      {L"\"C:\\Browser\\browser.exe\"",
       L"\"C:\\Browser\\browser.exe\" \"file:///C:/My%20Tools/tidro.html#context12\""},
      // Other placeholders stay as they are.
      {L"browser.exe %2 \"%1\"", L"browser.exe %2 \"file:///C:/My%20Tools/tidro.html#context12\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithUrlArgument(c.Command, url), c.Line) << c.Command;
}

// Wine registers its own browser for "http": the line names it and carries the anchor.
TEST(WinBrowser, TheRegisteredBrowserGetsTheWholeUrl) {
  const std::wstring url = L"file:///C:/t/tidro.html#context13";
  const auto line = BrowserCommandLine(url);
  if (!line) GTEST_SKIP() << "no browser is registered for http on this system";
  EXPECT_NE(line->find(url), std::wstring::npos);
}

TEST(WinBrowser, AMissingHelpFileIsNotOpened) {
  test::TSandbox box;
  EXPECT_EQ(OpenFileInBrowser(box.Path("gone/tidro.html"), "context12"), ENOENT);
}

}  // namespace
}  // namespace tidro

// Help in the Windows desktop program: F1 and the message boxes' Help buttons open the help
// file beside the program at the topic of their context, through the platform (the fake one
// records what was asked for and never starts a browser).
#include <cerrno>
#include <filesystem>

#include "util/helptopics.h"
#include "win32/helpopener.h"
#include "winfixture.h"

namespace tidro::test {
namespace {

class TWinHelpTest : public TWinMainFormTest {
 protected:
  TWinHelpTest() { Files.HelpFileName = win32::HtmlHelpFileName(Files.ProgramPath); }
  void WriteHelpFile() { Box.WriteFile("prog/tidro.html", "<html><a name=\"context12\"></a>"); }
  void PressF1() {
    SetFocus(Form().lvJunk);
    MSG key{Form().lvJunk, WM_KEYDOWN, VK_F1, 0};
    if (!Form().PreTranslate(key)) {
      TranslateMessage(&key);
      DispatchMessageW(&key);
    }
    Pump();
  }
};

TEST(WinHelpFile, IsTheHtmlFileNamedAfterTheProgram) {
  EXPECT_EQ(win32::HtmlHelpFileName("C:/Tools/tidro.exe"), "C:/Tools/tidro.html");
  EXPECT_EQ(win32::HtmlHelpFileName("C:/Tools/Clean.v2.exe"), "C:/Tools/Clean.v2.html");
}

// F1 in the main window: the file's start, or a clear error when it cannot be shown.
TEST_F(TWinHelpTest, F1OpensTheHelpFileAtItsStart) {
  const struct {
    const char* Name;
    bool FileThere;
    int BrowserError;
    size_t Requests;
    const char* Error;  // "" for none
  } cases[] = {
      {"the file beside the program", true, 0, 1, ""},
      {"no help file", false, 0, 0, "cannot be found"},
      {"the browser does not start", true, ENOENT, 1, "Cannot open the help file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Platform.SetHelpError(c.BrowserError);
    Dialogs.Shown.clear();
    std::filesystem::remove(Box.Path("prog/tidro.html"));
    if (c.FileThere) WriteHelpFile();
    const size_t before = Platform.HelpRequests().size();
    StartForm();
    PressF1();
    const auto requests = Platform.HelpRequests();
    ASSERT_EQ(requests.size() - before, c.Requests);
    if (c.Requests) {
      EXPECT_EQ(requests.back().File, Files.HelpFileName);
      EXPECT_EQ(requests.back().Anchor, "");
    }
    if (*c.Error) {
      ASSERT_EQ(Dialogs.Count("exception"), 1);
      EXPECT_NE(Dialogs.Shown.back().Text.find(c.Error), std::string::npos)
          << Dialogs.Shown.back().Text;
      EXPECT_NE(Dialogs.Shown.back().Text.find(Files.HelpFileName), std::string::npos);
    } else {
      EXPECT_TRUE(Dialogs.Shown.empty());
    }
    DestroyForm();
  }
}

// A message box's Help reaches its owner as WM_HELP with the box's context (F1 elsewhere
// carries none): the main window opens that topic.
TEST_F(TWinHelpTest, WmHelpOpensTheTopicItCarries) {
  WriteHelpFile();
  StartForm();
  const struct {
    int Context;
    const char* Anchor;
  } cases[] = {{kHelpRecycleBin, "context12"},
               {kHelpCleanupLog, "context13"},
               {kHelpTestLog, "context14"},
               {kHelpContents, ""}};
  for (const auto& c : cases) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.dwContextId = DWORD_PTR(c.Context);
    const size_t before = Platform.HelpRequests().size();
    SendMessageW(Form().Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    const auto requests = Platform.HelpRequests();
    ASSERT_EQ(requests.size() - before, 1u) << c.Context;
    EXPECT_EQ(requests.back().File, Files.HelpFileName);
    EXPECT_EQ(requests.back().Anchor, c.Anchor) << c.Context;
  }
  EXPECT_TRUE(Dialogs.Shown.empty());
}

}  // namespace
}  // namespace tidro::test

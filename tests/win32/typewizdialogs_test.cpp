// The entry dialogs of the Win32 wizard, driven through their messages: the file
// specification dialog checks its text as it is typed, the protection dialog follows the
// selected mode and takes a browsed file as a full path.
#include "winfixture.h"

#include "selection/entrychecks.h"
#include "win32/guitext.h"
#include "win32/nameform.h"
#include "win32/specform.h"

namespace tidro::test {
namespace {

using win32::TNameForm;
using win32::TSpecForm;

class TWinEntryTest : public TWinMainFormTest {
 protected:
  void Type(HWND Edit, const std::string& Text) {
    for (char ch : Text)
      SendMessageW(Edit, WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
    Pump();
  }
  static bool Checked(HWND Button) { return Button_GetCheck(Button) == BST_CHECKED; }
  static bool On(HWND Control) { return IsWindowEnabled(Control) != FALSE; }
};

TEST_F(TWinEntryTest, TheSpecificationDialogChecksAsItIsTyped) {
  struct TCase {
    const char* Typed;
    const char* Shown;
    const char* Status;
    bool Ok;
  } const cases[] = {
      {"*.tmp", "*.tmp", "", true},
      {"setup.log", "setup.log", kStatExactName, true},
      {"*.*", "*.*", kStatMatchesAll, true},
      {"abc", "abc", kStatMustEnterExtension, false},
      {"abc.", "abc.", kStatNoExtension, true},
      {".tmp", ".tmp", kStatMustEnterFilename, false},
      {"*.html", "*.html", kStatLongExtension, true},
      {"~*.*", "~*.*", kStatStarInBoth, true},
      {"C:\\x.tmp", "Cx.tmp", kStatExactName, true},  // the key filter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    TSpecForm form(nullptr, Platform, Dialogs, Files.IniFileName);
    EXPECT_EQ(win32::WindowText(form.Handle()), "Tidro - files to process");
    EXPECT_FALSE(On(form.btnOK));
    Type(form.ebSpec, c.Typed);
    EXPECT_EQ(form.Spec(), c.Shown);
    EXPECT_EQ(win32::WindowText(form.lblStat), c.Status);
    EXPECT_EQ(On(form.btnOK), c.Ok);
  }
  // Pasted text loses what cannot stand in a specification, the caret at its end.
  TSpecForm form(nullptr, Platform, Dialogs, Files.IniFileName);
  ShowWindow(form.Handle(), SW_SHOW);
  SetWindowTextW(form.ebSpec, L"C:\\x.tmp");
  Pump();
  Screenshot(form.Handle(), "specform");
  EXPECT_EQ(form.Spec(), "Cx.tmp");
  DWORD start = 0, end = 0;
  SendMessageW(form.ebSpec, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 6u);
  EXPECT_EQ(end, 6u);
}

TEST_F(TWinEntryTest, TheProtectionDialogFollowsTheSelectedMode) {
  Box.WriteFile("c/data/keep.dat", "k");
  TNameForm form(nullptr, Platform, Dialogs, Files);
  EXPECT_EQ(win32::WindowText(form.lblStat), kStatMustEnterFilename);
  form.SetProtection("C:\\data\\keep.dat");
  EXPECT_TRUE(Checked(form.rbName));
  EXPECT_EQ(win32::WindowText(form.lblStat), kStatFileExists);
  EXPECT_TRUE(On(form.btnOK));
  form.SetProtection("C:\\data\\gone.dat");
  EXPECT_EQ(win32::WindowText(form.lblStat), kStatFileDoesNotExist);
  form.SetProtection("keep.dat");
  EXPECT_TRUE(Checked(form.rbSpec));
  EXPECT_EQ(form.Protection(), "keep.dat");
  EXPECT_EQ(win32::WindowText(form.lblStat), kStatExactName);
  // A path without its drive; the full-path box refuses wildcards as they are typed.
  SetWindowTextW(form.ebName, L"");
  Click(form.rbName);
  EXPECT_EQ(win32::WindowText(form.lblStat), kStatEnterFullPath);
  EXPECT_FALSE(On(form.btnOK));
  Type(form.ebName, "data\\k*ee?p.dat");
  EXPECT_EQ(win32::WindowText(form.ebName), "data\\keep.dat");
  EXPECT_EQ(win32::WindowText(form.lblStat), kStatEnterFullPath);
  // Cancelling the browse dialog changes nothing; a chosen file is taken as a full path.
  form.ChooseFile = [](HWND, const std::string&, const std::string&) { return std::string(); };
  Click(form.rbSpec);
  form.btnBrowseClick();
  EXPECT_TRUE(Checked(form.rbSpec));
  const std::string chosen = Box.Path("c/data/keep.dat");
  std::string title;
  form.ChooseFile = [&](HWND, const std::string& Title, const std::string&) {
    title = Title;
    return chosen;
  };
  form.btnBrowseClick();
  EXPECT_EQ(title, "Choose file to protect");
  EXPECT_TRUE(Checked(form.rbName));
  EXPECT_EQ(form.Protection(), "C:\\data\\keep.dat");
  EXPECT_EQ(win32::WindowText(form.lblStat), kStatFileExists);
  ShowWindow(form.Handle(), SW_SHOW);
  Screenshot(form.Handle(), "nameform");
}

}  // namespace
}  // namespace tidro::test

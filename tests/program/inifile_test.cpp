#include "program/inifile.h"

#include <gtest/gtest.h>

#include "memhostfiles.h"

namespace tidro {
namespace {

const char* const kSample =
    "; Tidro settings\r\n"
    "[MainForm Settings]\r\n"
    "Left = 10 \r\n"
    "  TOP=\t20\r\n"
    "; a comment inside a section\r\n"
    "Name=\"  quoted  \"\r\n"
    "Other='x'\r\n"
    "Mixed=\"x'\r\n"
    "NoEquals\r\n"
    "Left=99\r\n"
    "\r\n"
    "[ typewiz settings ]\r\n"
    "Left=30\r\n"
    "[MainForm Settings]\r\n"
    "Right=77\r\n";

TEST(IniText, LookupRules) {
  const TIniText ini(kSample);
  struct Case {
    const char* Section;
    const char* Key;
    std::optional<std::string> Expected;
  };
  const Case cases[] = {
      {"MainForm Settings", "Left", "10"},          // trimmed; the first key of a name wins
      {"mainform settings", "top", "20"},           // names without regard to case
      {"MainForm Settings", "Name", "  quoted  "},  // matching quotes dropped, inside kept
      {"MainForm Settings", "Other", "x"},
      {"MainForm Settings", "Mixed", "\"x'"},  // unmatched quotes stay
      {"MainForm Settings", "NoEquals", std::nullopt},
      {"MainForm Settings", "; a comment inside a section", std::nullopt},
      {"MainForm Settings", "Right", std::nullopt},  // only the first section of a name counts
      {"TypeWiz Settings", "LEFT", "30"},            // header trimmed inside the brackets
      {"TypeWiz Settings", "Top", std::nullopt},
      {"Missing", "Left", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
    EXPECT_EQ(ini.ReadValue(c.Section, c.Key), c.Expected);
  }
}

TEST(IniText, RewritingKeepsEverythingElse) {
  TIniText ini(kSample);
  ini.WriteValue("MAINFORM SETTINGS", "left", "11");   // in place, the stored spelling kept
  ini.WriteValue("MainForm Settings", "Bottom", "5");  // added at the end of its section
  ini.WriteValue("TypeWiz Settings", "Top", "-3");
  ini.WriteValue("NameForm Settings", "InitialDir", "C:\\Temp\\");  // new section at the end
  EXPECT_EQ(ini.Text(),
            "; Tidro settings\r\n"
            "[MainForm Settings]\r\n"
            "Left=11\r\n"
            "  TOP=\t20\r\n"
            "; a comment inside a section\r\n"
            "Name=\"  quoted  \"\r\n"
            "Other='x'\r\n"
            "Mixed=\"x'\r\n"
            "NoEquals\r\n"
            "Left=99\r\n"
            "Bottom=5\r\n"
            "\r\n"
            "[ typewiz settings ]\r\n"
            "Left=30\r\n"
            "Top=-3\r\n"
            "[MainForm Settings]\r\n"
            "Right=77\r\n"
            "\r\n"
            "[NameForm Settings]\r\n"
            "InitialDir=C:\\Temp\\\r\n");
  const TIniText reread(ini.Text());
  EXPECT_EQ(reread.ReadValue("mainform settings", "LEFT"), "11");
  EXPECT_EQ(reread.ReadValue("NameForm Settings", "InitialDir"), "C:\\Temp\\");
}

TEST(IniText, NewTextAndLineBreakStyles) {
  TIniText empty;
  empty.WriteValue("A", "k", "1");
  empty.WriteValue("A", "j", "2");
  EXPECT_EQ(empty.Text(), "[A]\r\nk=1\r\nj=2\r\n");

  // Bare LF, a byte order mark and a missing final line break.
  TIniText lf("\xEF\xBB\xBF[A]\nk=1");
  EXPECT_EQ(lf.ReadValue("A", "k"), "1");
  lf.WriteValue("a", "K", "3");
  EXPECT_EQ(lf.Text(), "\xEF\xBB\xBF[A]\nk=3\n");

  // Several carriage returns before a line feed all belong to the break, so a section
  // header reads the same before and after the text is written again.
  TIniText crs("[Main]\nLeft=1\n[Wizard\r\r\nTop=2\n");
  crs.WriteValue("Wizard", "Top", "3");
  const TIniText again(crs.Text());
  EXPECT_EQ(crs.ReadValue("Wizard", "Top"), "3");
  EXPECT_EQ(again.ReadValue("Wizard", "Top"), "3");
}

TEST(IniInteger, ValidAndInvalidTexts) {
  struct Case {
    const char* Text;
    std::optional<int> Expected;
  };
  const Case cases[] = {
      {"0", 0},
      {"  42 ", 42},
      {"+7", 7},
      {"-50", -50},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"0x1F", 31},
      {"$ff", 255},
      {"0xFFFFFFFF", -1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"0x100000000", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"1.5", std::nullopt},
      {"0x", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    int value = 12345;
    const bool ok = ParseIniInteger(c.Text, value);
    EXPECT_EQ(ok, c.Expected.has_value());
    if (c.Expected && ok) {
      EXPECT_EQ(value, *c.Expected);
    }
  }
}

// A settings file that exists but cannot be read.
class TUnreadable : public test::TMemHostFiles {
 public:
  std::string ReadHostFile(const std::string&) override {
    throw std::runtime_error("Permission denied");
  }
};

TEST(IniFile, DefaultsAndFirstWrite) {
  test::TMemHostFiles platform;
  TIniFile ini(platform, "/p/tidro.INI");
  EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  EXPECT_EQ(platform.Writes, 0);  // reading never creates the file

  ini.WriteInteger("S", "k", -12);
  ini.WriteString("S", "t", "  C:\\x\\  ");
  ini.WriteString("S", "bad", "12x");
  EXPECT_EQ(ini.ReadInteger("s", "K", 7), -12);
  EXPECT_EQ(ini.ReadString("S", "t", "d"), "C:\\x\\");
  EXPECT_EQ(ini.ReadInteger("S", "bad", 7), 7);
  EXPECT_EQ(ini.ReadString("S", "missing", "d"), "d");
}

TEST(IniFile, UnreadableFileGivesDefaultsAndIsNotOverwritten) {
  TUnreadable platform;
  platform.Files["/p/tidro.INI"] = "[S]\r\nk=1\r\n";
  TIniFile ini(platform, "/p/tidro.INI");
  EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
  EXPECT_THROW(
      {
        try {
          ini.WriteInteger("S", "k", 2);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Unable to write to /p/tidro.INI");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(platform.Writes, 0);
  EXPECT_EQ(platform.Files["/p/tidro.INI"], "[S]\r\nk=1\r\n");
}

}  // namespace
}  // namespace tidro

/*
 * Checks a registry kept as REGEDIT4 text, one file for each root key, in a sandbox folder. The
 * first test writes through one TRegStore and reads through a second, so the data has to pass
 * through the file. The damage test works the other way round: it puts a file there first, then
 * lets the store parse it and write over it. The last test reaches the store through IPlatform,
 * where the environment chooses the folder, so the variable is set before the platform is created.
 */
#include "platform/posix/regstore.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/platformtestutil.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TEnvGuard;
using test::TSandbox;

const TRegRoot HKLM = TRegRoot::LocalMachine;
const TRegRoot HKCU = TRegRoot::CurrentUser;
const char* kBitBucket = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\BitBucket";

TEST(RegStore, ValuesSurviveAWriteAndAFreshRead) {
  TSandbox box;
  std::string bytes;
  // The pattern starts with a zero byte and wraps past 255 (i = 37 gives 259, kept as 3), so zero
  // and high bytes must survive the text form. Its 72 bytes are exactly the limit passed to
  // ReadBinary below.
  for (int i = 0; i < 72; ++i)
    bytes += char(i * 7);
  {
    TRegStore reg(box.Path("reg/sub"));  // the folder is made on the first write
    reg.WriteBinary(HKLM, kBitBucket, "PurgeInfo", bytes);
    reg.WriteString(HKLM, kBitBucket, "Text", "a \"quoted\" C:\\path");
    reg.WriteString(HKLM, kBitBucket, "Lines", "one\ntwo");
    reg.WriteDword(HKLM, kBitBucket, "Count", 0x12345678);
    reg.WriteBinary(HKLM, kBitBucket, "", "");
    reg.CreateKey(HKCU, "Test");
  }
  TRegStore reg(box.Path("reg/sub"));
  // Key and value names are found whatever their case, though the file was written with another
  // spelling.
  EXPECT_EQ(
      reg.ReadBinary(HKLM, "software\\MICROSOFT\\windows\\CurrentVersion\\Explorer\\bitbucket",
                     "purgeinfo", 72),
      bytes);
  EXPECT_EQ(reg.ReadValue(HKLM, kBitBucket, "Text")->Data, "a \"quoted\" C:\\path");
  EXPECT_EQ(reg.ReadValue(HKLM, kBitBucket, "Lines")->Data, "one\ntwo");
  // A dword is handed out as its four bytes, lowest first, so 0x12345678 begins with 0x78.
  EXPECT_EQ(reg.ReadValue(HKLM, kBitBucket, "Count")->Data, std::string("\x78\x56\x34\x12", 4));
  EXPECT_EQ(reg.ReadBinary(HKLM, kBitBucket, "", 0), "");
  EXPECT_TRUE(reg.KeyExists(HKCU, "test"));
  EXPECT_FALSE(reg.KeyExists(HKLM, "Test"));
  EXPECT_TRUE(reg.KeyExists(HKLM, "Software\\Microsoft"));  // a parent of a written key
  // A parent counts only as a whole path component; a plain prefix test would find
  // "Software\\Micro" inside "Software\\Microsoft".
  EXPECT_FALSE(reg.KeyExists(HKLM, "Software\\Micro"));
  EXPECT_TRUE(reg.ValueExists(HKLM, kBitBucket, "COUNT"));
  EXPECT_FALSE(reg.ValueExists(HKLM, kBitBucket, "Other"));
  const std::string text = box.ReadFile("reg/sub/HKEY_LOCAL_MACHINE.reg");
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(text.find("\"Count\"=dword:12345678\n"), std::string::npos);
  // In the file a quote and a backslash each get a backslash in front, which the reader has to
  // take off again.
  EXPECT_NE(text.find("\"Text\"=\"a \\\"quoted\\\" C:\\\\path\"\n"), std::string::npos);
}

TEST(RegStore, ReadBinaryRefusesOtherTypesAndLongValues) {
  TSandbox box;
  TRegStore reg(box.Path("reg"));
  reg.WriteString(HKLM, "K", "S", "text");
  // One byte over the limit of 72 used below. A value that is too long is refused with the same
  // message as one of the wrong type.
  reg.WriteBinary(HKLM, "K", "B", std::string(73, 'x'));
  for (const char* name : {"S", "B"}) {
    try {
      reg.ReadBinary(HKLM, "K", name, 72);
      ADD_FAILURE() << name;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid data type for '") + name + "'");
    }
  }
  EXPECT_EQ(reg.ReadBinary(HKLM, "K", "B", 73)->size(), 73u);
  // A value or key that is missing gives nullopt; the exception is kept for a value that is there
  // but unfit.
  EXPECT_EQ(reg.ReadBinary(HKLM, "K", "missing", 72), std::nullopt);
  EXPECT_EQ(reg.ReadBinary(HKLM, "Missing", "B", 72), std::nullopt);
}

TEST(RegStore, DeleteKeyTakesItsSubkeys) {
  TSandbox box;
  TRegStore reg(box.Path("reg"));
  reg.WriteDword(HKCU, "A\\B\\C", "v", 1);
  // The name begins like the deleted key "A\\B" but is its sibling, so a delete that compares bare
  // text prefixes would wrongly take it too.
  reg.CreateKey(HKCU, "A\\Bx");
  reg.DeleteKey(HKCU, "a\\b");
  EXPECT_FALSE(reg.KeyExists(HKCU, "A\\B\\C"));
  EXPECT_FALSE(reg.KeyExists(HKCU, "A\\B"));
  EXPECT_TRUE(reg.KeyExists(HKCU, "A\\Bx"));
  reg.DeleteKey(HKCU, "Not\\There");  // no error
}

TEST(RegStore, DamagedFilesReadAsFarAsTheyAreSound) {
  struct TCase {
    const char* Name;
    std::string Text;
    bool KeyA;  // [HKEY_LOCAL_MACHINE\A] "v"=dword:1 is readable
    bool KeyB;  // [HKEY_LOCAL_MACHINE\B] is there
  };
  // A sound beginning for the damaged cases. Where key B follows the damage it must not be found:
  // reading stops at the first bad line instead of skipping it, while A, read before it, stays
  // usable.
  const std::string a = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=dword:00000001\n";
  const std::vector<TCase> cases = {
      {"sound, CR-LF",
       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=dword:1\r\n\r\n"
       "[HKEY_LOCAL_MACHINE\\B]\r\n",
       true, true},
      {"binary garbage", std::string("\x00\xff\x13garbage\n[", 12), false, false},
      {"no header", "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=dword:1\n", false, false},
      {"garbage line", a + "this is no line\n[HKEY_LOCAL_MACHINE\\B]\n", true, false},
      {"unterminated string", a + "\"x\"=\"open\n[HKEY_LOCAL_MACHINE\\B]\n", true, false},
      {"hex cut off", a + "\"x\"=hex:01,02,\\", true, false},
      {"bad hex", a + "\"x\"=hex:zz\n[HKEY_LOCAL_MACHINE\\B]\n", true, false},
      {"other root", a + "[HKEY_CURRENT_USER\\B]\n[HKEY_LOCAL_MACHINE\\B]\n", true, false},
      {"unclosed key", a + "[HKEY_LOCAL_MACHINE\\B\n", true, false},
      {"long dword", a + "\"x\"=dword:123456789\n", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSandbox box;
    box.WriteFile("reg/HKEY_LOCAL_MACHINE.reg", c.Text);
    TRegStore reg(box.Path("reg"));
    EXPECT_EQ(reg.ValueExists(HKLM, "A", "v"), c.KeyA);
    if (c.KeyA) {
      EXPECT_EQ(reg.ReadValue(HKLM, "A", "v")->Data, std::string("\1\0\0\0", 4));
    }
    EXPECT_EQ(reg.KeyExists(HKLM, "B"), c.KeyB);
    // A write keeps the damaged original beside the new file.
    reg.CreateKey(HKLM, "New");
    EXPECT_TRUE(reg.KeyExists(HKLM, "New"));
    // The write carries over what was readable before the damage, so A must still be there after
    // New is added.
    EXPECT_EQ(reg.ValueExists(HKLM, "A", "v"), c.KeyA);
    // This works because the one sound case is also the only one where B is readable. A new sound
    // case without B would need a column of its own.
    const bool damaged = !c.KeyB;
    EXPECT_EQ(box.Exists("reg/HKEY_LOCAL_MACHINE.reg.bad"), damaged);
    if (damaged) {
      EXPECT_EQ(box.ReadFile("reg/HKEY_LOCAL_MACHINE.reg.bad"), c.Text);
    }
  }
}

TEST(RegStore, PlatformKeepsItsRegistryWhereTheEnvironmentSays) {
  TSandbox box;
  box.MakeDir("c");
  TEnvGuard env;
  env.Set("TIDRO_REGISTRY", box.Path("reg"));
  auto p = CreatePosixPlatform({{'C', box.Path("c")}});
  EXPECT_FALSE(p->RegKeyExists(HKCU, "Test"));
  p->RegCreateKey(HKCU, "Test");
  EXPECT_TRUE(p->RegKeyExists(HKCU, "Test"));
  EXPECT_NE(box.ReadFile("reg/HKEY_CURRENT_USER.reg").find("[HKEY_CURRENT_USER\\Test]"),
            std::string::npos);
  p->RegWriteBinary(HKLM, kBitBucket, "PurgeInfo", "\x01\x02");
  EXPECT_TRUE(p->RegValueExists(HKLM, kBitBucket, "PurgeInfo"));
  EXPECT_EQ(p->RegReadBinary(HKLM, kBitBucket, "PurgeInfo", 72), "\x01\x02");
  p->RegDeleteKey(HKCU, "Test");
  EXPECT_FALSE(p->RegKeyExists(HKCU, "Test"));

  env.Set("TIDRO_REGISTRY", "");
  env.Set("XDG_CONFIG_HOME", box.Path("config"));
  // DefaultFolder looks at the environment on each call, so the changes made here take effect
  // without a new platform.
  EXPECT_EQ(TRegStore::DefaultFolder(), box.Path("config") + "/tidro");
  env.Set("XDG_CONFIG_HOME", "");
  env.Set("HOME", box.Path("home"));
  EXPECT_EQ(TRegStore::DefaultFolder(), box.Path("home") + "/.config/tidro");
}

}  // namespace
}  // namespace tidro

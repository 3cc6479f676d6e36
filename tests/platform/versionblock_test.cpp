// The programs carry the version block the build made for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "program/versioninfo.h"

namespace tidro {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The version in the top-level project() call of the source tree.
std::string ProjectVersion() {
  std::ifstream in(Env("TIDRO_SOURCE_DIR") + "/CMakeLists.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::smatch m;
  const std::string s = text.str();
  if (!std::regex_search(s, m, std::regex(R"(project\s*\(\s*Tidro\s+VERSION\s+([0-9.]+))")))
    return "";
  return m[1];
}

TEST(VersionBlock, CliCarriesTheProjectVersion) {
  const std::string cli = Env("TIDRO_CLI");
  ASSERT_FALSE(cli.empty()) << "TIDRO_CLI is not set";
  const std::string version = ProjectVersion();
  ASSERT_FALSE(version.empty()) << "no project version in TIDRO_SOURCE_DIR";

  // The block as the system's backend reads it: an ELF section on Linux, the VERSIONINFO
  // resource on Windows.
  const auto platform = CreateSystemPlatform({});
  const std::string block = platform->ReadVersionBlock(cli);
  ASSERT_FALSE(block.empty()) << cli << " has no version block (is tidro-cli built?)";
  EXPECT_EQ(GetVersionString(block, VersionEntry::FileVersion), version);
  EXPECT_EQ(GetVersionString(block, VersionEntry::ProductVersion), version);
  EXPECT_EQ(GetVersionString(block, VersionEntry::ProductName), "Tidro");
  EXPECT_EQ(GetVersionString(block, VersionEntry::OriginalFilename), "tidro-cli");
  EXPECT_FALSE(GetVersionString(block, VersionEntry::LegalCopyright).empty());
  EXPECT_EQ(GetVersionString(*platform, cli, VersionEntry::FileVersion), version);
  EXPECT_EQ(IsPreRelease(*platform, cli), IsPreRelease(block));

  const auto fixed = ReadFixedFileInfo(block);
  ASSERT_TRUE(fixed);
  const auto numbers = ParseVersionNumbers(version);
  EXPECT_EQ(fixed->FileVersionMS, (uint32_t(numbers[0]) << 16) | numbers[1]);
  EXPECT_EQ(fixed->FileVersionLS, (uint32_t(numbers[2]) << 16) | numbers[3]);
}

}  // namespace
}  // namespace tidro

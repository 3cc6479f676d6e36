// On Linux the version block is a section of the executable's ELF file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/posix/elfsection.h"

namespace tidro {
namespace {

TEST(VersionBlock, TheCliCarriesItAsTheSectionThePosixBackendReads) {
  const char* cli = std::getenv("TIDRO_CLI");
  ASSERT_NE(cli, nullptr) << "TIDRO_CLI is not set";
  const std::string block = ReadElfSection(cli, ".tidro_version");
  ASSERT_FALSE(block.empty()) << cli << " has no .tidro_version section (is tidro-cli built?)";
  EXPECT_EQ(CreatePosixPlatform({})->ReadVersionBlock(cli), block);
}

}  // namespace
}  // namespace tidro

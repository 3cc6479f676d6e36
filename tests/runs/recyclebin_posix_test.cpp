// The Recycle Bin check over the registry the posix backend keeps in files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "binsettings.h"
#include "platform/fake/fakeplatform.h"
#include "platform/posix/regstore.h"
#include "runs/recyclebin.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using namespace test;

// The registry folder of the platforms made while it lives.
class TRegistryFolder {
 public:
  // The optional keeps an unset variable apart from one set to empty text. The object must exist
  // before the platform is made.
  explicit TRegistryFolder(const std::string& Folder) {
    if (const char* old = std::getenv("TIDRO_REGISTRY")) Old_ = old;
    setenv("TIDRO_REGISTRY", Folder.c_str(), 1);
  }
  // Puts the earlier value back, or removes the variable when there was none, so later tests do
  // not see this folder.
  ~TRegistryFolder() {
    if (Old_)
      setenv("TIDRO_REGISTRY", Old_->c_str(), 1);
    else
      unsetenv("TIDRO_REGISTRY");
  }

 private:
  std::optional<std::string> Old_;
};

TEST(RecycleBinCheck, ReadsTheLocalMachineRegistry) {
  test::TSandbox box;
  TRegistryFolder folder(box.Path("registry"));
  TFakePlatform p;
  p.AddDrive('C', TDriveType::Fixed, box.MakeDir("c"));
  p.AddDrive('E', TDriveType::Fixed);
  p.SetDriveSize('C', 1000);
  p.SetDriveSize('E', 3000);
  auto put = [&](const std::string& name, const std::string& bytes) {
    p.RegWriteBinary(TRegRoot::LocalMachine, kBitBucketKey, name, bytes);
  };
  auto bytes = [](const TBinSettings& b) { return std::string(b.begin(), b.end()); };

  TRecycleBinCheck check(p);
  EXPECT_FALSE(check.CheckRecycleBin());
  EXPECT_FALSE(check.DriveBinInfo[2].HasBinEntry);

  // Settings under the current user's root are not the machine's.
  p.RegWriteBinary(TRegRoot::CurrentUser, kBitBucketKey, kPurgeInfoValue, bytes(Global(0, false)));
  // Both drives get an entry under the key, since a drive without one is not reported.
  put("C", std::string(4, '\0'));
  put("E", std::string(4, '\0'));
  // C is unusable through its 0 percent; E has 30 percent but is marked to delete at once, so both
  // are named.
  put(kPurgeInfoValue, bytes(Independent({{'C', 0}, {'E', 30}}, "E")));
  EXPECT_TRUE(check.CheckRecycleBin());
  EXPECT_EQ(check.BinCheckMessage, DrivesMessage("drives c:\\ and e:\\"));
  EXPECT_TRUE(check.DriveBinInfo[4].HasBinEntry);

  // Capacities are 1000 * 25 / 100 = 250 and 3000 * 30 / 100 = 900.
  put(kPurgeInfoValue, bytes(Independent({{'C', 25}, {'E', 30}}, "")));
  EXPECT_FALSE(check.CheckRecycleBin());
  EXPECT_EQ(check.DriveBinInfo[2].BinCapacity, 250);
  EXPECT_EQ(check.DriveBinInfo[4].BinCapacity, 900);
  const TBinSettings last = check.LastBinSettings;

  // Opens the same folder directly, to write a value that is not binary. The other round writes 73
  // bytes, one more than the settings hold.
  TRegStore store(box.Path("registry"));
  for (bool dword : {true, false}) {
    if (dword)
      store.WriteDword(TRegRoot::LocalMachine, kBitBucketKey, kPurgeInfoValue, 1);
    else
      put(kPurgeInfoValue, std::string(73, '\0'));
    // The inner handler checks the text and rethrows, so the outer macro still sees the exception
    // type.
    EXPECT_THROW(
        try { check.CheckRecycleBin(); } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Invalid data type for 'PurgeInfo'");
          throw;
        },
        std::runtime_error);
    // The failed read leaves the state and bytes of the last good check.
    EXPECT_EQ(check.BinCheckState, 0);
    EXPECT_EQ(check.LastBinSettings, last);
  }
}

}  // namespace
}  // namespace tidro

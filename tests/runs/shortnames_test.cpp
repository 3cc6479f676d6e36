// Short (8.3) names in the search: the delete specifications match the long names only,
// though the Windows directory search also matches the short ones (*.tmp answers with
// report.tmpl as REPORT~1.TMP); a file is spared by a protection that its short name
// matches. The fake backend gives the short names a Windows volume would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "junkdelthreadfixture.h"

namespace tidro {
namespace {

TEST_F(JunkDelThreadTest, DeleteSpecificationsMatchLongNamesOnlyWhileShortNamesProtect) {
  Box.WriteFile("c/t/report.tmpl", "1");
  Box.WriteFile("c/t/x.tmp", "22");
  Platform.SetShortName("C:\\t\\report.tmpl", "REPORT~1.TMP");
  struct {
    std::string Specs, Protections;
    std::vector<std::string> Files;
    int32_t Protected;
  } const cases[] = {
      {"*.tmp", "", {"C:\\t\\x.tmp"}, 0},
      {"*.tmpl", "", {"C:\\t\\report.tmpl"}, 0},
      {"REPORT~1.TMP", "", {}, 0},
      {"REPORT~1.*", "", {}, 0},
      {"*.tmp?", "REPORT~1.*", {"C:\\t\\x.tmp"}, 1},
  };
  for (const auto& c : cases) {
    const auto r = Run(*Type("C:\\t", c.Specs, c.Protections));
    EXPECT_EQ(Sorted(r.Files), c.Files) << c.Specs;
    EXPECT_EQ(r.Protected, c.Protected) << c.Specs;
  }
}

}  // namespace
}  // namespace tidro

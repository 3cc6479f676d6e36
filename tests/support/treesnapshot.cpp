/*
 * Compares two snapshots in two passes over their sorted maps, first for removed and changed
 * entries, then for added ones.
 */
#include "support/treesnapshot.h"

namespace tidro::test {

std::vector<std::string> TreeChanges(const TTreeSnapshot& before, const TTreeSnapshot& after,
                                     const std::vector<std::string>& ignore) {
  auto ignored = [&](const std::string& path) {
    // Prefixes are compared as plain text, not by path parts: "a/b" also leaves out "a/bc".
    for (const auto& prefix : ignore)
      if (path.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  };
  std::vector<std::string> changes;
  for (const auto& [path, desc] : before) {
    if (ignored(path)) continue;
    auto it = after.find(path);
    if (it == after.end())
      changes.push_back("- " + path);
    else if (it->second != desc)
      changes.push_back("~ " + path);
  }
  for (const auto& [path, desc] : after)
    if (!ignored(path) && !before.count(path)) changes.push_back("+ " + path);
  return changes;
}

}  // namespace tidro::test

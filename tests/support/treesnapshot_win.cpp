// The snapshot of a tree on Windows: what the file system keeps there (the read-only
// attribute instead of a mode and an owner); links, which the tests cannot make there, are
// recorded as such and never followed; its removal.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/treesnapshot.h"

namespace fs = std::filesystem;

namespace tidro::test {

TTreeSnapshot SnapshotTree(const std::string& folder) {
  TTreeSnapshot out;
  std::error_code ec;
  fs::recursive_directory_iterator it(fs::u8path(folder), ec), end;
  if (ec) throw std::runtime_error("cannot open " + folder);
  for (; it != end; it.increment(ec)) {
    if (ec) throw std::runtime_error("cannot read " + folder);
    const fs::directory_entry& entry = *it;
    const fs::path relative = entry.path().lexically_relative(fs::u8path(folder));
    const std::string rel = reinterpret_cast<const char*>(relative.generic_u8string().c_str());
    const fs::file_status status = entry.symlink_status(ec);
    std::string desc;
    if (fs::is_symlink(status)) {
      desc = "link";
    } else if (fs::is_directory(status)) {
      desc = "folder";
    } else {
      const bool readOnly = (status.permissions() & fs::perms::owner_write) == fs::perms::none;
      desc = std::string(readOnly ? "read-only" : "writable") + " size " +
             std::to_string(entry.file_size(ec)) + " mtime " +
             std::to_string(entry.last_write_time(ec).time_since_epoch().count());
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream data;
      data << in.rdbuf();
      desc += " data " + data.str();
    }
    out[rel] = desc;
  }
  return out;
}

void RemoveTree(const std::string& folder) {
  std::error_code ec;
  const fs::path top = fs::u8path(folder);
  // Windows deletes no read-only file.
  for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
    if (!it->is_symlink(ec) && it->is_regular_file(ec))
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove_all(top, ec);
}

}  // namespace tidro::test

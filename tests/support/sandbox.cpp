#include "support/sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace tidro::test {

TSandbox::TSandbox() {
  std::string base = fs::temp_directory_path().string() + "/tidro-test-XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a sandbox folder");
  Root_ = buf.data();
}

TSandbox::~TSandbox() {
  std::error_code ec;
  // Tests may leave folders without write or execute permission behind.
  for (auto it = fs::recursive_directory_iterator(
           Root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(Root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(Root_, ec);
}

std::string TSandbox::Path(const std::string& relative) const {
  return Root_ + "/" + relative;
}

std::string TSandbox::WriteFile(const std::string& relative, const std::string& content) const {
  const std::string p = Path(relative);
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + p);
  return p;
}

std::string TSandbox::MakeDir(const std::string& relative) const {
  const std::string p = Path(relative);
  fs::create_directories(p);
  return p;
}

std::string TSandbox::ReadFile(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TSandbox::Exists(const std::string& relative) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(Path(relative), ec));
}

}  // namespace tidro::test

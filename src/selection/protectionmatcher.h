// File specification matching: the extension rule of the search and the protection test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tidro {

class IPlatform;
class TJunkFileObj;

// True when FileName matches the wildcard specification Spec. A name without a period is
// matched with one appended; only the letters a to z are folded; `*` matches any run of
// characters (periods included), `?` exactly one character; the whole name must match.
// A character is one UTF-8 sequence (a byte that starts none counts as one character).
// Linear in practice: a star retries from the last star only, never recursively.
bool MatchSpec(std::string_view FileName, std::string_view Spec);

// True when Name has no extension: no period after the last backslash and the last colon,
// or only a final period ("abc", "abc.", "dir.x\abc").
bool HasNoExtension(std::string_view Name);

// The file specification as the directory search reads it: Windows drops the periods and
// spaces that end the last component of a path, so "*.tmp " searches as "*.tmp", "readme.."
// as "readme" and "*. " as "*". A specification of nothing else stays as it is. Names are
// never changed: one that ends in a period or a space is still found by "*", say.
std::string_view SearchSpec(std::string_view Spec);

// True when the search selects a file called Name by the file specification Spec: the
// directory search's wildcard rules on SearchSpec(Spec), and a specification without an
// extension takes only names without one.
bool SpecSelectsName(std::string_view Spec, std::string_view Name);

// The type's protections prepared once for a whole search: specifications are upper-cased
// in advance, full paths ("C:\...") are kept as given. Immutable after construction, so one
// matcher may be used from any thread.
class TProtectionMatcher {
 public:
  explicit TProtectionMatcher(const std::vector<std::string>& ProtectSpecs);

  bool Empty() const { return Protections.empty(); }
  // True when a protection covers the file FolderPath\FileName (FolderPath has no trailing
  // backslash). Asks the platform for the short name once, unless there are no protections.
  bool IsProtected(IPlatform& Platform, const std::string& FolderPath,
                   const std::string& FileName) const;
  // The same with the short name that the file's find record gives (AlternateName), for a
  // search that has read the folder: no look-up of the path.
  bool IsProtected(const std::string& FolderPath, const std::string& FileName,
                   const std::string& ShortName) const;

 private:
  bool Covers(const std::string& FolderPath, const std::string& FileName,
              const std::string& ShortName) const;
  struct TProtection {
    bool IsFullPath = false;
    std::string Text;  // full path as given, or the upper-cased specification
  };
  std::vector<TProtection> Protections;
};

// One-off form of TProtectionMatcher::IsProtected over the type's ProtectSpecs.
bool IsProtected(IPlatform& Platform, const TJunkFileObj& Type, const std::string& FolderPath,
                 const std::string& FileName);

}  // namespace tidro

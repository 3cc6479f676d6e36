#include "selection/protectionmatcher.h"

#include "junktypes/junkfileobj.h"
#include "platform/platform.h"
#include "util/textutil.h"
#include "util/winwildcard.h"

namespace tidro {

namespace {

// The system's path limit: a longer path has no short form.
constexpr size_t kMaxPath = 260;

// Length in bytes of the character that starts at s[i]: a whole well-formed UTF-8 sequence,
// or 1 for a byte that starts none (so text in another encoding still matches byte by byte).
size_t CharLen(std::string_view S, size_t I) {
  size_t next = I;
  NextUtf8Char(S, next);
  return next - I;
}

size_t CharCount(std::string_view S) {
  size_t count = 0;
  for (size_t i = 0; i < S.size(); i += CharLen(S, i))
    ++count;
  return count;
}

// The name as the matcher sees it: a period appended when it has none, a to z upper-cased.
std::string PrepareName(std::string_view FileName) {
  std::string name = UpperAZ(FileName);
  if (name.find('.') == std::string::npos) name += '.';
  return name;
}

// Wildcard match of prepared (upper-cased) texts. Equivalent to trying every length of
// every star, shortest first: when a later star is reached, the runs of the earlier stars
// never need to change, so on a mismatch only the last star's run is lengthened.
bool MatchPrepared(std::string_view Name, std::string_view Spec) {
  constexpr size_t kNone = std::string_view::npos;
  size_t n = 0, p = 0;
  size_t starP = kNone, starN = 0;
  while (n < Name.size()) {
    if (p < Spec.size()) {
      const char c = Spec[p];
      if (c == '*') {
        starP = p++;
        starN = n;
        continue;
      }
      const size_t ln = CharLen(Name, n);
      if (c == '?') {
        n += ln;
        ++p;
        continue;
      }
      const size_t lp = CharLen(Spec, p);
      if (lp == ln && Name.substr(n, ln) == Spec.substr(p, lp)) {
        n += ln;
        p += lp;
        continue;
      }
    }
    if (starP == kNone) return false;
    starN += CharLen(Name, starN);  // lengthen the last star's run by one character
    n = starN;
    p = starP + 1;
  }
  // The name is used up: only stars (matching nothing) may remain; a `?` fails here.
  while (p < Spec.size() && Spec[p] == '*')
    ++p;
  return p == Spec.size();
}

// "X:..." with the first colon as the second character.
bool IsFullPathProtection(std::string_view S) {
  return S.find(':') == 1;
}

}  // namespace

bool MatchSpec(std::string_view FileName, std::string_view Spec) {
  return MatchPrepared(PrepareName(FileName), UpperAZ(Spec));
}

bool HasNoExtension(std::string_view Name) {
  const size_t dot = Name.rfind('.');
  if (dot == std::string_view::npos) return true;
  const size_t sep = Name.find_last_of("\\:");
  if (sep != std::string_view::npos && sep > dot) return true;
  return dot + 1 == Name.size();  // the period alone is no extension
}

std::string_view SearchSpec(std::string_view Spec) {
  const size_t last = Spec.find_last_not_of(". ");
  return last == std::string_view::npos ? Spec : Spec.substr(0, last + 1);
}

bool SpecSelectsName(std::string_view Spec, std::string_view Name) {
  const std::string_view search = SearchSpec(Spec);
  return WinWildcardMatch(search, Name) && (!HasNoExtension(search) || HasNoExtension(Name));
}

TProtectionMatcher::TProtectionMatcher(const std::vector<std::string>& ProtectSpecs) {
  Protections.reserve(ProtectSpecs.size());
  for (const auto& spec : ProtectSpecs) {
    if (IsFullPathProtection(spec))
      Protections.push_back({true, spec});
    else
      Protections.push_back({false, UpperAZ(spec)});
  }
}

bool TProtectionMatcher::IsProtected(IPlatform& Platform, const std::string& FolderPath,
                                     const std::string& FileName) const {
  if (Protections.empty()) return false;

  const std::string fullPath = FolderPath + '\\' + FileName;
  std::string shortName = FileName;
  if (CharCount(fullPath) < kMaxPath) {
    if (auto shortPath = Platform.GetShortPathName(fullPath)) {
      const size_t sep = shortPath->rfind('\\');
      std::string last = sep == std::string::npos ? *shortPath : shortPath->substr(sep + 1);
      if (!last.empty()) shortName = std::move(last);
    }
  }
  return Covers(FolderPath, FileName, shortName);
}

bool TProtectionMatcher::IsProtected(const std::string& FolderPath, const std::string& FileName,
                                     const std::string& ShortName) const {
  if (Protections.empty()) return false;
  // As above: the short form of a path of MAX_PATH characters or more is not looked for.
  const bool shortKnown =
      !ShortName.empty() && CharCount(FolderPath) + 1 + CharCount(FileName) < kMaxPath;
  return Covers(FolderPath, FileName, shortKnown ? ShortName : FileName);
}

bool TProtectionMatcher::Covers(const std::string& FolderPath, const std::string& FileName,
                                const std::string& ShortName) const {
  const std::string fullPath = FolderPath + '\\' + FileName;
  // Without short names (Linux) the short form is the long one: test it once.
  const bool shortDiffers = ShortName != FileName;

  std::string name, shortPrepared, shortPath;
  bool prepared = false;
  for (const auto& protection : Protections) {
    if (protection.IsFullPath) {
      if (SameText(protection.Text, fullPath)) return true;
      if (shortDiffers) {
        if (shortPath.empty()) shortPath = FolderPath + '\\' + ShortName;
        if (SameText(protection.Text, shortPath)) return true;
      }
    } else {
      if (!prepared) {
        name = PrepareName(FileName);
        if (shortDiffers) shortPrepared = PrepareName(ShortName);
        prepared = true;
      }
      if (MatchPrepared(name, protection.Text)) return true;
      if (shortDiffers && MatchPrepared(shortPrepared, protection.Text)) return true;
    }
  }
  return false;
}

bool IsProtected(IPlatform& Platform, const TJunkFileObj& Type, const std::string& FolderPath,
                 const std::string& FileName) {
  if (Type.ProtectSpecs.empty()) return false;
  return TProtectionMatcher(Type.ProtectSpecs).IsProtected(Platform, FolderPath, FileName);
}

}  // namespace tidro

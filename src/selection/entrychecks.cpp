/*
 * Strips the forbidden characters from the text of an entry box, then works out the status line
 * and whether OK is allowed from what remains. The key filters use the same character lists, so
 * typed and pasted text obey the same rules. Nothing is kept between calls.
 */
#include "selection/entrychecks.h"

namespace tidro {

namespace {

// Number of UTF-8 characters (a byte that starts no sequence counts as one).
size_t CharCount(std::string_view Text) {
  size_t n = 0;
  for (unsigned char c : Text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Byte length of the first UTF-8 character of Text.
size_t FirstCharLength(std::string_view Text) {
  if (Text.empty()) return 0;
  size_t n = 1;
  while (n < Text.size() && (static_cast<unsigned char>(Text[n]) & 0xC0) == 0x80)
    ++n;
  return n;
}

bool Holds(std::string_view Text, char Ch) {
  return Text.find(Ch) != std::string_view::npos;
}

std::string SpecStatus(std::string_view Text) {
  const size_t dot = Text.rfind('.');
  const std::string_view name = dot == std::string_view::npos ? Text : Text.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : Text.substr(dot + 1);
  // The order decides which message wins: "*.html" gets the length note although it has a
  // wildcard, and "*.*" must be tested before the star-in-both case, which it also meets.
  if (name.empty()) return kStatMustEnterFilename;
  if (dot == std::string_view::npos) return kStatMustEnterExtension;
  if (ext.empty()) return kStatNoExtension;
  if (CharCount(ext) > 3) return kStatLongExtension;
  if (name == "*" && ext == "*") return kStatMatchesAll;
  if (Holds(name, '*') && Holds(ext, '*')) return kStatStarInBoth;
  if (Holds(name, '*') || Holds(name, '?') || Holds(ext, '*') || Holds(ext, '?')) return "";
  return kStatExactName;
}

}  // namespace

bool SpecKeyFiltered(char32_t Ch) {
  // The range test comes before the cast, which would otherwise cut U+013A down to 0x3A, the
  // colon, and swallow a letter.
  return Ch < 0x80 && Holds(kSpecFilteredChars, static_cast<char>(Ch));
}

bool FullPathKeyFiltered(char32_t Ch) {
  return Ch < 0x80 && Holds(kFullPathFilteredChars, static_cast<char>(Ch));
}

std::string RemoveChars(std::string_view Text, std::string_view Filtered) {
  std::string out;
  out.reserve(Text.size());
  // Dropping single bytes cannot split a UTF-8 character as long as Filtered is plain ASCII, as
  // both lists are.
  for (char c : Text)
    if (!Holds(Filtered, c)) out += c;
  return out;
}

TEntryCheck CheckSpec(std::string_view Text) {
  TEntryCheck r;
  r.Text = RemoveChars(Text, kSpecFilteredChars);
  r.Changed = r.Text.size() != Text.size();
  r.Status = SpecStatus(r.Text);
  const size_t firstDot = r.Text.find('.');
  r.OkEnabled = firstDot != std::string::npos && firstDot >= 1;
  return r;
}

TEntryCheck CheckFullPath(std::string_view Text,
                          const std::function<bool(const std::string&)>& FileExists) {
  TEntryCheck r;
  r.Text = RemoveChars(Text, kFullPathFilteredChars);
  r.Changed = r.Text.size() != Text.size();
  const size_t first = FirstCharLength(r.Text);
  // The position never exceeds the text's length, so compare cannot throw; a lone "C" leaves an
  // empty rest, which does not match.
  r.OkEnabled = first > 0 && r.Text.compare(first, 2, ":\\") == 0;
  if (!r.OkEnabled)
    r.Status = kStatEnterFullPath;
  else
    r.Status = FileExists && FileExists(r.Text) ? kStatFileExists : kStatFileDoesNotExist;
  return r;
}

bool IsFullPathProtection(std::string_view Text) {
  return Holds(Text, ':');
}

}  // namespace tidro

/*
 * Maps help contexts to anchors and host paths to file URLs, then joins the two into the address
 * of a help topic. The encoding works byte by byte, so a UTF-8 name needs no decoding first.
 */
#include "util/helptopics.h"

namespace tidro {

namespace {

// ASCII only: the bytes of UTF-8 names are always encoded, whatever the locale says.
bool AsciiLetter(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

bool Unreserved(unsigned char C) {
  return AsciiLetter(C) || (C >= '0' && C <= '9') || C == '-' || C == '.' || C == '_' || C == '~';
}

}  // namespace

std::span<const int> HelpContexts() {
  static constexpr int kContexts[] = {
      kWizHelpContextBase,     kWizHelpContextBase + 1, kWizHelpContextBase + 2,
      kWizHelpContextBase + 3, kWizHelpContextBase + 4, kWizHelpContextBase + 5,
      kHelpRecycleBin,         kHelpCleanupLog,         kHelpTestLog,
  };
  return kContexts;
}

std::string HelpAnchor(int Context) {
  return Context > kHelpContents ? "context" + std::to_string(Context) : std::string();
}

std::string FileUrl(const std::string& HostPath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // A drive path gets the empty host of its own: file:///C:/...
  const bool drive = HostPath.size() >= 2 && AsciiLetter(static_cast<unsigned char>(HostPath[0])) &&
                     HostPath[1] == ':';
  // The drive's extra slash leaves the host empty; a path starting with '/' brings that slash
  // itself.
  if (drive) url += '/';
  for (size_t i = 0; i < HostPath.size(); ++i) {
    const auto c = static_cast<unsigned char>(HostPath[i]);
    // Only the colon at index 1 of a drive path stays literal; another one becomes %3A.
    if (Unreserved(c) || c == '/' || (drive && i == 1)) {
      url += char(c);
    } else if (c == '\\') {
      url += '/';
    } else {
      url += '%';
      // High half first, then low: a space, byte 0x20, becomes %20.
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::string HelpTopicUrl(const std::string& HelpFile, int Context) {
  const std::string anchor = HelpAnchor(Context);
  // The anchor is added after encoding, so its "#" stays a separator while one in the path is
  // already %23.
  return FileUrl(HelpFile) + (anchor.empty() ? "" : "#" + anchor);
}

}  // namespace tidro

/*
 * Builds and prints the parts of the JSON output. Names and paths pass through EscapeName first,
 * because dump throws on text that is not valid UTF-8.
 */
#include "cli/clijson.h"

#include "junktypes/junkfileobj.h"
#include "platform/platform.h"
#include "util/textutil.h"

namespace tidro {

std::string HexBytes(const std::string& Bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(Bytes.size() * 2);
  // Unsigned, so that bytes above 127 cannot give a negative index: byte 0xE9 becomes "e9".
  for (unsigned char c : Bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

void AddPathFields(TJson& Object, IPlatform& Platform, const std::string& DrivePath,
                   const std::string& Prefix) {
  Object[Prefix + "path"] = EscapeName(DrivePath);
  const auto host = Platform.ToHostPath(DrivePath);
  if (!host) {
    // The key stays present as null, so readers can tell that the path has no host form.
    Object[Prefix + "host_path"] = nullptr;
    return;
  }
  const std::string shown = EscapeName(*host);
  Object[Prefix + "host_path"] = shown;
  if (shown != *host) Object[Prefix + "host_path_hex"] = HexBytes(*host);
}

std::string MethodKey(int32_t Method) {
  switch (Method) {
    case cmRecycleBin:
      return "recycle_bin";
    case cmHoldingFolder:
      return "holding_folder";
    case cmDelete:
      return "delete";
    default:
      return "unknown";
  }
}

TJson JunkRowJson(const TJunkFileObj& Type, size_t Index) {
  TJson row;
  // Stored as given; the caller chooses whether counting starts at 0 or 1.
  row["index"] = Index;
  row["name"] = EscapeName(Type.Name);
  row["enabled"] = Type.Enabled;
  row["method"] = Type.Method;
  row["method_name"] = MethodKey(Type.Method);
  return row;
}

void PrintJson(std::ostream& Out, const TJson& Document) {
  Out << Document.dump(2) << "\n";
}

}  // namespace tidro

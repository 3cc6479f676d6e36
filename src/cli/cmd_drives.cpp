// tidro-cli drives: the platform's drive table, one line per drive letter.
#include <cstdio>
#include <ostream>
#include <string>

#include "cli/clicommand.h"
#include "platform/platform.h"
#include "util/textutil.h"

namespace tidro {
namespace {

// Turns the platform's drive bit mask into a table, A to Z, asking the platform for each column of
// a present drive; a missing root, serial or size becomes a placeholder, so the row is still
// printed.
const char* DriveTypeWord(TDriveType Type) {
  switch (Type) {
    case TDriveType::Removable:
      return "removable";
    case TDriveType::Fixed:
      return "fixed";
    case TDriveType::Remote:
      return "remote";
    case TDriveType::CdRom:
      return "cdrom";
    case TDriveType::RamDisk:
      return "ramdisk";
    case TDriveType::NoRootDir:
      return "noroot";
    default:
      return "unknown";
  }
}

// Pads but never cuts: a longer text pushes later columns right, and the extra space still
// separates them. "C:" at width 2 gives three characters.
std::string Padded(std::string S, size_t Width) {
  if (S.size() < Width) S.append(Width - S.size(), ' ');
  return S + " ";
}

int RunDrives(TCliContext& Ctx) {
  if (!Ctx.Args.empty()) {
    Ctx.Err << "tidro-cli: drives takes no arguments\n";
    return ceUsage;
  }
  IPlatform& p = Ctx.Platform;
  const uint32_t mask = p.LogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 is A, so a mask of 0xC lists C: and D: only.
    if (!(mask & (1u << i))) continue;
    const char letter = char('A' + i);
    const std::string name = std::string(1, letter) + ":";
    const std::string root = EscapeName(p.ToHostPath(name + "\\").value_or("?"));
    // The dashes stay when there is no serial; otherwise 0x1A2B becomes 00001A2B, keeping the
    // width at eight.
    char serial[16] = "--------";
    if (auto s = p.VolumeSerial(letter)) std::snprintf(serial, sizeof serial, "%08X", *s);
    auto size = p.DriveTotalSize(letter);
    int error = 0;
    const std::string target = EscapeName(p.QueryDosDevice(letter, error));
    const bool subst = target.size() >= 4 && target.compare(0, 4, "\\??\\") == 0;
    // A size of zero prints 0; only an absent size prints a dash.
    Ctx.Out << Padded(name, 2) << Padded(DriveTypeWord(p.DriveType(letter)), 9) << Padded(root, 24)
            << Padded(serial, 8) << Padded(size ? std::to_string(*size) : "-", 15) << target
            << (subst ? "  [substitute]" : "") << "\n";
  }
  return ceOk;
}

const TCliCommandRegistrar kDrives{
    {"drives",
     "drives",
     "show the drive table: letter, type, host root, serial, size in bytes, device target",
     RunDrives,
     {}}};

}  // namespace
}  // namespace tidro

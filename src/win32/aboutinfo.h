// What the about box shows, read from the program's version resource.
#pragma once

#include <string>

namespace tidro {
class IPlatform;
}

namespace tidro::win32 {

struct TAboutInfo {
  std::string VersionText;    // FileVersion
  std::string CopyrightText;  // LegalCopyright
  bool IsBetaBuild = false;   // the pre-release flag
};

TAboutInfo ReadAboutInfo(IPlatform& Platform, const std::string& ProgramPath);

}  // namespace tidro::win32

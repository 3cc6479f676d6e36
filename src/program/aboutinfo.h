// What the about boxes of both desktop programs show, read once from the program's own
// version block at start, before any window opens.
#pragma once

#include <string>

namespace tidro {

class IPlatform;

struct TAboutInfo {
  std::string VersionText;    // FileVersion
  std::string CopyrightText;  // LegalCopyright
  bool IsBetaBuild = false;   // the pre-release flag
};

TAboutInfo ReadAboutInfo(IPlatform& Platform, const std::string& ProgramPath);

}  // namespace tidro

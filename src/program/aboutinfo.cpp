#include "program/aboutinfo.h"

#include "platform/platform.h"
#include "program/versioninfo.h"

namespace tidro {

TAboutInfo ReadAboutInfo(IPlatform& Platform, const std::string& ProgramPath) {
  TAboutInfo info;
  info.VersionText = GetVersionString(Platform, ProgramPath, VersionEntry::FileVersion);
  info.CopyrightText = GetVersionString(Platform, ProgramPath, VersionEntry::LegalCopyright);
  info.IsBetaBuild = IsPreRelease(Platform, ProgramPath);
  return info;
}

}  // namespace tidro

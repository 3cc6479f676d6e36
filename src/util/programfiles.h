// The files that live beside the program, named after it (host paths).
#pragma once

#include <string>

namespace tidro {

struct TProgramFiles {
  std::string ProgramPath;        // .../tidro
  std::string ListFileName;       // .DAT
  std::string RecoveryFileName;   // .D$$
  std::string LogFileName;        // .LOG.TXT
  std::string TestLogFileName;    // .TEST.TXT
  std::string IniFileName;        // .INI
  std::string CountListFileName;  // .$$$.TXT
  std::string HelpFileName;       // .HLP
  std::string ProgramFolder;      // the program's folder, without a final slash

  // Names derived from the program's path: its last extension is replaced.
  static TProgramFiles ForProgram(const std::string& programPath);
};

// `path` with its last extension (after the last period of the last component) replaced by
// `ext`; a name without an extension gets `ext` appended.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

}  // namespace tidro

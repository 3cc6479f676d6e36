#include "util/programfiles.h"

namespace tidro {

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t slash = path.find_last_of("/\\:");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

TProgramFiles TProgramFiles::ForProgram(const std::string& programPath) {
  TProgramFiles f;
  f.ProgramPath = programPath;
  f.ListFileName = ChangeFileExt(programPath, ".DAT");
  f.RecoveryFileName = ChangeFileExt(programPath, ".D$$");
  f.LogFileName = ChangeFileExt(programPath, ".LOG.TXT");
  f.TestLogFileName = ChangeFileExt(programPath, ".TEST.TXT");
  f.IniFileName = ChangeFileExt(programPath, ".INI");
  f.CountListFileName = ChangeFileExt(programPath, ".$$$.TXT");
  f.HelpFileName = ChangeFileExt(programPath, ".HLP");
  const size_t slash = programPath.find_last_of('/');
  f.ProgramFolder = slash == std::string::npos ? "." : programPath.substr(0, slash ? slash : 1);
  return f;
}

}  // namespace tidro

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
  f.DataFolder = f.ProgramFolder;
  return f;
}

TProgramFiles TProgramFiles::Locate(const std::string& programPath, bool ProgramFolderWritable,
                                    const std::string& UserFolder,
                                    const std::function<bool(const std::string&)>& FileExists,
                                    bool ListBesideProgram) {
  TProgramFiles f = ForProgram(programPath);
  f.UserFolder = UserFolder;
  if (!ProgramFolderWritable && !UserFolder.empty()) {
    const size_t slash = programPath.find_last_of('/');
    const std::string name =
        slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    const TProgramFiles user = ForProgram(UserFolder + "/" + name);
    if (!ListBesideProgram) f.ListFileName = user.ListFileName;
    f.RecoveryFileName = user.RecoveryFileName;
    f.LogFileName = user.LogFileName;
    f.TestLogFileName = user.TestLogFileName;
    f.IniFileName = user.IniFileName;
    f.CountListFileName = user.CountListFileName;
    f.DataFolder = UserFolder;
  }
  // A build tree or a portable copy has its help beside the program; an installed program
  // finds it in the shared data of its prefix.
  if (FileExists && !FileExists(f.HelpFileName)) {
    const std::string installed = InstalledHelpFileName(programPath);
    if (FileExists(installed)) f.HelpFileName = installed;
  }
  return f;
}

bool InstalledProgramFolder(const std::string& Folder, bool OwnedByUser) {
  if (!OwnedByUser) return true;
  for (const char* prefix : {"/usr", "/bin", "/sbin", "/lib", "/opt", "/snap"}) {
    const std::string p = prefix;
    if (Folder.compare(0, p.size(), p) == 0 &&
        (Folder.size() == p.size() || Folder[p.size()] == '/'))
      return true;
  }
  return false;
}

std::string RunFilesFolder(const TProgramFiles& Files) {
  return Files.UserFolder.empty() ? Files.DataFolder : Files.UserFolder;
}

std::string RunLockFileName(const TProgramFiles& Files) {
  const size_t slash = Files.ProgramPath.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? Files.ProgramPath : Files.ProgramPath.substr(slash + 1);
  return RunFilesFolder(Files) + "/" + ChangeFileExt(name, ".run.lock");
}

std::string ClaimJournalFolder(const TProgramFiles& Files) {
  return ChangeFileExt(ChangeFileExt(RunLockFileName(Files), ""), ".claims");
}

std::string ListLockFileName(const std::string& ListFileName) {
  return ChangeFileExt(ListFileName, ".list.lock");
}

std::string UserDataFolder(const std::string& XdgDataHome, const std::string& Home) {
  // A relative XDG_DATA_HOME is invalid and is ignored.
  if (!XdgDataHome.empty() && XdgDataHome[0] == '/') return XdgDataHome + "/tidro";
  if (Home.empty()) return "";
  return (Home == "/" ? "" : Home) + "/.local/share/tidro";
}

std::string InstalledHelpFileName(const std::string& programPath) {
  const size_t slash = programPath.find_last_of('/');
  const std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  const std::string stem = ChangeFileExt(name, "");
  std::string prefix = "..";
  if (slash != std::string::npos) {
    const std::string folder = programPath.substr(0, slash);
    const size_t up = folder.find_last_of('/');
    prefix = up != std::string::npos ? folder.substr(0, up) : folder.empty() ? "" : ".";
  }
  return prefix + "/share/" + stem + "/" + stem + ".HLP";
}

}  // namespace tidro

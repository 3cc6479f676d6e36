// The files of the program, named after it (host paths): beside the program, or in the
// per-user folder when the program is installed where it cannot write.
#pragma once

#include <functional>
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
  // The folder of the logs and the settings (and of the list, unless one lies beside an
  // installed program): the program's folder in the portable layout, the per-user folder when
  // the program is installed.
  std::string DataFolder;
  // The per-user folder, whatever the layout ("" when none is known): the run lock lives
  // there, shared by every copy of the program this user runs.
  std::string UserFolder;

  // Names derived from the program's path: its last extension is replaced.
  static TProgramFiles ForProgram(const std::string& programPath);

  // Where the files of a program live. Beside the program when its folder is writable (the
  // portable layout, exactly as ForProgram names them); otherwise, as for an installed
  // program, in `UserFolder` under the same names; but a list that the user keeps beside the
  // program (`ListBesideProgram`: anything by its name is there) is the list, read and
  // written there. The help file is the one beside the program when it exists there, else
  // the installed one (InstalledHelpFileName) when `FileExists` finds it. ProgramFolder
  // always stays the program's own folder.
  static TProgramFiles Locate(const std::string& programPath, bool ProgramFolderWritable,
                              const std::string& UserFolder,
                              const std::function<bool(const std::string&)>& FileExists,
                              bool ListBesideProgram = false);
};

// True when a program in `Folder` (a host path) is an installed one, whose files go to the
// per-user folder even where the running user could write beside it (root, say): the folder
// lies under a system prefix (/usr, /bin, /sbin, /lib, /opt, /snap), or it is not the
// running user's own (`OwnedByUser`).
bool InstalledProgramFolder(const std::string& Folder, bool OwnedByUser);

// The folder of the run lock, the journals and the runs' scratch files: the per-user folder,
// or the data folder when no per-user folder is known. No search ever enters it, nor the
// program's own folder, also for a copy of the program that keeps its other files beside it.
std::string RunFilesFolder(const TProgramFiles& Files);

// The lock that allows one clean-up or test run at a time for this user, in RunFilesFolder.
std::string RunLockFileName(const TProgramFiles& Files);

// The folder of the journals in which clean-up runs note the files they are removing, beside
// the run lock (see IPlatform::RecoverClaims).
std::string ClaimJournalFolder(const TProgramFiles& Files);

// The lock beside a list file (tidro.DAT: tidro.list.lock) that the desktop program holds
// while it runs and a list command of tidro-cli while it changes the list.
std::string ListLockFileName(const std::string& ListFileName);

// The per-user folder of an installed program: `$XDG_DATA_HOME/tidro` when XDG_DATA_HOME is
// an absolute path, else `$HOME/.local/share/tidro`; "" when neither is known.
std::string UserDataFolder(const std::string& XdgDataHome, const std::string& Home);

// The help file of an installed program: <prefix>/share/<name>/<name>.HLP for the program
// <prefix>/bin/<name>.
std::string InstalledHelpFileName(const std::string& programPath);

// `path` with its last extension (after the last period of the last component) replaced by
// `ext`; a name without an extension gets `ext` appended.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

}  // namespace tidro

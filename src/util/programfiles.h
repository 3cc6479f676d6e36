// The files of the program, named after it (host paths): beside the program, or in the
// per-user folders (data, configuration, state, runtime) when the program is installed where
// it cannot write.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tidro {

// The per-user folders of the program, each already its own `tidro` folder below the
// user's folder of that kind ("" when none is known).
struct TUserPlaces {
  std::string Data;     // $XDG_DATA_HOME/tidro: the list (and every file, in earlier versions)
  std::string Config;   // $XDG_CONFIG_HOME/tidro: the settings
  std::string State;    // $XDG_STATE_HOME/tidro: the logs, recovery copy and journals
  std::string Runtime;  // $XDG_RUNTIME_DIR/tidro: the run lock ("": the state folder)
};

// Whether the files are about to be written (their folders are made, the files of an
// earlier version are moved to their places) or only read: a command that writes nothing
// makes no folder and moves nothing, and reads a file where an earlier version left it.
enum class TProgramFilesUse { Read, Write };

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
  // The folder of the list, of the settings and of the logs: the program's folder in the
  // portable layout; for an installed program the per-user data, configuration and state
  // folders.
  std::string DataFolder;
  std::string ConfigFolder;
  std::string StateFolder;
  // The folder of the run lock, shared by every copy of the program this user runs: the
  // per-user runtime folder, else the per-user state folder, whatever the layout (the
  // data folder when no per-user folder is known).
  std::string RuntimeFolder;
  // The folder of the journals and the runs' scratch files, beside the logs of an installed
  // program, but per user also for a portable copy (the data folder when no per-user
  // folder is known).
  std::string RunFolder;
  // The per-user folder in which earlier versions kept every file ("" when none is known).
  std::string OldFolder;

  // Names derived from the program's path: its last extension is replaced.
  static TProgramFiles ForProgram(const std::string& ProgramPath);

  // Where the files of a program live. Beside the program when its folder is writable (the
  // portable layout, exactly as ForProgram names them); otherwise, as for an installed
  // program, in the per-user folders of `Places` under the same names (a folder that is not
  // known falls back to the data folder, and to the program's folder when that is not known
  // either); but a list that the user keeps beside the program (`ListBesideProgram`:
  // anything by its name is there) is the list, read and written there. The help file is
  // the one beside the program when it exists there, else the installed one
  // (InstalledHelpFileName) when `FileExists` finds it. ProgramFolder always stays the
  // program's own folder.
  static TProgramFiles Locate(const std::string& ProgramPath, bool ProgramFolderWritable,
                              const TUserPlaces& Places,
                              const std::function<bool(const std::string&)>& FileExists,
                              bool ListBesideProgram = false);
};

// The per-user folders below the user's data, configuration and state folders and her
// runtime folder (each "" when not known).
TUserPlaces UserPlaces(const std::string& DataHome, const std::string& ConfigHome,
                       const std::string& StateHome, const std::string& RuntimeDir);

// True when a program in `Folder` (a host path) is an installed one, whose files go to the
// per-user folder even where the running user could write beside it (root, say): the folder
// lies under a system prefix (/usr, /bin, /sbin, /lib, /opt, /snap), or it is not the
// running user's own (`OwnedByUser`).
bool InstalledProgramFolder(const std::string& Folder, bool OwnedByUser);

// The folder of the journals and the runs' scratch files (Files.RunFolder).
std::string RunFilesFolder(const TProgramFiles& Files);

// The lock that allows one clean-up or test run at a time for this user, in RuntimeFolder.
std::string RunLockFileName(const TProgramFiles& Files);

// The folder of the journals in which clean-up runs note the files they are removing, in
// RunFilesFolder (see IPlatform::RecoverClaims).
std::string ClaimJournalFolder(const TProgramFiles& Files);

// Every folder that holds files of the program other than its own folder (the data,
// configuration, state and runtime folders and the folder of earlier versions), each once,
// in that order; no search enters them.
std::vector<std::string> OwnFileFolders(const TProgramFiles& Files);

// A file (or the journal folder) that an earlier version kept in OldFolder and that now lies
// elsewhere: `Field` is the member of TProgramFiles that names its new place (nullptr for
// the journal folder), `Old` its earlier place.
struct TMovedFile {
  std::string TProgramFiles::*Field = nullptr;
  std::string Old;
  std::string New;
  const char* What = "";  // "the settings", for a note
};
std::vector<TMovedFile> MovedFiles(const TProgramFiles& Files);

// The lock beside a list file (tidro.DAT: tidro.list.lock) that the desktop program holds
// while it runs and a list command of tidro-cli while it changes the list.
std::string ListLockFileName(const std::string& ListFileName);

// The help file of an installed program: <prefix>/share/<name>/<name>.HLP for the program
// <prefix>/bin/<name>.
std::string InstalledHelpFileName(const std::string& ProgramPath);

// `Path` with its last extension (after the last period of the last component) replaced by
// `Ext`; a name without an extension gets `Ext` appended.
std::string ChangeFileExt(const std::string& Path, const std::string& Ext);

}  // namespace tidro

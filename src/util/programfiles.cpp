/*
 * Works out the path of each file the program uses, from its own path and the user's folders.
 * Names are first derived beside the program; Locate then redirects them when that folder is not
 * writable, and the later functions read the resulting record to name locks and journals, list
 * folders and pair old locations with new ones. Nothing here creates or moves a file; the disk is
 * consulted only through the caller's FileExists.
 */
#include "util/programfiles.h"

#include <algorithm>

namespace tidro {

// A period counts only after the last separator: "/a.b/tidro" gets Ext appended, while
// "/a.b/tidro.exe" loses ".exe". Ext brings its own period and may hold several, as ".LOG.TXT"
// does.
std::string ChangeFileExt(const std::string& Path, const std::string& Ext) {
  const size_t slash = Path.find_last_of("/\\:");
  const size_t dot = Path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Path + Ext;
  return Path.substr(0, dot) + Ext;
}

TProgramFiles TProgramFiles::ForProgram(const std::string& ProgramPath) {
  TProgramFiles f;
  f.ProgramPath = ProgramPath;
  f.ListFileName = ChangeFileExt(ProgramPath, ".DAT");
  f.RecoveryFileName = ChangeFileExt(ProgramPath, ".D$$");
  f.LogFileName = ChangeFileExt(ProgramPath, ".LOG.TXT");
  f.TestLogFileName = ChangeFileExt(ProgramPath, ".TEST.TXT");
  f.IniFileName = ChangeFileExt(ProgramPath, ".INI");
  f.CountListFileName = ChangeFileExt(ProgramPath, ".$$$.TXT");
  f.HelpFileName = ChangeFileExt(ProgramPath, ".HLP");
  const size_t slash = ProgramPath.find_last_of('/');
  // A program directly under the root keeps "/" as its folder instead of an empty string; a bare
  // name gives ".".
  f.ProgramFolder = slash == std::string::npos ? "." : ProgramPath.substr(0, slash ? slash : 1);
  f.DataFolder = f.ProgramFolder;
  return f;
}

TProgramFiles TProgramFiles::Locate(const std::string& ProgramPath, bool ProgramFolderWritable,
                                    const TUserPlaces& Places,
                                    const std::function<bool(const std::string&)>& FileExists,
                                    bool ListBesideProgram) {
  TProgramFiles f = ForProgram(ProgramPath);
  const size_t slash = ProgramPath.find_last_of('/');
  const std::string name = slash == std::string::npos ? ProgramPath : ProgramPath.substr(slash + 1);
  // A per-user folder that is not known falls back to the next one that is: the data folder,
  // else (no home at all) the program's folder.
  const std::string data = Places.Data.empty() ? f.ProgramFolder : Places.Data;
  const std::string state = Places.State.empty() ? data : Places.State;
  f.OldFolder = Places.Data;
  // Run and runtime folders are set even when the program's folder is writable, so a portable copy
  // also uses the per-user places for these. An unknown runtime folder falls back to state, then
  // data, then the program's folder.
  f.RunFolder = state;
  f.RuntimeFolder = Places.Runtime.empty() ? state : Places.Runtime;
  f.ConfigFolder = f.StateFolder = f.DataFolder;
  // Without a known data folder the files stay beside the program, even if that folder is not
  // writable.
  if (!ProgramFolderWritable && !Places.Data.empty()) {
    auto in = [&](const std::string& Folder, const char* Ext) {
      return Folder + "/" + ChangeFileExt(name, Ext);
    };
    f.DataFolder = data;
    f.ConfigFolder = Places.Config.empty() ? data : Places.Config;
    f.StateFolder = state;
    // With ListBesideProgram the list keeps its path beside the program although DataFolder has
    // changed, so the list's folder can't be inferred from DataFolder.
    if (!ListBesideProgram) f.ListFileName = in(f.DataFolder, ".DAT");
    f.IniFileName = in(f.ConfigFolder, ".INI");
    f.RecoveryFileName = in(f.StateFolder, ".D$$");
    f.LogFileName = in(f.StateFolder, ".LOG.TXT");
    f.TestLogFileName = in(f.StateFolder, ".TEST.TXT");
    f.CountListFileName = in(f.StateFolder, ".$$$.TXT");
  }
  // A build tree or a portable copy has its help beside the program; an installed program
  // finds it in the shared data of its prefix.
  if (FileExists && !FileExists(f.HelpFileName)) {
    const std::string installed = InstalledHelpFileName(ProgramPath);
    // If neither help file exists, the name beside the program stays. An empty FileExists skips
    // this search altogether.
    if (FileExists(installed)) f.HelpFileName = installed;
  }
  return f;
}

TUserPlaces UserPlaces(const std::string& DataHome, const std::string& ConfigHome,
                       const std::string& StateHome, const std::string& RuntimeDir) {
  // A relative folder is invalid and is ignored.
  auto below = [](const std::string& Folder) {
    // The root is special-cased to give "/tidro" rather than "//tidro". An empty result makes
    // Locate use its fallbacks.
    return Folder.empty() || Folder[0] != '/' ? std::string()
                                              : (Folder == "/" ? "" : Folder) + "/tidro";
  };
  return {below(DataHome), below(ConfigHome), below(StateHome), below(RuntimeDir)};
}

bool InstalledProgramFolder(const std::string& Folder, bool OwnedByUser) {
  // A folder the user does not own counts as installed wherever it lies; the prefixes matter only
  // for owned ones.
  if (!OwnedByUser) return true;
  for (const char* prefix : {"/usr", "/bin", "/sbin", "/lib", "/opt", "/snap"}) {
    const std::string p = prefix;
    // The prefix must end at a component boundary: "/usr" and "/usr/bin" match, "/usrlocal" does
    // not.
    if (Folder.compare(0, p.size(), p) == 0 &&
        (Folder.size() == p.size() || Folder[p.size()] == '/'))
      return true;
  }
  return false;
}

std::string RunFilesFolder(const TProgramFiles& Files) {
  return Files.RunFolder.empty() ? Files.DataFolder : Files.RunFolder;
}

namespace {

std::string ProgramName(const TProgramFiles& Files) {
  const size_t slash = Files.ProgramPath.find_last_of('/');
  return slash == std::string::npos ? Files.ProgramPath : Files.ProgramPath.substr(slash + 1);
}

}  // namespace

std::string RunLockFileName(const TProgramFiles& Files) {
  const std::string folder =
      Files.RuntimeFolder.empty() ? RunFilesFolder(Files) : Files.RuntimeFolder;
  // The program's name is part of the lock's name: "tidro" gives "tidro.run.lock", so differently
  // named programs sharing a folder don't share a lock.
  return folder + "/" + ChangeFileExt(ProgramName(Files), ".run.lock");
}

std::string ClaimJournalFolder(const TProgramFiles& Files) {
  // Uses the run folder, not the runtime folder that the run lock prefers.
  return RunFilesFolder(Files) + "/" + ChangeFileExt(ProgramName(Files), ".claims");
}

std::vector<std::string> OwnFileFolders(const TProgramFiles& Files) {
  std::vector<std::string> folders;
  for (const std::string* folder : {&Files.DataFolder, &Files.ConfigFolder, &Files.StateFolder,
                                    &Files.RuntimeFolder, &Files.RunFolder, &Files.OldFolder}) {
    // Leaves out the program's own folder and repeats, such as when state has fallen back to data;
    // the rest keep the order above.
    if (folder->empty() || *folder == Files.ProgramFolder) continue;
    if (std::find(folders.begin(), folders.end(), *folder) == folders.end())
      folders.push_back(*folder);
  }
  return folders;
}

std::vector<TMovedFile> MovedFiles(const TProgramFiles& Files) {
  std::vector<TMovedFile> moved;
  // Without an old folder there is nothing to compare, and the paths built below would start at
  // the root.
  if (Files.OldFolder.empty()) return moved;
  // Old names are those the program would have if it lived in OldFolder, so both sides follow the
  // same naming rules.
  const TProgramFiles old = TProgramFiles::ForProgram(Files.OldFolder + "/" + ProgramName(Files));
  const struct {
    std::string TProgramFiles::*Field;
    const char* What;
  } files[] = {
      {&TProgramFiles::IniFileName, "the settings"},
      {&TProgramFiles::RecoveryFileName, "the recovery copy"},
      {&TProgramFiles::LogFileName, "the clean-up log"},
      {&TProgramFiles::TestLogFileName, "the test log"},
      {&TProgramFiles::CountListFileName, "the count list"},
  };
  // A portable copy keeps these beside itself, as it always did: only an installed
  // program's move.
  const bool installed = Files.DataFolder != Files.ProgramFolder;
  // Only names are compared, so an entry doesn't mean the old file exists. With state in its own
  // folder the log is listed; when state falls back to data, both names agree and it is not.
  for (const auto& file : files)
    if (installed && old.*file.Field != Files.*file.Field)
      moved.push_back({file.Field, old.*file.Field, Files.*file.Field, file.What});
  TProgramFiles oldRun = old;
  // Places the old journals under OldFolder by the same function that names the new ones.
  oldRun.RunFolder = Files.OldFolder;
  const std::string oldJournals = ClaimJournalFolder(oldRun);
  // Not limited to installed programs, since Locate moves the run folder for portable copies too.
  // The null Field marks an entry that matches no path member of TProgramFiles.
  if (oldJournals != ClaimJournalFolder(Files))
    moved.push_back({nullptr, oldJournals, ClaimJournalFolder(Files), "the journal folder"});
  return moved;
}

std::string ListLockFileName(const std::string& ListFileName) {
  // Follows the list's path, not the program's, so programs opening the same list arrive at the
  // same lock name.
  return ChangeFileExt(ListFileName, ".list.lock");
}

std::string InstalledHelpFileName(const std::string& ProgramPath) {
  const size_t slash = ProgramPath.find_last_of('/');
  const std::string name = slash == std::string::npos ? ProgramPath : ProgramPath.substr(slash + 1);
  const std::string stem = ChangeFileExt(name, "");
  std::string prefix = "..";
  if (slash != std::string::npos) {
    const std::string folder = ProgramPath.substr(0, slash);
    const size_t up = folder.find_last_of('/');
    // Steps from the program's folder to its parent: "/usr/bin/tidro" gives
    // "/usr/share/tidro/tidro.HLP". The relative "bin/tidro" gives ".", and a bare name keeps
    // "..".
    prefix = up != std::string::npos ? folder.substr(0, up) : folder.empty() ? "" : ".";
  }
  return prefix + "/share/" + stem + "/" + stem + ".HLP";
}

}  // namespace tidro

#include "platform/programlocation.h"

#include <cerrno>
#include <exception>
#include <iostream>
#include <mutex>
#include <set>

#include "platform/platform.h"
#include "util/textutil.h"

namespace tidro {

namespace {

// A line on standard error, once per process, in the name of the running program.
void NoteOnce(IPlatform& Platform, const std::string& Text) {
  static std::mutex mutex;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> lock(mutex);
  if (!told.insert(Text).second) return;
  const std::string exe = Platform.ExePath();
  const size_t slash = exe.find_last_of("/\\");
  std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
    name.resize(name.size() - 4);
  std::cerr << (name.empty() ? "tidro" : name) << ": " << Text << "\n";
}

// Moves what an earlier version kept in the old folder to its place, never over a file that
// is there: when both exist the new one is used and the old one stays, with a note.
void MoveOldFiles(IPlatform& Platform, const TProgramFiles& Files) {
  for (const TMovedFile& moved : MovedFiles(Files)) {
    if (!Platform.HostEntryExists(moved.Old)) continue;
    const std::string old = "\"" + EscapeName(moved.Old) + "\"";
    const std::string now = "\"" + EscapeName(moved.New) + "\"";
    int error = 0;
    try {
      error = MoveOwnEntry(moved.Old, moved.New);
    } catch (const TUnsafeFileError& e) {
      NoteOnce(Platform,
               std::string(e.what()) + " It is left where it is, and " + now + " is used instead.");
      continue;
    }
    if (error == 0) {
      NoteOnce(Platform, "moved " + std::string(moved.What) + " from " + old + " to " + now);
    } else if (error == EEXIST) {
      NoteOnce(Platform, "using " + std::string(moved.What) + " " + now + "; " + old +
                             ", from an earlier version, is left as it is (remove it when "
                             "you no longer need it)");
    } else {
      NoteOnce(Platform, "cannot move " + std::string(moved.What) + " " + old + " to " + now +
                             ": " + Platform.SysErrorMessage(error) + "; " + now + " is used");
    }
  }
}

}  // namespace

TProgramFiles LocateProgramFilesIn(IPlatform& Platform, const std::string& ProgramPath,
                                   bool Portable, const TUserPlaces& Places, TProgramFilesUse Use) {
  TProgramFiles files = TProgramFiles::Locate(
      ProgramPath, Portable, Places,
      [&Platform](const std::string& Path) { return Platform.HostFileExists(Path); },
      Platform.HostEntryExists(TProgramFiles::ForProgram(ProgramPath).ListFileName));
  if (Use == TProgramFilesUse::Read) {
    // Nothing is made or moved: a file that so far lies only where an earlier version kept
    // it is read there.
    for (const TMovedFile& moved : MovedFiles(files))
      if (moved.Field && !Platform.HostEntryExists(moved.New) &&
          Platform.HostEntryExists(moved.Old))
        files.*moved.Field = moved.Old;
    return files;
  }
  // A folder that cannot be made shows itself later, when a file in it is written.
  for (const std::string& folder : OwnFileFolders(files))
    if (folder != files.OldFolder || folder == files.DataFolder) CreateHostFolder(folder);
  MoveOldFiles(Platform, files);
  return files;
}

void CheckProgramFiles(IPlatform& Platform, const TProgramFiles& Files) {
  for (const std::string* file :
       {&Files.ListFileName, &Files.RecoveryFileName, &Files.IniFileName}) {
    if (!Platform.HostEntryExists(*file)) continue;
    try {
      Platform.ReadHostFile(*file);
    } catch (const TUnsafeFileError&) {
      throw;
    } catch (const std::exception&) {
      // A file that cannot be read for another reason is reported where it is used.
    }
  }
}

}  // namespace tidro

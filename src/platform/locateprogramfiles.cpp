#include "platform/programlocation.h"

#include <exception>

#include "platform/platform.h"

namespace tidro {

TProgramFiles LocateProgramFilesIn(IPlatform& platform, const std::string& programPath,
                                   bool portable, const std::string& userFolder) {
  TProgramFiles files = TProgramFiles::Locate(
      programPath, portable, userFolder,
      [&platform](const std::string& path) { return platform.HostFileExists(path); },
      platform.HostEntryExists(TProgramFiles::ForProgram(programPath).ListFileName));
  // A folder that cannot be made shows itself later, when a file in it is written.
  if (files.DataFolder != files.ProgramFolder) CreateHostFolder(files.DataFolder);
  return files;
}

void CheckProgramFiles(IPlatform& platform, const TProgramFiles& files) {
  for (const std::string* file :
       {&files.ListFileName, &files.RecoveryFileName, &files.IniFileName}) {
    if (!platform.HostEntryExists(*file)) continue;
    try {
      platform.ReadHostFile(*file);
    } catch (const TUnsafeFileError&) {
      throw;
    } catch (const std::exception&) {
      // A file that cannot be read for another reason is reported where it is used.
    }
  }
}

}  // namespace tidro

#include "cli/clilist.h"

#include <exception>
#include <ostream>

#include "cli/clicommand.h"
#include "junktypes/defaults.h"
#include "platform/platform.h"
#include "platform/programlocation.h"
#include "runs/recyclebin.h"
#include "util/textutil.h"

namespace tidro {

TProgramFiles CliProgramFiles(TCliContext& Ctx, TProgramFilesUse Use) {
  // tidro-cli uses the files of the program `tidro` in its own folder.
  const std::string exe = Ctx.Platform.ExePath();
  const size_t slash = exe.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : exe.substr(0, slash);
  return LocateProgramFiles(Ctx.Platform, folder + "/tidro", Use);
}

std::string CliListFileName(TCliContext& Ctx) {
  if (!Ctx.ListFile.empty()) return Ctx.ListFile;
  // The list stays where it always was: naming it moves and makes nothing.
  return CliProgramFiles(Ctx, TProgramFilesUse::Read).ListFileName;
}

int AddCliDefaults(TCliContext& Ctx, TJunkList& Rows) {
  // Which method the built-in types get depends on the Recycle Bin settings.
  try {
    TRecycleBinCheck binCheck(Ctx.Platform);
    AddDefaultTypes(Ctx.Platform, Rows, binCheck.CheckRecycleBin());
  } catch (const std::exception& e) {
    Ctx.Err << "tidro-cli: " << e.what() << "\n";
    return ceNothingRun;
  }
  return ceOk;
}

int LoadCliList(TCliContext& Ctx, TJunkList& Rows, TDefaultsUse Use) {
  Rows.clear();
  auto defaults = [&] { return AddCliDefaults(Ctx, Rows); };
  if (Use == TDefaultsUse::Instead) return defaults();
  const std::string path = CliListFileName(Ctx);
  const bool named = !Ctx.ListFile.empty();
  // A file named on the command line that cannot be used is a usage error; the program's
  // own list that cannot be read is as good as damaged.
  const int unusable = named ? ceUsage : ceDamagedList;
  auto fail = [&](const std::string& Reason, int Code) {
    Ctx.Err << "tidro-cli: " << EscapeName(path) << ": " << Reason << "\n";
    return Code;
  };
  std::string bytes;
  // Anything by the list's name is the list: a link to nowhere or a folder is an error, not
  // a reason to run the built-in types. A list named with --list must exist.
  if (named || Ctx.Platform.HostEntryExists(path)) {
    // No list comes near this size; a larger file (a disk image, say) is not read at all.
    const auto size = HostFileSize(path);
    if (size && *size > kMaxListFileSize)
      return fail("File too large (a list is never larger than 64 MB)", unusable);
    try {
      bytes = Ctx.Platform.ReadHostFile(path);
    } catch (const TUnsafeFileError& e) {
      // Named with --list or not, a list another user could replace is never read.
      Ctx.Err << "tidro-cli: " << e.what() << "\n";
      return ceDamagedList;
    } catch (const std::exception& e) {
      return fail(e.what(), unusable);
    }
  }
  // The program's own list starts as the desktop program does: without a list file (or
  // with an empty one) the built-in defaults stand in for it, except for a clean-up.
  if (!named && bytes.empty()) {
    if (Use == TDefaultsUse::StandIn) return defaults();
    return fail("no list of junk file types; \"clean --defaults\" cleans up by the built-in types",
                ceNothingRun);
  }
  std::string error;
  Rows = ReadJunkList(bytes, error);
  if (error.empty()) return ceOk;
  PrintJunkRows(Ctx.Out, Rows);
  Ctx.Out.flush();
  return fail(error, ceDamagedList);
}

void PrintJunkRows(std::ostream& Out, const TJunkList& Rows) {
  for (size_t i = 0; i < Rows.size(); ++i) {
    const TJunkFileObj& t = *Rows[i];
    Out << i + 1 << '\t' << (t.Enabled ? 'x' : '-') << '\t' << t.Method << '\t'
        << EscapeName(t.Name) << '\n';
  }
}

bool IsStandardOutputName(const std::string& File) {
  return File == "-" || File == "/dev/stdout" || File == "/dev/fd/1" || File == "/proc/self/fd/1";
}

bool IsStandardInputName(const std::string& File) {
  return File == "-" || File == "/dev/stdin" || File == "/dev/fd/0" || File == "/proc/self/fd/0";
}

bool IsDescriptorName(const std::string& File) {
  return File.rfind("/dev/fd/", 0) == 0 || File.rfind("/proc/self/fd/", 0) == 0 ||
         File == "/dev/stdin" || File == "/dev/stdout" || File == "/dev/stderr";
}

}  // namespace tidro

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

TProgramFiles CliProgramFiles(TCliContext& ctx) {
  // tidro-cli uses the files of the program `tidro` in its own folder.
  const std::string exe = ctx.Platform.ExePath();
  const size_t slash = exe.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : exe.substr(0, slash);
  return LocateProgramFiles(ctx.Platform, folder + "/tidro");
}

std::string CliListFileName(TCliContext& ctx) {
  if (!ctx.ListFile.empty()) return ctx.ListFile;
  return CliProgramFiles(ctx).ListFileName;
}

int LoadCliList(TCliContext& ctx, TJunkList& rows, TDefaultsUse use) {
  rows.clear();
  auto defaults = [&] {
    TRecycleBinCheck binCheck(ctx.Platform);
    AddDefaultTypes(ctx.Platform, rows, binCheck.CheckRecycleBin());
    return ceOk;
  };
  if (use == TDefaultsUse::Instead) return defaults();
  const std::string path = CliListFileName(ctx);
  const bool named = !ctx.ListFile.empty();
  std::string bytes;
  // Anything by the list's name is the list: a link to nowhere or a folder is an error, not
  // a reason to run the built-in types.
  if (ctx.Platform.HostEntryExists(path)) {
    try {
      bytes = ctx.Platform.ReadHostFile(path);
    } catch (const std::exception& e) {
      ctx.Err << "tidro-cli: " << EscapeName(path) << ": " << e.what() << "\n";
      return named ? ceUsage : ceDamagedList;
    }
  }
  // The program's own list starts as the desktop program does: without a list file (or
  // with an empty one) the built-in defaults stand in for it, except for a clean-up.
  if (!named && bytes.empty()) {
    if (use == TDefaultsUse::StandIn) return defaults();
    ctx.Err << "tidro-cli: " << EscapeName(path)
            << ": no list of junk file types; \"clean --defaults\" cleans up by the built-in "
               "types\n";
    return ceNothingRun;
  }
  std::string error;
  rows = ReadJunkList(bytes, error);
  if (error.empty()) return ceOk;
  PrintJunkRows(ctx.Out, rows);
  ctx.Out.flush();
  ctx.Err << error << "\n";
  return ceDamagedList;
}

void PrintJunkRows(std::ostream& out, const TJunkList& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const TJunkFileObj& t = *rows[i];
    out << i + 1 << '\t' << (t.Enabled ? 'x' : '-') << '\t' << t.Method << '\t'
        << EscapeName(t.Name) << '\n';
  }
}

}  // namespace tidro

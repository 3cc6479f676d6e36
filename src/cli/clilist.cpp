#include "cli/clilist.h"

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

bool LoadCliList(TCliContext& ctx, TJunkList& rows) {
  std::string error;
  const std::string path = CliListFileName(ctx);
  // The program's own list starts as the desktop program does: without a list file (or
  // with an empty one) the built-in defaults stand in for it. A list named with --list is
  // read as it is.
  if (ctx.ListFile.empty() &&
      (!ctx.Platform.HostFileExists(path) || ctx.Platform.ReadHostFile(path).empty())) {
    TRecycleBinCheck binCheck(ctx.Platform);
    rows.clear();
    AddDefaultTypes(ctx.Platform, rows, binCheck.CheckRecycleBin());
    return true;
  }
  rows = LoadList(ctx.Platform, path, error);
  if (error.empty()) return true;
  PrintJunkRows(ctx.Out, rows);
  ctx.Out.flush();
  ctx.Err << error << "\n";
  return false;
}

void PrintJunkRows(std::ostream& out, const TJunkList& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const TJunkFileObj& t = *rows[i];
    out << i + 1 << '\t' << (t.Enabled ? 'x' : '-') << '\t' << t.Method << '\t'
        << EscapeName(t.Name) << '\n';
  }
}

}  // namespace tidro

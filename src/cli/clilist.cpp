#include "cli/clilist.h"

#include <ostream>

#include "cli/clicommand.h"
#include "platform/platform.h"
#include "util/programfiles.h"

namespace tidro {

std::string CliListFileName(TCliContext& ctx) {
  if (!ctx.ListFile.empty()) return ctx.ListFile;
  // tidro-cli uses the files of the program `tidro` in its own folder.
  const std::string exe = ctx.Platform.ExePath();
  const size_t slash = exe.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : exe.substr(0, slash);
  return TProgramFiles::ForProgram(folder + "/tidro").ListFileName;
}

bool LoadCliList(TCliContext& ctx, TJunkList& rows) {
  std::string error;
  rows = LoadList(ctx.Platform, CliListFileName(ctx), error);
  if (error.empty()) return true;
  PrintJunkRows(ctx.Out, rows);
  ctx.Out.flush();
  ctx.Err << error << "\n";
  return false;
}

void PrintJunkRows(std::ostream& out, const TJunkList& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const TJunkFileObj& t = *rows[i];
    out << i + 1 << '\t' << (t.Enabled ? 'x' : '-') << '\t' << t.Method << '\t' << t.Name << '\n';
  }
}

}  // namespace tidro

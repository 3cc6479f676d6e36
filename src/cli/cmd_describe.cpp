// tidro-cli describe and defaults: the description of one junk file type, and the types the
// program ships with.
#include <ostream>
#include <string>

#include "cli/clicommand.h"
#include "cli/clilist.h"
#include "junktypes/defaults.h"
#include "junktypes/describe.h"
#include "junktypes/drives.h"
#include "platform/platform.h"
#include "runs/recyclebin.h"
#include "util/textutil.h"

namespace tidro {
namespace {

// A 1-based row number written in plain decimal digits; 0 when it is none.
size_t ParseRowNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return 0;
  size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + size_t(c - '0');
  }
  return n;
}

int RunDescribe(TCliContext& ctx) {
  if (ctx.Args.size() != 1) {
    ctx.Err << "tidro-cli: usage: describe [--ignoresubst] N\n";
    return ceUsage;
  }
  TJunkList rows;
  if (int rc = LoadCliList(ctx, rows)) return rc;
  const size_t n = ParseRowNumber(ctx.Args[0]);
  if (n == 0 || n > rows.size()) {
    ctx.Err << "tidro-cli: describe: no junk file type " << EscapeName(ctx.Args[0])
            << " (the list has " << rows.size() << ")\n";
    return ceUsage;
  }
  TDrives drives(ctx.Platform, ctx.Flag("ignoresubst"));
  TPlainTextSink sink;
  Describe(*rows[n - 1], sink, drives.LocalDrivesText(), ctx.Platform.Locale().DateSeparator);
  ctx.Out << sink.Text();
  return ceOk;
}

int RunDefaults(TCliContext& ctx) {
  if (!ctx.Args.empty()) {
    ctx.Err << "tidro-cli: defaults takes no arguments\n";
    return ceUsage;
  }
  TJunkList rows;
  if (int rc = AddCliDefaults(ctx, rows)) return rc;
  PrintJunkRows(ctx.Out, rows);
  return ceOk;
}

const TCliCommandRegistrar kDescribe{
    {"describe",
     "describe [--ignoresubst] N",
     "describe junk file type N (1 = the first)",
     RunDescribe,
     {{"ignoresubst", "treat no drive as a substitute; list every fixed drive"}}}};
const TCliCommandRegistrar kDefaults{
    {"defaults", "defaults", "show the built-in junk file types as list does", RunDefaults, {}}};

}  // namespace
}  // namespace tidro

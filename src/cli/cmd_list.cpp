// tidro-cli list and export: show the list of junk file types, or write it to a file.
#include <ostream>
#include <stdexcept>

#include "cli/clicommand.h"
#include "cli/clijson.h"
#include "cli/clilist.h"
#include "platform/platform.h"
#include "platform/programlocation.h"
#include "util/textutil.h"

namespace tidro {
namespace {

int RunList(TCliContext& Ctx) {
  if (!Ctx.Args.empty()) {
    Ctx.Err << "tidro-cli: list takes no arguments\n";
    return ceUsage;
  }
  TJunkList rows;
  if (!Ctx.Flag("json")) {
    if (int rc = LoadCliList(Ctx, rows)) return rc;
    PrintJunkRows(Ctx.Out, rows);
    return ceOk;
  }
  // Standard output holds the document only: what a damaged list lets be read goes to
  // standard error with the error.
  TCliContext quiet{Ctx.Platform, Ctx.Args, Ctx.ListFile, Ctx.Yes, Ctx.Flags, Ctx.Err, Ctx.Err};
  if (int rc = LoadCliList(quiet, rows)) return rc;
  TJson types = TJson::array();
  for (size_t i = 0; i < rows.size(); ++i)
    types.push_back(JunkRowJson(*rows[i], i + 1));
  PrintJson(Ctx.Out, TJson{{"types", types}});
  return ceOk;
}

int RunExport(TCliContext& Ctx) {
  if (Ctx.Args.size() != 1 || Ctx.Args[0].empty()) {
    Ctx.Err << "tidro-cli: usage: export FILE|-\n";
    return ceUsage;
  }
  // The names of standard output are standard output: a save by renaming would put a new
  // file in the place of what standard output was sent to, losing what it held.
  const std::string file = IsStandardOutputName(Ctx.Args[0]) ? "-" : Ctx.Args[0];
  if (file != "-" && (HostIsDeviceOrPipe(file) || IsDescriptorName(file))) {
    Ctx.Err << "tidro-cli: " << EscapeName(file)
            << ": not a regular file (a terminal, pipe, device or open descriptor); "
               "\"export -\" writes the list to standard output\n";
    return ceUsage;
  }
  // A damaged list is not exported: a partial copy would pass for the whole list.
  // With "-" standard output holds the list only.
  TJunkList rows;
  TCliContext quiet{Ctx.Platform, Ctx.Args, Ctx.ListFile, Ctx.Yes, Ctx.Flags, Ctx.Err, Ctx.Err};
  if (int rc = LoadCliList(file == "-" ? quiet : Ctx, rows)) return rc;
  if (file == "-") {
    Ctx.Out << WriteJunkList(rows);
    return ceOk;
  }
  // A file named on the command line that cannot be written is a usage error.
  try {
    SaveList(Ctx.Platform, file, rows);
  } catch (const THostFileError& e) {
    Ctx.Err << "tidro-cli: " << EscapeName(e.File) << ": " << e.Reason << "\n";
    return ceUsage;
  } catch (const std::runtime_error& e) {
    Ctx.Err << "tidro-cli: " << EscapeName(Ctx.Args[0]) << ": " << e.what() << "\n";
    return ceUsage;
  }
  return ceOk;
}

const TCliCommandRegistrar kList{{"list",
                                  "list [--json]",
                                  "show the junk file types: index, enabled (x or -), method, name",
                                  RunList,
                                  {{"json", "print one JSON document (see the man page)"}}}};
const TCliCommandRegistrar kExport{
    {"export", "export FILE|-", "write the list to FILE (-: standard output)", RunExport, {}}};

}  // namespace
}  // namespace tidro

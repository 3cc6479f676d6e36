// tidro-cli describe and defaults: the description of one junk file type, and the types the
// program ships with.
#include <cstdio>
#include <ostream>
#include <string>

#include "cli/clicommand.h"
#include "cli/clijson.h"
#include "cli/clilist.h"
#include "junktypes/defaults.h"
#include "junktypes/describe.h"
#include "junktypes/drives.h"
#include "junktypes/junkfileobj.h"
#include "lists/listedit.h"
#include "platform/platform.h"
#include "runs/recyclebin.h"
#include "util/textutil.h"

namespace tidro {
namespace {

// A restriction as JSON: null when it is off, else its comparison and bounds.
TJson RestrictionJson(bool On, int32_t Compare, const char* const* Words, TJson First,
                      TJson Second) {
  if (!On) return nullptr;
  TJson r{{"compare", Compare}};
  if (Compare >= 0 && Compare < kCompareKindCount) r["compare_name"] = Words[Compare];
  r["value1"] = std::move(First);
  if (Compare == ckBetween || Compare == ckNotBetween) r["value2"] = std::move(Second);
  return r;
}

std::string IsoDate(TDateTime Value) {
  int y = 0, m = 0, d = 0;
  DecodeDate(Value, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

TJson DescribeJson(IPlatform& Platform, const TJunkFileObj& t, size_t Index,
                   const std::string& Text) {
  TJson doc = JunkRowJson(t, Index);
  doc["all_drives"] = IsAllDrivesSet(t.Folders);
  TJson folders = TJson::array();
  if (!IsAllDrivesSet(t.Folders)) {
    for (const auto& f : t.Folders) {
      TJson folder;
      AddPathFields(folder, Platform, f.Path);
      folder["mode"] = f.Mode;
      static const char* const kModes[] = {"folder_and_subfolders", "folder_only",
                                           "subfolders_only"};
      if (f.Mode >= 0 && f.Mode < kSubfolderModeCount) folder["mode_name"] = kModes[f.Mode];
      folders.push_back(std::move(folder));
    }
  }
  doc["folders"] = std::move(folders);
  TJson specs = TJson::array(), protections = TJson::array();
  for (const auto& spec : t.DeleteSpecs)
    specs.push_back(EscapeName(spec));
  for (const auto& p : t.ProtectSpecs)
    protections.push_back(EscapeName(p));
  doc["file_specs"] = std::move(specs);
  doc["protections"] = std::move(protections);
  doc["date"] = RestrictionJson(t.RestrictDate, t.DateCompare, DateCompareWords, IsoDate(t.Date1),
                                IsoDate(t.Date2));
  auto age = [](int32_t step) -> TJson {
    if (step >= 0 && step < kAgeStepCount) return AgeWords[step];
    return step;
  };
  doc["age"] =
      RestrictionJson(t.RestrictAge, t.AgeCompare, AgeCompareWords, age(t.Age1), age(t.Age2));
  TJson size = RestrictionJson(t.RestrictSize, t.SizeCompare, SizeCompareWords, t.Size1, t.Size2);
  if (!size.is_null() && t.SizeUnits >= 0 && t.SizeUnits < kSizeUnitCount)
    size["unit"] = SizeUnitWords[t.SizeUnits];
  doc["size"] = std::move(size);
  doc["description"] = Text;
  return doc;
}

int RunDescribe(TCliContext& ctx) {
  if (ctx.Args.size() != 1) {
    ctx.Err << "tidro-cli: usage: describe [--json] [--ignoresubst] N\n";
    return ceUsage;
  }
  TJunkList rows;
  TCliContext quiet{ctx.Platform, ctx.Args, ctx.ListFile, ctx.Yes, ctx.Flags, ctx.Err, ctx.Err};
  if (int rc = LoadCliList(ctx.Flag("json") ? quiet : ctx, rows)) return rc;
  const size_t n = ParseRowNumber(ctx.Args[0]);
  if (n == 0 || n > rows.size()) {
    ctx.Err << "tidro-cli: describe: no junk file type " << EscapeName(ctx.Args[0])
            << " (the list has " << rows.size() << ")\n";
    return ceUsage;
  }
  TDrives drives(ctx.Platform, ctx.Flag("ignoresubst"));
  TPlainTextSink sink;
  Describe(*rows[n - 1], sink, drives.LocalDrivesText(), ctx.Platform.Locale().DateSeparator);
  if (ctx.Flag("json"))
    PrintJson(ctx.Out, DescribeJson(ctx.Platform, *rows[n - 1], n, sink.Text()));
  else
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
  if (!ctx.Flag("json")) {
    PrintJunkRows(ctx.Out, rows);
    return ceOk;
  }
  // The same document as list --json prints.
  TJson types = TJson::array();
  for (size_t i = 0; i < rows.size(); ++i)
    types.push_back(JunkRowJson(*rows[i], i + 1));
  PrintJson(ctx.Out, TJson{{"types", types}});
  return ceOk;
}

const TCliCommandRegistrar kDescribe{
    {"describe",
     "describe [--json] [--ignoresubst] N",
     "describe junk file type N (1 = the first)",
     RunDescribe,
     {{"json", "print one JSON document (see the man page)"},
      {"ignoresubst", "treat no drive as a substitute; list every fixed drive"}}}};
const TCliCommandRegistrar kDefaults{{"defaults",
                                      "defaults [--json]",
                                      "show the built-in junk file types as list does",
                                      RunDefaults,
                                      {{"json", "print one JSON document (see the man page)"}}}};

}  // namespace
}  // namespace tidro

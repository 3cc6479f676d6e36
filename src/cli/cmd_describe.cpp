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
  // Null keeps the key in the document, so a script finds "date", "age" and "size" whether or not
  // the restriction is on.
  if (!On) return nullptr;
  TJson r{{"compare", Compare}};
  // The check keeps the index inside Words; a number out of range is still given as "compare",
  // only without a name.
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

TJson DescribeJson(IPlatform& Platform, const TJunkFileObj& T, size_t Index,
                   const std::string& Text) {
  TJson doc = JunkRowJson(T, Index);
  doc["all_drives"] = IsAllDrivesSet(T.Folders);
  TJson folders = TJson::array();
  // A set for all drives gives an empty array, and "all_drives" tells it from a type without
  // folders.
  if (!IsAllDrivesSet(T.Folders)) {
    for (const auto& f : T.Folders) {
      TJson folder;
      AddPathFields(folder, Platform, f.Path);
      folder["mode"] = f.Mode;
      static const char* const kModes[] = {"folder_and_subfolders", "folder_only",
                                           "subfolders_only"};
      // kModes is indexed by the mode number, so its order matters: mode 1 is "folder_only". An
      // unknown mode appears as its number alone.
      if (f.Mode >= 0 && f.Mode < kSubfolderModeCount) folder["mode_name"] = kModes[f.Mode];
      folders.push_back(std::move(folder));
    }
  }
  doc["folders"] = std::move(folders);
  TJson specs = TJson::array(), protections = TJson::array();
  for (const auto& spec : T.DeleteSpecs)
    specs.push_back(EscapeName(spec));
  for (const auto& p : T.ProtectSpecs)
    protections.push_back(EscapeName(p));
  doc["file_specs"] = std::move(specs);
  doc["protections"] = std::move(protections);
  doc["date"] = RestrictionJson(T.RestrictDate, T.DateCompare, DateCompareWords, IsoDate(T.Date1),
                                IsoDate(T.Date2));
  // The return type is spelled out because a known step gives a word and any other step its
  // number, which are different types.
  auto age = [](int32_t Step) -> TJson {
    if (Step >= 0 && Step < kAgeStepCount) return AgeWords[Step];
    return Step;
  };
  doc["age"] =
      RestrictionJson(T.RestrictAge, T.AgeCompare, AgeCompareWords, age(T.Age1), age(T.Age2));
  TJson size = RestrictionJson(T.RestrictSize, T.SizeCompare, SizeCompareWords, T.Size1, T.Size2);
  // Setting a key on a null value would turn it into an object, so a restriction that is off must
  // be left alone here.
  if (!size.is_null() && T.SizeUnits >= 0 && T.SizeUnits < kSizeUnitCount)
    size["unit"] = SizeUnitWords[T.SizeUnits];
  doc["size"] = std::move(size);
  doc["description"] = Text;
  return doc;
}

int RunDescribe(TCliContext& Ctx) {
  if (Ctx.Args.size() != 1) {
    Ctx.Err << "tidro-cli: usage: describe [--json] [--ignoresubst] N\n";
    return ceUsage;
  }
  TJunkList rows;
  // LoadCliList prints the readable rows of a damaged list on Out. With --json both streams are
  // therefore the error stream, so that standard output holds nothing but the document.
  TCliContext quiet{Ctx.Platform, Ctx.Args, Ctx.ListFile, Ctx.Yes, Ctx.Flags, Ctx.Err, Ctx.Err};
  if (int rc = LoadCliList(Ctx.Flag("json") ? quiet : Ctx, rows)) return rc;
  const size_t n = ParseRowNumber(Ctx.Args[0]);
  // Row numbers start at 1, so 0 is refused along with those past the end; with 5 rows, 1 to 5
  // pass and n - 1 is a valid index.
  if (n == 0 || n > rows.size()) {
    Ctx.Err << "tidro-cli: describe: no junk file type " << EscapeName(Ctx.Args[0])
            << " (the list has " << rows.size() << ")\n";
    return ceUsage;
  }
  TDrives drives(Ctx.Platform, Ctx.Flag("ignoresubst"));
  // The text is gathered first because it serves either as the whole output or as the
  // "description" field of the JSON document.
  TPlainTextSink sink;
  Describe(*rows[n - 1], sink, drives.LocalDrivesText(), Ctx.Platform.Locale().DateSeparator);
  if (Ctx.Flag("json"))
    PrintJson(Ctx.Out, DescribeJson(Ctx.Platform, *rows[n - 1], n, sink.Text()));
  else
    Ctx.Out << sink.Text();
  return ceOk;
}

int RunDefaults(TCliContext& Ctx) {
  if (!Ctx.Args.empty()) {
    Ctx.Err << "tidro-cli: defaults takes no arguments\n";
    return ceUsage;
  }
  TJunkList rows;
  // ceOk is 0, so only a failure returns here, with its message already printed by AddCliDefaults.
  if (int rc = AddCliDefaults(Ctx, rows)) return rc;
  if (!Ctx.Flag("json")) {
    PrintJunkRows(Ctx.Out, rows);
    return ceOk;
  }
  // The same document as list --json prints.
  TJson types = TJson::array();
  for (size_t i = 0; i < rows.size(); ++i)
    types.push_back(JunkRowJson(*rows[i], i + 1));
  PrintJson(Ctx.Out, TJson{{"types", types}});
  return ceOk;
}

// Constructing this static object registers the command. The flag names in its table must match
// the ones RunDescribe passes to Ctx.Flag, or the option would be accepted without effect.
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

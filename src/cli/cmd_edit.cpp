// tidro-cli add, edit, remove, move, rename, check, uncheck, method, add-default and import:
// the list commands of the main window, on the list file. A type is made and changed by
// the wizard's rules (runs/listedit.h), so that a type made here and one made in the wizard
// with the same choices are the same bytes in the list.
#include <cerrno>
#include <exception>
#include <iostream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/clicommand.h"
#include "cli/clilist.h"
#include "cli/clirunhost.h"
#include "junktypes/drives.h"
#include "lists/listcommands.h"
#include "lists/listedit.h"
#include "platform/platform.h"
#include "platform/programlocation.h"
#include "runs/recyclebin.h"
#include "util/programfiles.h"
#include "util/textutil.h"

namespace tidro {
namespace {

constexpr int kCliLockAttempts = 20;

std::string Quoted(const std::string& Text) {
  return "\"" + EscapeName(Text) + "\"";
}

int Refuse(TCliContext& Ctx, const std::string& Command, const std::string& Why,
           int Code = ceUsage) {
  Ctx.Err << "tidro-cli: " << Command << ": " << Why << "\n";
  return Code;
}

// The same file by whatever road; a list that does not exist yet is compared by its folder
// and name.
bool SameListFile(IPlatform& Platform, const std::string& A, const std::string& B) {
  if (A == B) return true;
  const auto a = Platform.HostIdentity(A), b = Platform.HostIdentity(B);
  if (a && b) return a->SameEntry(*b);
  if (a || b) return false;
  auto split = [](const std::string& P, std::string& Name) {
    const size_t slash = P.find_last_of('/');
    Name = slash == std::string::npos ? P : P.substr(slash + 1);
    return slash == std::string::npos ? std::string(".") : P.substr(0, slash + 1);
  };
  std::string nameA, nameB;
  const auto folderA = Platform.HostIdentity(split(A, nameA)),
             folderB = Platform.HostIdentity(split(B, nameB));
  return nameA == nameB && folderA && folderB && folderA->SameEntry(*folderB);
}

// The list a command changes: the program's own list (or the built-in types standing in
// for a missing one, as the desktop program starts), or the file of --list.
class TListEdit {
 public:
  TListEdit(TCliContext& Ctx, std::string Command) : Ctx_(Ctx), Command_(std::move(Command)) {}

  // Locks the list against the desktop program when it is the program's list, and loads
  // it; ceOk or the exit code after saying why not.
  int Open() {
    // A change writes the list (and its lock): the folders are made now.
    const std::string programList = CliProgramFiles(Ctx_, TProgramFilesUse::Write).ListFileName;
    if (Ctx_.ListFile.empty() || SameListFile(Ctx_.Platform, Ctx_.ListFile, programList)) {
      int error = 0;
      // Another list command holds the lock for a moment only.
      Lock_ = TakeListLock(Ctx_.Platform, ListLockFileName(programList), kCliLockAttempts, error);
      if (!Lock_ && error == EWOULDBLOCK)
        return Refuse(Ctx_, Command_,
                      "the desktop program Tidro is running and holds the list (it writes "
                      "its list when it closes, over any change made here); close Tidro and "
                      "try again",
                      ceNothingRun);
      if (!Lock_)
        return Refuse(
            Ctx_, Command_,
            EscapeName(ListLockFileName(programList)) + ": " + Ctx_.Platform.SysErrorMessage(error),
            ceUsage);
    }
    // A list named with --list that does not exist yet starts empty.
    if (!Ctx_.ListFile.empty() && !Ctx_.Platform.HostEntryExists(Ctx_.ListFile)) return ceOk;
    return LoadCliList(Ctx_, Rows);
  }

  int Save() {
    try {
      SaveList(Ctx_.Platform, CliListFileName(Ctx_), Rows);
    } catch (const TUnsafeFileError& e) {
      return Refuse(Ctx_, Command_, e.what(), ceDamagedList);
    } catch (const THostFileError& e) {
      return Refuse(Ctx_, Command_, EscapeName(e.File) + ": " + e.Reason);
    } catch (const std::runtime_error& e) {
      return Refuse(Ctx_, Command_, EscapeName(CliListFileName(Ctx_)) + ": " + e.what());
    }
    return ceOk;
  }

  // The row of a 1-based number, or 0 after saying there is none.
  size_t Row(const std::string& Text) {
    const size_t n = ParseRowNumber(Text);
    if (n == 0 || n > Rows.size()) {
      Refuse(Ctx_, Command_,
             "no junk file type " + EscapeName(Text) + " (the list has " +
                 std::to_string(Rows.size()) + ")");
      return 0;
    }
    return n;
  }

  void PrintRow(size_t Index) {
    const TJunkFileObj& t = *Rows[Index];
    Ctx_.Out << Index + 1 << '\t' << (t.Enabled ? 'x' : '-') << '\t' << t.Method << '\t'
             << EscapeName(t.Name) << '\n';
  }

  TJunkList Rows;

 private:
  TCliContext& Ctx_;
  std::string Command_;
  std::unique_ptr<IHeldLock> Lock_;
};

// Whether types that send files to the Recycle Bin can be enabled or chosen now: ceOk, or
// the exit code after saying why the settings cannot be read. Message: BinCheckMessage.
int RecycleBinUnusable(TCliContext& Ctx, const std::string& Command, bool& Unusable,
                       std::string& Message) {
  try {
    TRecycleBinCheck check(Ctx.Platform);
    Unusable = check.CheckRecycleBin();
    Message = check.BinCheckMessage;
  } catch (const std::exception& e) {
    return Refuse(Ctx, Command, e.what(), ceNothingRun);
  }
  return ceOk;
}

constexpr const char* kBinChoiceSentence =
    "The Recycle Bin cannot be chosen as the clean-up method at this time.";

// The Recycle Bin rules of the wizard and the list: while the Recycle Bin cannot be used,
// it cannot be chosen as a method (ChoosesBin), and a type that uses it cannot be checked
// (ChecksBinType, naming the type).
int RefuseUnusableBin(TCliContext& Ctx, const std::string& Command, bool ChoosesBin,
                      const std::string& ChecksBinType) {
  if (!ChoosesBin && ChecksBinType.empty()) return ceOk;
  bool unusable = false;
  std::string message;
  if (int rc = RecycleBinUnusable(Ctx, Command, unusable, message)) return rc;
  if (!unusable) return ceOk;
  if (ChoosesBin)
    return Refuse(Ctx, Command, CliText(FormatBinMessage(message, kBinChoiceSentence)));
  return Refuse(
      Ctx, Command,
      Quoted(ChecksBinType) + ": " + CliText(FormatBinMessage(message, kBinRefusalSentence)));
}

TDateTime Today(TCliContext& Ctx) {
  const TCivilTime now = Ctx.Platform.Now();
  return EncodeDate(now.Year, now.Month, now.Day);
}

std::string AllDrivesRow(TCliContext& Ctx) {
  return TDrives(Ctx.Platform, false).LocalDrivesText();
}

bool Given(const TCliContext& Ctx, const std::string& Option) {
  return Ctx.Flag(Option);
}

// The duplicate question of the main window; false when it was not answered Yes.
bool AcceptDuplicates(TCliContext& Ctx, const TJunkList& Rows, const TJunkFileObj& Type) {
  for (size_t row : SameFunctionRows(Rows, Type)) {
    Ctx.Out << DuplicateTypeQuestion(EscapeName(Rows[row]->Name)) << "\n"
            << (Ctx.Yes ? "Answer: Yes\n" : "Answer: No (--yes answers Yes)\n");
    if (!Ctx.Yes) return false;
  }
  return true;
}

// Builds the type of the choices after the options; nullptr after saying why not.
std::unique_ptr<TJunkFileObj> BuildType(TCliContext& Ctx, const std::string& Command,
                                        TTypeChoices& Choices, int& Code) {
  Code = ceUsage;
  const TFieldResult result =
      ApplyFieldOptions(Choices, Ctx.Options, Ctx.Platform, AllDrivesRow(Ctx));
  if (!result.Refusal.empty()) {
    Refuse(Ctx, Command, result.Refusal);
    return nullptr;
  }
  if (std::string why = FinishRefusal(Choices); !why.empty()) {
    Refuse(Ctx, Command, why);
    return nullptr;
  }
  auto type = TypeFromChoices(Choices);
  const bool choosesBin = Given(Ctx, "method") && type->Method == cmRecycleBin;
  const bool checksBin = (Given(Ctx, "enable") || Given(Ctx, "method") || Command == "add") &&
                         type->Enabled && type->Method == cmRecycleBin;
  if ((Code = RefuseUnusableBin(Ctx, Command, choosesBin, checksBin ? type->Name : "")))
    return nullptr;
  for (const std::string& note : result.Notes)
    Ctx.Err << "tidro-cli: " << Command << ": note: " << note << "\n";
  return type;
}

int RunAdd(TCliContext& Ctx) {
  if (!Ctx.Args.empty())
    return Refuse(Ctx, "add", "takes no arguments besides its options (see tidro-cli add --help)");
  TListEdit list(Ctx, "add");
  if (int rc = list.Open()) return rc;
  TTypeChoices choices = ChoicesFromType(*TJunkFileObj::Create(), Today(Ctx), AllDrivesRow(Ctx));
  int code = ceOk;
  auto type = BuildType(Ctx, "add", choices, code);
  if (!type) return code;
  if (!AcceptDuplicates(Ctx, list.Rows, *type)) return ceNothingRun;
  list.Rows.push_back(std::move(type));
  if (int rc = list.Save()) return rc;
  list.PrintRow(list.Rows.size() - 1);
  return ceOk;
}

int RunEdit(TCliContext& Ctx) {
  if (Ctx.Args.size() != 1) return Refuse(Ctx, "edit", "usage: edit N OPTIONS");
  if (Ctx.Options.empty())
    return Refuse(Ctx, "edit", "nothing to change (see tidro-cli edit --help)");
  TListEdit list(Ctx, "edit");
  if (int rc = list.Open()) return rc;
  const size_t n = list.Row(Ctx.Args[0]);
  if (n == 0) return ceUsage;
  TTypeChoices choices = ChoicesFromType(*list.Rows[n - 1], Today(Ctx), AllDrivesRow(Ctx));
  int code = ceOk;
  auto type = BuildType(Ctx, "edit", choices, code);
  if (!type) return code;
  list.Rows[n - 1] = std::move(type);
  if (int rc = list.Save()) return rc;
  list.PrintRow(n - 1);
  return ceOk;
}

int RunRemove(TCliContext& Ctx) {
  if (Ctx.Args.size() != 1) return Refuse(Ctx, "remove", "usage: remove N");
  TListEdit list(Ctx, "remove");
  if (int rc = list.Open()) return rc;
  const size_t n = list.Row(Ctx.Args[0]);
  if (n == 0) return ceUsage;
  list.Rows.erase(list.Rows.begin() + long(n - 1));
  return list.Save();
}

int RunMove(TCliContext& Ctx) {
  if (Ctx.Args.size() != 2) return Refuse(Ctx, "move", "usage: move N POSITION|up|down");
  TListEdit list(Ctx, "move");
  if (int rc = list.Open()) return rc;
  const size_t n = list.Row(Ctx.Args[0]);
  if (n == 0) return ceUsage;
  const std::string& where = Ctx.Args[1];
  size_t to = 0;
  if (UpperAZ(where) == "UP") {
    if (n == 1) return Refuse(Ctx, "move", "junk file type 1 is the first already");
    to = n - 1;
  } else if (UpperAZ(where) == "DOWN") {
    if (n == list.Rows.size())
      return Refuse(Ctx, "move", "junk file type " + std::to_string(n) + " is the last already");
    to = n + 1;
  } else if ((to = list.Row(where)) == 0) {
    return ceUsage;
  }
  MoveRow(list.Rows, n - 1, to - 1);
  if (int rc = list.Save()) return rc;
  list.PrintRow(to - 1);
  return ceOk;
}

int RunRename(TCliContext& Ctx) {
  if (Ctx.Args.size() != 2) return Refuse(Ctx, "rename", "usage: rename N NAME");
  TListEdit list(Ctx, "rename");
  if (int rc = list.Open()) return rc;
  const size_t n = list.Row(Ctx.Args[0]);
  if (n == 0) return ceUsage;
  const std::string& name = Ctx.Args[1];
  // As a name typed into the list: no length limit, nothing trimmed.
  if (std::string why = NameRefusal(name, false); !why.empty()) return Refuse(Ctx, "rename", why);
  if (RenameAction(name, list.Rows[n - 1]->Name) == TRenameAction::Rename) {
    list.Rows[n - 1]->Name = name;
    if (int rc = list.Save()) return rc;
  }
  list.PrintRow(n - 1);
  return ceOk;
}

// The rows named by the arguments, or every row with --all; false after saying why not.
bool ChosenRows(TCliContext& Ctx, TListEdit& List, const std::string& Command, size_t First,
                std::vector<size_t>& Rows) {
  const bool all = Ctx.Flag("all");
  if (all == (Ctx.Args.size() > First)) {
    Refuse(Ctx, Command, "name the junk file types by number, or give --all");
    return false;
  }
  if (all)
    for (size_t i = 0; i < List.Rows.size(); ++i)
      Rows.push_back(i);
  for (size_t i = First; i < Ctx.Args.size(); ++i) {
    const size_t n = List.Row(Ctx.Args[i]);
    if (n == 0) return false;
    Rows.push_back(n - 1);
  }
  return true;
}

int RunCheck(TCliContext& Ctx, bool Check) {
  const std::string command = Check ? "check" : "uncheck";
  TListEdit list(Ctx, command);
  if (int rc = list.Open()) return rc;
  std::vector<size_t> rows;
  if (!ChosenRows(Ctx, list, command, 0, rows)) return ceUsage;
  for (size_t row : rows) {
    const TJunkFileObj& t = *list.Rows[row];
    // A Recycle Bin type cannot be checked while the Recycle Bin cannot be used.
    if (Check && !t.Enabled && t.Method == cmRecycleBin)
      if (int rc = RefuseUnusableBin(Ctx, command, false, t.Name)) return rc;
  }
  for (size_t row : rows)
    list.Rows[row]->Enabled = Check;
  if (int rc = list.Save()) return rc;
  for (size_t row : rows)
    list.PrintRow(row);
  return ceOk;
}

int RunMethod(TCliContext& Ctx) {
  if (Ctx.Args.empty()) return Refuse(Ctx, "method", "usage: method N|--all METHOD");
  const int method = ParseMethodWord(Ctx.Args.back());
  if (method < 0)
    return Refuse(Ctx, "method",
                  "the method " + Quoted(Ctx.Args.back()) + " is none of recycle, hold and delete");
  TListEdit list(Ctx, "method");
  if (int rc = list.Open()) return rc;
  Ctx.Args.pop_back();
  std::vector<size_t> rows;
  if (!ChosenRows(Ctx, list, "method", 0, rows)) return ceUsage;
  if (int rc = RefuseUnusableBin(Ctx, "method", method == cmRecycleBin, "")) return rc;
  for (size_t row : rows)
    list.Rows[row]->SetMethod(method);
  if (int rc = list.Save()) return rc;
  for (size_t row : rows)
    list.PrintRow(row);
  return ceOk;
}

int RunAddDefault(TCliContext& Ctx) {
  if (Ctx.Args.size() != 1) return Refuse(Ctx, "add-default", "usage: add-default N|NAME");
  TListEdit list(Ctx, "add-default");
  if (int rc = list.Open()) return rc;
  TJunkList defaults;
  if (int rc = AddCliDefaults(Ctx, defaults)) return rc;
  size_t chosen = ParseRowNumber(Ctx.Args[0]);
  if (chosen == 0)
    for (size_t i = 0; i < defaults.size() && chosen == 0; ++i)
      if (SameText(defaults[i]->Name, Ctx.Args[0])) chosen = i + 1;
  if (chosen == 0 || chosen > defaults.size())
    return Refuse(
        Ctx, "add-default",
        "no built-in junk file type " + Quoted(Ctx.Args[0]) + " (tidro-cli defaults lists them)");
  auto type = TJunkFileObj::CreateCopy(*defaults[chosen - 1]);
  if (!AcceptDuplicates(Ctx, list.Rows, *type)) return ceNothingRun;
  list.Rows.push_back(std::move(type));
  if (int rc = list.Save()) return rc;
  list.PrintRow(list.Rows.size() - 1);
  return ceOk;
}

int RunImport(TCliContext& Ctx) {
  if (Ctx.Args.size() != 1 || Ctx.Args[0].empty())
    return Refuse(Ctx, "import", "usage: import FILE|-");
  const std::string file = IsStandardInputName(Ctx.Args[0]) ? "-" : Ctx.Args[0];
  // The file is read whole first: a damaged file adds nothing.
  std::string bytes, error;
  if (file == "-") {
    // Standard input, up to the size a list may have.
    char buffer[65536];
    while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
      bytes.append(buffer, size_t(std::cin.gcount()));
      if (bytes.size() > kMaxListFileSize)
        return Refuse(Ctx, "import",
                      "standard input: File too large (a list is never larger than 64 MB)");
    }
    if (std::cin.bad()) return Refuse(Ctx, "import", "standard input cannot be read");
    // The questions below read standard input too: it is at its end now.
    std::cin.clear();
  } else
    try {
      const auto size = HostFileSize(file);
      if (size && *size > kMaxListFileSize)
        return Refuse(Ctx, "import",
                      EscapeName(file) + ": File too large (a list is never larger than 64 MB)");
      bytes = Ctx.Platform.ReadNamedHostFile(file);
    } catch (const std::exception& e) {
      // A pipe (import <(...)) or a terminal is not read by name; standard input is.
      const bool special = HostIsDeviceOrPipe(file);
      return Refuse(Ctx, "import",
                    EscapeName(file) + ": " +
                        (special ? std::string("not a regular file (a terminal, pipe or device); "
                                               "\"import -\" reads standard input")
                                 : std::string(e.what())));
    }
  TJunkList imported = ReadJunkList(bytes, error);
  if (!error.empty())
    return Refuse(Ctx, "import", EscapeName(file) + ": " + error + "; nothing was imported");
  TListEdit list(Ctx, "import");
  if (int rc = list.Open()) return rc;
  bool unusable = false, binChecked = false;
  std::string binMessage;
  const size_t first = list.Rows.size();
  for (auto& type : imported) {
    if (!AcceptDuplicates(Ctx, list.Rows, *type)) continue;
    // As a type added to the list: its check mark is refused while the Recycle Bin cannot
    // be used.
    if (type->Enabled && type->Method == cmRecycleBin) {
      if (!binChecked) {
        if (int rc = RecycleBinUnusable(Ctx, "import", unusable, binMessage)) return rc;
        binChecked = true;
      }
      if (unusable) {
        type->Enabled = false;
        Ctx.Err << "tidro-cli: import: " << Quoted(type->Name) << " is added unchecked: "
                << CliText(FormatBinMessage(binMessage, kBinRefusalSentence)) << "\n";
      }
    }
    list.Rows.push_back(std::move(type));
  }
  if (list.Rows.size() == first) return imported.empty() ? ceOk : ceNothingRun;
  if (int rc = list.Save()) return rc;
  for (size_t row = first; row < list.Rows.size(); ++row)
    list.PrintRow(row);
  return ceOk;
}

std::vector<TCliFlag> FieldFlags() {
  std::vector<TCliFlag> flags;
  for (size_t i = 0; i < kFieldOptionCount; ++i)
    flags.push_back({kFieldOptions[i].Name, kFieldOptions[i].Help,
                     kFieldOptions[i].Value ? kFieldOptions[i].Value : ""});
  return flags;
}

const TCliFlag kAllFlag{"all", "every junk file type of the list", ""};

const TCliCommandRegistrar kAdd{
    {"add", "add OPTIONS", "add a junk file type made of the options", RunAdd, FieldFlags()}};
const TCliCommandRegistrar kEdit{
    {"edit", "edit N OPTIONS", "change the fields of junk file type N", RunEdit, FieldFlags()}};
const TCliCommandRegistrar kRemove{
    {"remove", "remove N", "remove junk file type N", RunRemove, {}}};
const TCliCommandRegistrar kMove{{"move",
                                  "move N POSITION",
                                  "move junk file type N to POSITION (a number, up or down)",
                                  RunMove,
                                  {}}};
const TCliCommandRegistrar kRename{
    {"rename", "rename N NAME", "rename junk file type N", RunRename, {}}};
const TCliCommandRegistrar kCheck{{"check",
                                   "check N...|--all",
                                   "check junk file types: clean-ups process them",
                                   [](TCliContext& Ctx) { return RunCheck(Ctx, true); },
                                   {kAllFlag}}};
const TCliCommandRegistrar kUncheck{{"uncheck",
                                     "uncheck N...|--all",
                                     "uncheck junk file types",
                                     [](TCliContext& Ctx) { return RunCheck(Ctx, false); },
                                     {kAllFlag}}};
const TCliCommandRegistrar kMethod{
    {"method",
     "method N...|--all METHOD",
     "set the clean-up method (recycle, hold or delete) of junk file types",
     RunMethod,
     {kAllFlag}}};
const TCliCommandRegistrar kAddDefault{{"add-default",
                                        "add-default N|NAME",
                                        "add built-in junk file type N or NAME",
                                        RunAddDefault,
                                        {}}};
const TCliCommandRegistrar kImport{{"import",
                                    "import FILE|-",
                                    "add the types of the list file FILE (-: standard input)",
                                    RunImport,
                                    {}}};

}  // namespace
}  // namespace tidro

#include "runs/restore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

#include "program/sizetext.h"
#include "runs/removal.h"
#include "runs/runlog.h"
#include "runs/runtexts.h"
#include "selection/protectionmatcher.h"
#include "util/textutil.h"

namespace tidro {

namespace {

char UpperLetter(char C) {
  return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C;
}

// Drive paths name files as the file system does: exactly, except the drive letter.
bool StartsWithPath(const std::string& Path, const std::string& Prefix) {
  if (Prefix.empty()) return true;
  // The size check comes first: it keeps Path[0] valid when Path is empty, since Prefix has at
  // least one character here.
  if (Path.size() < Prefix.size() || UpperLetter(Path[0]) != UpperLetter(Prefix[0])) return false;
  return Path.compare(1, Prefix.size() - 1, Prefix, 1, std::string::npos) == 0;
}

// Path is Folder itself or lies below it.
bool AtOrBelow(const std::string& Path, const std::string& Folder) {
  if (Path.size() == Folder.size()) return StartsWithPath(Path, Folder);
  return StartsWithPath(Path, Folder + "\\");
}

std::string HoldingFolderOf(char Letter) {
  return std::string(1, Letter) + ":\\" + kHoldingFolderName;
}

// One walk serves all drives, so Items grows from one holding folder to the next. Platform and
// Filter are references and must outlive it.
struct TWalk {
  IPlatform& Platform;
  const TRestoreFilter& Filter;
  std::vector<TRestoreItem> Items;

  // Held is a folder inside a holding folder (or the holding folder itself).
  void Folder(const std::string& Held) {
    auto listing = Platform.ListFolder(Held);
    // A folder that cannot be listed adds nothing, and the walk goes on with the entries beside
    // it.
    if (!listing) return;
    TFindData entry;
    for (size_t i = 0; i < listing->Count(); ++i) {
      const std::string& name = listing->Name(i);
      if (name == "." || name == "..") continue;
      if (!listing->Stat(i, entry)) continue;
      const std::string held = Held + "\\" + name;
      const std::string original = OriginalPathOf(held);
      // The folder limit is tested both ways. With Filter.Folder C:\h\x, C:\h is entered because
      // it leads there and C:\h\x\y because it lies below, while C:\other is skipped.
      if (entry.Attributes & faDirectory) {
        // A folder of another file system mounted here is not part of the holding folder.
        if (entry.Attributes & faReparsePoint) continue;
        // Only folders that can hold a selected file are read.
        if (!Filter.Folder.empty() && !AtOrBelow(original, Filter.Folder) &&
            !AtOrBelow(Filter.Folder, original))
          continue;
        Folder(held);
        continue;
      }
      if (entry.Attributes & faDevice) continue;
      if (!RestoreFilterSelects(Filter, original)) continue;
      TRestoreItem item;
      item.HeldPath = held;
      item.OriginalPath = original;
      item.Size = int64_t(entry.Size());
      item.Identity = entry.Identity;
      Items.push_back(std::move(item));
    }
  }
};

const char* Files(int32_t Count) {
  return Count == 1 ? "file" : "files";
}

}  // namespace

std::string OriginalPathOf(const std::string& HeldPath) {
  if (!InHoldingFolder(HeldPath)) return "";
  // The second part starts at the backslash after the holding folder's name, so the drive and the
  // rest join without adding one: C: and \h\a.tmp.
  return HeldPath.substr(0, 2) +
         HeldPath.substr(3 + std::char_traits<char>::length(kHoldingFolderName));
}

bool RestoreFilterSelects(const TRestoreFilter& Filter, const std::string& Path) {
  if (!Filter.Folder.empty() && !AtOrBelow(Path, Filter.Folder)) return false;
  if (Filter.Specs.empty()) return true;
  const std::string name = Path.substr(Path.rfind('\\') + 1);
  return std::any_of(Filter.Specs.begin(), Filter.Specs.end(),
                     [&](const std::string& Spec) { return SpecSelectsName(Spec, name); });
}

std::vector<TRestoreItem> FindHeldFiles(IPlatform& Platform, const TRestoreFilter& Filter) {
  TWalk walk{Platform, Filter, {}};
  const uint32_t drives = Platform.LogicalDrives();
  std::vector<TFileIdentity> seen;
  for (int i = 0; i < 26; ++i) {
    const char letter = char('A' + i);
    if (!(drives & (1u << i))) continue;
    if (!Filter.Folder.empty() && UpperLetter(Filter.Folder[0]) != letter) continue;
    const std::string holding = HoldingFolderOf(letter);
    const auto data = Platform.FindFile(holding);
    // A link or a mount in place of the holding folder is none.
    if (!data || !data->IsDirectory() || (data->Attributes & faReparsePoint)) continue;
    if (data->Identity.Known()) {
      const bool again = std::any_of(seen.begin(), seen.end(), [&](const TFileIdentity& Id) {
        return Id.SameEntry(data->Identity);
      });
      if (again) continue;
      seen.push_back(data->Identity);
    }
    walk.Folder(holding);
  }
  std::sort(walk.Items.begin(), walk.Items.end(), [](const TRestoreItem& A, const TRestoreItem& B) {
    return A.OriginalPath < B.OriginalPath;
  });
  return std::move(walk.Items);
}

size_t RestoreHeldFiles(IPlatform& Platform, std::vector<TRestoreItem>& Items, bool DryRun,
                        TRunLog* Log, const std::function<bool()>& Stop) {
  size_t handled = 0;
  for (auto& item : Items) {
    if (Stop && Stop()) break;
    ++handled;
    // The same way back in both: a dry run checks the folders, the file and its owner as the
    // move does and says what the move would meet. The folders are made below the drive root
    // without going through a link; a link or a file in the way fails. The move never
    // replaces what is there, however little time lies between two runs.
    const int error = Platform.MoveBack(item.HeldPath, item.OriginalPath, item.Identity, DryRun);
    if (DryRun) {
      item.Error = error;
      item.Outcome = error == 0        ? TRestoreOutcome::WouldRestore
                     : error == EEXIST ? TRestoreOutcome::Exists
                                       : TRestoreOutcome::Failed;
      continue;
    }
    // The folders that mirrored its place go with the last file moved out of them.
    if (error == 0)
      RemoveEmptyHeldFolders(Platform, item.HeldPath.substr(0, item.HeldPath.rfind('\\')));
    item.Error = error;
    item.Outcome = error == 0        ? TRestoreOutcome::Restored
                   : error == EEXIST ? TRestoreOutcome::Exists
                                     : TRestoreOutcome::Failed;
    if (!Log) continue;
    if (error == 0)
      Log->WriteLines({"\t" + EscapeName(item.OriginalPath)});
    else
      Log->WriteLines(
          {"ERR\t" + EscapeName(item.OriginalPath), "\t* " + Platform.SysErrorMessage(error)});
  }
  return handled;
}

TRestoreTotals RestoreTotalsOf(const std::vector<TRestoreItem>& Items) {
  TRestoreTotals totals;
  for (const auto& item : Items) {
    if (item.Outcome == TRestoreOutcome::Restored ||
        item.Outcome == TRestoreOutcome::WouldRestore) {
      ++totals.Restored;
      totals.BytesRestored += item.Size;
    } else if (item.Outcome != TRestoreOutcome::Pending) {
      // Pending items count nowhere. If a run over five files stops after three, one of them
      // blocked, Restored is 2 and Stayed is 1.
      ++totals.Stayed;
    }
  }
  return totals;
}

std::string RestoreHeaderLine() {
  return "Files have been moved back from holding folder";
}

std::vector<std::string> RestoreTrailerLines(const TCivilTime& End, const TRestoreTotals& Totals,
                                             const TLocaleInfo& Locale) {
  std::vector<std::string> lines{LogRule('*'), "Tidro finished at " + FormatClock12(End)};
  std::string moved = "Moved " + std::to_string(Totals.Restored) + " " + Files(Totals.Restored) +
                      " back from the holding folder.";
  if (Totals.Stayed > 0)
    moved += " " + std::to_string(Totals.Stayed) + " " + Files(Totals.Stayed) +
             " stayed in the holding folder.";
  lines.push_back(moved);
  // Files of zero bytes alone leave the total at 0, and the size line is then omitted.
  if (Totals.BytesRestored > 0)
    lines.push_back("TOTAL: " + FormatSize(Totals.BytesRestored, Locale) +
                    "  (files may occupy more space on disk)");
  lines.push_back(LogRule('*'));
  lines.push_back("");
  lines.push_back("");
  return lines;
}

std::string RestoreSummary(const TRestoreTotals& Totals, bool DryRun, bool Stopped,
                           const TLocaleInfo& Locale) {
  std::string text = Stopped ? "Before you stopped it, " : "";
  text += std::string("Tidro ") + (DryRun ? "would move " : "moved ") +
          std::to_string(Totals.Restored) + " " + Files(Totals.Restored) +
          " back from the holding folder";
  if (Totals.BytesRestored > 0) text += " (" + FormatSize(Totals.BytesRestored, Locale) + ")";
  text += ".";
  // Stayed merges Exists and Failed, so the sentence has to offer both reasons.
  if (Totals.Stayed > 0)
    text += std::string(" ") + std::to_string(Totals.Stayed) + " " + Files(Totals.Stayed) +
            (DryRun ? " would stay" : " stayed") +
            " in the holding folder: a file of the same name exists at the original place, or "
            "it could not be moved.";
  return text;
}

}  // namespace tidro

#include "junktypes/defaults.h"

#include <optional>
#include <string>

#include "platform/platform.h"

namespace tidro {

namespace {

// A folder the system reports, when it is long enough to be more than a drive root.
std::optional<std::string> UsableFolder(const std::optional<std::string>& Path) {
  if (!Path || Path->size() < 4) return std::nullopt;
  return Path;
}

}  // namespace

void AddDefaultTypes(IPlatform& Platform, std::vector<std::unique_ptr<TJunkFileObj>>& List,
                     bool RecycleBinUnusable) {
  const int32_t m = RecycleBinUnusable ? cmHoldingFolder : cmRecycleBin;
  const auto cache = UsableFolder(Platform.InternetCachePath());
  const auto temp = UsableFolder(Platform.TempPath());
  const auto windows = Platform.WindowsPath();
  const auto thumbnails = UsableFolder(Platform.ThumbnailCachePath());

  auto add = [&](const char* Name, int32_t Method, const std::string& Folders, const char* Delete,
                 const char* Protect, uint32_t Mask) {
    List.push_back(
        TJunkFileObj::CreateFromTexts(Name, true, Method, Folders, Delete, Protect, Mask));
  };
  // Only files last written before the given age.
  auto olderThan = [&](int32_t Step) {
    TJunkFileObj& t = *List.back();
    t.RestrictAge = true;
    t.AgeCompare = ckBelow;
    t.Age1 = Step;
  };

  add("Backup files", m, "", "*.bak\r\n*.old", "", 0);
  add("Borland C++ temporary files", m, "", "*.ilc\r\n*.ild\r\n*.ilf\r\n*.ils\r\n*.tds", "", 0);
  add("Help temporary files", m, "", "*.gid\r\n*.fts\r\n*.ftg", "", 0);
  if (cache) add("Internet Explorer cache", cmDelete, *cache, "*.*", "index.dat", 0);
  add("Lost cluster files", m, "", "chklist.*\r\n*.chk\r\nfile???._dd\r\nfile????._dd",
      "chklist.dll", 0);
  add("Setup temporary files", m, "", "mscreate.dir\r\n*.---", "", 0);
  // The temporary folder is shared by every running program, and an open file is not
  // protected here: only files nobody has written to for weeks. Ten days (the age
  // systemd-tmpfiles keeps in /tmp) is no age step, so the next longer one is used.
  if (temp) {
    add("Temp folders", m, *temp, "*.*", "", 1);
    olderThan(as1Month);
  }
  add("Temporary files", m, "", "*.tmp\r\n*.~*\r\n~*.*\r\n*.^*\r\n*.??$",
      "rcveak*.cp$\r\n~desktop.*", 0);
  add("Visual Studio temp files", m, "", "*.bsc\r\n*.ilk\r\n*.res\r\n*.pch", "", 0);
  // An empty folders text would mean every drive: an empty Windows path is no folder.
  if (windows && !windows->empty())
    add("Windows diagnostic files", m, windows->substr(0, 3),
        "bootlog.prv\r\nmodemdet.txt\r\nsuhdlg.dat\r\nsystem.1st\r\n*log.txt", "", 0);
  add("WS_FTP temporary files", m, "", "ws_ftp.log", "", 0);
  // What Linux disks gather.
  // A specification without a period takes only names without one, so "*~" finds
  // Makefile~ and "*.*~" finds notes.txt~; "#*#" and "#*.*#" likewise.
  add("Editor backup files", m, "", "*~\r\n*.*~\r\n*.orig\r\n*.rej", "", 0);
  // A running editor rewrites its swap file often; an old one belongs to a finished session.
  add("Editor swap and autosave files", m, "", ".*.swp\r\n.*.swo\r\n#*#\r\n#*.*#", "", 0);
  olderThan(as1Week);
  // Thumbnails are made again when a folder is shown; like a browser cache they are
  // deleted, not kept in the trash.
  if (thumbnails) {
    add("Thumbnail cache", cmDelete, *thumbnails, "*.*", "", 0);
    olderThan(as3Months);
  }
  add("Files from other systems", m, "",
      "Thumbs.db\r\nehthumbs.db\r\ndesktop.ini\r\n.DS_Store\r\n._*", "", 0);
  // The rows are the records themselves: a row's caption is its Name and its check mark
  // its Enabled, so there is nothing to copy.
}

}  // namespace tidro

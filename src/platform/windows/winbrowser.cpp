/*
 * Opens a local file in the registered http browser at an anchor. The path becomes a file URL,
 * HttpOpenCommand finds the browser's open command, Expanded fills in its environment variables,
 * WithUrlArgument inserts the URL, and CreateProcessW starts the result. When no command line can
 * be built or started, the shell opens the file itself, without the anchor.
 */
#include "platform/windows/winbrowser.h"

#include "platform/windows/winapi.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cerrno>
#include <vector>

#include "platform/windows/windrives.h"
#include "platform/windows/winerror.h"
#include "platform/windows/wintext.h"
#include "util/helptopics.h"

namespace tidro {

namespace {

// The association of a protocol as the user chose it (Windows 8 and later); older systems
// know only the registered one.
constexpr ASSOCF kAssocIsProtocol = ASSOCF(0x00001000);

std::optional<std::wstring> HttpOpenCommand() {
  const ASSOCF tries[] = {kAssocIsProtocol, ASSOCF(ASSOCF_NONE)};
  for (const ASSOCF flags : tries) {
    // The call without a buffer answers S_FALSE and the size in characters with the terminator, so
    // a size of 1 is an empty command.
    DWORD size = 0;
    if (AssocQueryStringW(flags | ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, L"http", L"open", nullptr,
                          &size) != S_FALSE ||
        size <= 1)
      continue;
    std::wstring command(size, L'\0');
    if (AssocQueryStringW(flags | ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, L"http", L"open",
                          command.data(), &size) != S_OK)
      continue;
    command.resize(wcsnlen(command.c_str(), command.size()));
    if (!command.empty()) return command;
  }
  return std::nullopt;
}

// A registered command may name environment variables (%ProgramFiles%).
std::wstring Expanded(const std::wstring& Command) {
  const DWORD size = ExpandEnvironmentStringsW(Command.c_str(), nullptr, 0);
  if (size == 0) return Command;
  std::wstring out(size, L'\0');
  if (ExpandEnvironmentStringsW(Command.c_str(), out.data(), size) == 0) return Command;
  // The size counted the terminator, which must not stay inside the string that the URL is
  // appended to.
  out.resize(wcsnlen(out.c_str(), out.size()));
  return out;
}

}  // namespace

std::wstring WithUrlArgument(const std::wstring& Command, const std::wstring& Url) {
  std::wstring out;
  bool placed = false;
  for (size_t i = 0; i < Command.size(); ++i) {
    if (Command[i] == L'%' && i + 1 < Command.size() &&
        (Command[i + 1] == L'1' || Command[i + 1] == L'L' || Command[i + 1] == L'l')) {
      // Any quotes come from the command itself: b.exe "%1" gives b.exe "URL". The loop scans only
      // Command, so a %1 inside the URL is not replaced again.
      out += Url;
      placed = true;
      ++i;
    } else {
      out += Command[i];
    }
  }
  if (!placed) out += L" \"" + Url + L"\"";
  return out;
}

std::optional<std::wstring> BrowserCommandLine(const std::wstring& Url) {
  const auto command = HttpOpenCommand();
  if (!command) return std::nullopt;
  // Expansion comes before the URL is inserted, or text between two percent signs of an escaped
  // URL could be taken for a variable.
  return WithUrlArgument(Expanded(*command), Url);
}

int OpenFileInBrowser(const std::string& HostPath, const std::string& Anchor) {
  const auto api = ApiPath(HostPath);
  if (!api || GetFileAttributesW(api->c_str()) == INVALID_FILE_ATTRIBUTES) return ENOENT;
  const std::string topic = FileUrl(HostPath) + (Anchor.empty() ? "" : "#" + Anchor);
  const auto url = WideFromUtf8(topic);
  if (url) {
    if (auto commandLine = BrowserCommandLine(*url)) {
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process{};
      // CreateProcessW may write into its command line, so it gets a writable, terminated copy.
      std::vector<wchar_t> line(commandLine->begin(), commandLine->end());
      line.push_back(L'\0');
      if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return 0;
      }
    }
  }
  // No browser to hand the anchor to: the file's own association, at its start.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", api->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32; the others are error codes.
  return result > 32 ? 0 : ErrnoFromWin32(DWORD(result));
}

}  // namespace tidro

// The web browser of the Windows backend: the HTML help file opened at an anchor.
#pragma once

#include <optional>
#include <string>

namespace tidro {

// The command line that opens `url` in the browser of the user's "http" association: its
// open command with the URL in place of %1 (or appended, quoted, when the command names
// no %1). nullopt when no browser is registered. A URL is passed this way because the shell,
// handed a file URL itself, turns it back into a path and drops the anchor.
std::optional<std::wstring> BrowserCommandLine(const std::wstring& Url);

// The command with every %1 (and %L, %l) replaced by `url`, or the URL appended in quotes
// when there is none.
std::wstring WithUrlArgument(const std::wstring& Command, const std::wstring& Url);

// Opens the file `hostPath` in the browser at `anchor` ("" for its start); without a
// browser, the shell opens the file itself at its start. Returns errno.
int OpenFileInBrowser(const std::string& HostPath, const std::string& Anchor);

}  // namespace tidro

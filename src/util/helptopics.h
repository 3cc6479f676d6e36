// The topics of the help file, one table for both desktop programs: the help context each
// window and message opens and the anchor that context has in the HTML help file, and the
// file URL that hands such an anchor to a browser.
#pragma once

#include <span>
#include <string>

namespace tidro {

// The start of the help file (the main window's Help).
constexpr int kHelpContents = 0;
// The wizard's pages open page index + 3 (3 to 8).
constexpr int kWizHelpContextBase = 3;
// The Recycle Bin settings: the refusals and warnings of the Recycle Bin check.
constexpr int kHelpRecycleBin = 12;
// The summaries of a clean-up run and of a test run.
constexpr int kHelpCleanupLog = 13;
constexpr int kHelpTestLog = 14;

// Every context a window or message opens besides the start, in increasing order.
std::span<const int> HelpContexts();

// The anchor of a context in the help file: "context12" for 12; "" for the start (0 or
// any context below it).
std::string HelpAnchor(int Context);

// A host path ("/home/a/tidro.HLP", "C:/Tools/tidro.html", "C:\Tools\tidro.html") as a file
// URL: '\' becomes '/', and every byte but the unreserved ones, '/' and the drive's ':' is
// percent-encoded, so that a '#', '?' or '%' in a folder name stays part of the path.
std::string FileUrl(const std::string& HostPath);

// The URL of a help context in the help file: its file URL with "#" and the anchor (the file
// URL alone for the start).
std::string HelpTopicUrl(const std::string& HelpFile, int Context);

}  // namespace tidro

/*
 * Plays the run controller's host on a terminal, with a progress line on the error stream, printed
 * dialogs and fixed answers. The progress line has no line break and is drawn over itself, so the
 * dialog methods call ClearProgress before they print. Failed files may be reported from several
 * threads; they are gathered under a mutex until PrintFailures writes them out.
 */
#include "cli/clirunhost.h"

#include <ostream>

#include "util/textutil.h"

namespace tidro {

std::string CliText(const std::string& Text) {
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays in the text and is left to
    // EscapeControls.
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') continue;
    out += Text[i];
  }
  // The names in a message are escaped where it is put together; this catches the rest.
  return EscapeControls(out);
}

TCliRunHost::TCliRunHost(TJunkList& Rows, TQueueDispatcher& Dispatcher, std::ostream& Out,
                         std::ostream& Err, bool Yes, bool TestMode, bool Progress)
    : Rows_(Rows),
      Dispatcher_(Dispatcher),
      Out_(Out),
      Err_(Err),
      Yes_(Yes),
      TestMode_(TestMode),
      Progress_(Progress) {}

int TCliRunHost::RowCount() {
  return int(Rows_.size());
}
std::string TCliRunHost::RowCaption(int Row) {
  return Rows_[Row]->Name;
}
bool TCliRunHost::RowChecked(int Row) {
  return Rows_[Row]->Enabled;
}
void TCliRunHost::SetRowChecked(int Row, bool Checked) {
  // Rows_ refers to the caller's list, so this changes the list itself. Row must be from 0 to
  // RowCount() - 1.
  Rows_[Row]->Enabled = Checked;
}
TJunkFileObj* TCliRunHost::RowType(int Row) {
  return Rows_[Row].get();
}

void TCliRunHost::SetStatusText(int Panel, const std::string& Text) {
  if (Panel == 1)
    TypeText_ = Text;
  else
    CountText_ = Text;
  // A new type is drawn at once; file counts at most five times a second.
  DrawProgress(Panel == 1);
}

void TCliRunHost::DrawProgress(bool Force) {
  if (!Progress_ || TypeText_.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (!Force && now - LastDraw_ < std::chrono::milliseconds(200)) return;
  LastDraw_ = now;
  // A count run gives "Now counting Temp... 12 folders searched"; otherwise the number of files
  // stands before the folders, as 0 until a count has arrived.
  std::string line =
      TypeText_ + " " +
      (Counting_ ? std::string() : (CountText_.empty() ? "0" : CountText_) + " files, ") +
      std::to_string(Folders_) + " folders searched";
  const size_t width = line.size();
  // A shorter line is padded to cover the tail of the last one: after 50 characters, a line of 46
  // gets 4 spaces. ProgressWidth_ then keeps the unpadded 46.
  if (width < ProgressWidth_) line += std::string(ProgressWidth_ - width, ' ');
  ProgressWidth_ = width;
  Err_ << '\r' << line << std::flush;
}

void TCliRunHost::SetFoldersSearched(int64_t Folders) {
  if (Folders == Folders_) return;
  Folders_ = Folders;
  DrawProgress(false);
}

void TCliRunHost::StartCountProgress(const std::string& TypeName) {
  Counting_ = true;
  TypeText_ = "Now counting " + EscapeName(TypeName) + "...";
  DrawProgress(true);
}

void TCliRunHost::ClearProgress() {
  // Width 0 means that no line is on the terminal, so repeated calls print nothing.
  if (!Progress_ || ProgressWidth_ == 0) return;
  Err_ << '\r' << std::string(ProgressWidth_, ' ') << '\r' << std::flush;
  ProgressWidth_ = 0;
}

// How many failed files standard error lists; the log has them all.
constexpr size_t kFailuresShown = 10;

void TCliRunHost::FileFailed(const std::string& Path, const std::string& Reason) {
  std::lock_guard<std::mutex> lock(FailuresMutex_);
  // The count goes on past the limit while the texts stop at ten, so 13 failures are printed as
  // ten lines and "3 more".
  if (++FailureCount_ <= kFailuresShown) Failures_.push_back(Path + ": " + Reason);
}

void TCliRunHost::PrintFailures(const std::string& LogFileName) {
  std::lock_guard<std::mutex> lock(FailuresMutex_);
  if (FailureCount_ == 0) return;
  Err_ << "tidro-cli: " << FailureCount_ << (FailureCount_ == 1 ? " file" : " files")
       << " could not be removed:\n";
  for (const auto& line : Failures_)
    Err_ << "tidro-cli: " << line << "\n";
  if (FailureCount_ > Failures_.size())
    Err_ << "tidro-cli: and " << FailureCount_ - Failures_.size() << " more, listed in the log "
         << EscapeName(LogFileName) << "\n";
  Err_.flush();
}

bool TCliRunHost::AskViewLog(const std::string&, const std::string& Summary, const std::string&,
                             TMsgIcon, int) {
  ClearProgress();
  Out_ << CliText(Summary) << "\n";
  return false;
}

void TCliRunHost::ProcessEventsWhile(const std::function<bool()>& Busy) {
  // ProcessUntil takes the condition to stop at, which is the opposite of Busy.
  Dispatcher_.ProcessUntil([&] { return !Busy(); });
}

bool TCliRunHost::AskYesNo(const std::string&, const std::string& Text, TMsgIcon, int) {
  ClearProgress();
  Out_ << CliText(Text) << "\n"
       << (Yes_ ? "Answer: Yes\n" : "Answer: No (--yes answers Yes)\n") << std::flush;
  return Yes_;
}

void TCliRunHost::ShowMessage(const std::string&, const std::string& Text, TMsgIcon Icon, int) {
  ClearProgress();
  // Errors go to the error stream, which keeps them out of redirected output.
  std::ostream& out = Icon == TMsgIcon::Error || Icon == TMsgIcon::Stop ? Err_ : Out_;
  out << CliText(Text) << "\n" << std::flush;
}

void TCliRunHost::ShowException(const std::string& Message) {
  ClearProgress();
  Err_ << "tidro-cli: " << CliText(Message) << "\n" << std::flush;
}

}  // namespace tidro

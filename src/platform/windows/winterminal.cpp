#include "platform/windows/winapi.h"

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <vector>

#include "platform/terminal.h"
#include "platform/windows/wintext.h"

namespace tidro {

namespace {

// Text for a console, written with WriteConsoleW: the console shows UTF-16 whatever its
// code page. Output is kept until a line ends (or the stream is flushed), so that a
// character is not split between two writes.
class TConsoleBuf : public std::streambuf {
 public:
  explicit TConsoleBuf(HANDLE Console) : Console_(Console) {}

 protected:
  int_type overflow(int_type Ch) override {
    if (traits_type::eq_int_type(Ch, traits_type::eof())) return sync() == 0 ? 0 : Ch;
    Pending_.push_back(traits_type::to_char_type(Ch));
    if (Ch == '\n' && sync() != 0) return traits_type::eof();
    return Ch;
  }
  int sync() override {
    if (Pending_.empty()) return 0;
    // Bytes that are not UTF-8 show as U+FFFD.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, Pending_.data(), int(Pending_.size()), nullptr, 0);
    std::wstring wide(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0)
      MultiByteToWideChar(CP_UTF8, 0, Pending_.data(), int(Pending_.size()), wide.data(), size);
    Pending_.clear();
    size_t done = 0;
    while (done < wide.size()) {
      DWORD written = 0;
      const DWORD chunk = DWORD(std::min<size_t>(wide.size() - done, 8192));
      if (!WriteConsoleW(Console_, wide.data() + done, chunk, &written, nullptr) || written == 0)
        return -1;
      done += written;
    }
    return 0;
  }

 private:
  HANDLE Console_;
  std::string Pending_;
};

// A stream that goes to a console gets a console buffer; a pipe or file keeps the bytes.
void UseConsoleFor(std::ostream& Stream, DWORD Which) {
  const HANDLE handle = GetStdHandle(Which);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !handle || !GetConsoleMode(handle, &mode)) return;
  Stream.flush();
  // Never freed: the standard streams are flushed after every other object is gone.
  Stream.rdbuf(new TConsoleBuf(handle));
}

}  // namespace

bool StdErrIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::optional<std::vector<std::string>> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::nullopt;
  std::optional<std::vector<std::string>> args(std::in_place);
  for (int i = 0; i < count && args; ++i) {
    auto text = Utf8FromWide(wide[i]);
    if (text)
      args->push_back(std::move(*text));
    else
      args.reset();
  }
  LocalFree(wide);
  return args;
}

void PrepareStandardStreams() {
  UseConsoleFor(std::cout, STD_OUTPUT_HANDLE);
  UseConsoleFor(std::cerr, STD_ERROR_HANDLE);
}

}  // namespace tidro

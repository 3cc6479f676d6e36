#include "platform/syserror.h"

#include <cstring>

namespace tidro {

std::string SysErrorText(int code) {
  // The results that Linux has no errno value for, in the words Windows uses.
  if (const char* own = ProgramErrorText(code)) return own;
  char buf[256];
  // GNU strerror_r returns the text (possibly not in buf).
  std::string text = strerror_r(code, buf, sizeof buf);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '.' || text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  return text;
}

}  // namespace tidro

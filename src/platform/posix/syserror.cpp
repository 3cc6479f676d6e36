#include "platform/syserror.h"

#include <cstring>

namespace tidro {

std::string SysErrorText(int Code) {
  // The results that Linux has no errno value for, in the words Windows uses.
  if (const char* own = ProgramErrorText(Code)) return own;
  char buf[256];
  // GNU strerror_r returns the text (possibly not in buf).
  std::string text = strerror_r(Code, buf, sizeof buf);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '.' || text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  return text;
}

}  // namespace tidro

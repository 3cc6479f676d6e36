// The settings file: any text parses, every lookup is safe, and a setting the program
// writes reads back as written, also from the rewritten text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/casefolding.h"
#include "program/inifile.h"

using namespace tidro;

namespace {

// Section and key names of the program's own settings.
constexpr const char* kNames[][2] = {
    {"Main", "Left"}, {"Main", "State"}, {"Wizard", "Top"}, {"Picker", "Width"}};

}  // namespace

// Names compare by the system's case tables, as in the program.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseSystemCaseFolding();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TIniText ini(text);

  int value = 0;
  for (const auto& name : kNames)
    if (const auto v = ini.ReadValue(name[0], name[1])) (void)ParseIniInteger(*v, value);
  // Names taken from the text itself.
  const size_t cut = text.find('\n');
  const std::string first = text.substr(0, cut);
  const std::string rest = cut == std::string::npos ? std::string() : text.substr(cut + 1, 64);
  if (const auto v = ini.ReadValue(first, rest)) (void)ParseIniInteger(*v, value);
  (void)ParseIniInteger(text, value);

  // Write the program's settings and read them back, also from the rewritten text.
  for (const auto& name : kNames)
    ini.WriteValue(name[0], name[1], "-1234");
  ini.WriteValue("Main", "Caption", "a \"quoted\" text");
  const TIniText reread(ini.Text());
  for (const TIniText* t : {static_cast<const TIniText*>(&ini), &reread})
    for (const auto& name : kNames)
      if (t->ReadValue(name[0], name[1]) != "-1234") std::abort();
  return 0;
}

// The list file and its recovery copy (the same encoding): a damaged file must read up to
// its first unsound record without crashing or asking for huge amounts of memory, and the
// rows it gives must be safe to describe, to check files against and to save again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "junktypes/describe.h"
#include "junktypes/listfile.h"
#include "platform/fake/fakeplatform.h"
#include "selection/restrictions.h"

using namespace tidro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  TJunkList rows = ReadJunkList(bytes, error);

  static TFakePlatform* platform = [] {
    auto* p = new TFakePlatform();
    p->AddDrive('C', TDriveType::Fixed);
    p->SetNow(TCivilTime{2024, 6, 20});
    return p;
  }();
  TFindData file;
  file.FileName = file.AlternateName = "a.tmp";
  file.LastWriteTime = 133000000000000000ULL;  // 2022
  file.FileSizeLow = 4096;
  for (const auto& row : rows) {
    TPlainTextSink sink;
    Describe(*row, sink, "Local drives (C:)", "/");
    TRestrictionChecker checker(*platform, *row);
    (void)checker.Passes(file);
  }

  // What was read is saved and read again unchanged.
  const std::string saved = WriteJunkList(rows);
  std::string again;
  TJunkList reread = ReadJunkList(saved, again);
  if (!again.empty() || reread.size() != rows.size() || WriteJunkList(reread) != saved)
    std::abort();
  return 0;
}

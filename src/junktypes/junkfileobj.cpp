/*
 * Builds, copies and compares junk file type records. The factories that take separate values
 * start from a default record, overwrite its public fields and hand ownership to the caller. They
 * store the method number unchecked, while SetMethod refuses one out of range. The comparisons at
 * the end only read records and folder sets.
 */
#include "junktypes/junkfileobj.h"

#include <stdexcept>
#include <utility>

#include "util/textutil.h"

namespace tidro {

std::unique_ptr<TJunkFileObj> TJunkFileObj::Create() {
  return std::make_unique<TJunkFileObj>();
}

std::unique_ptr<TJunkFileObj> TJunkFileObj::CreateFull(
    const std::string& Name, bool Enabled, int32_t Method, const TFolderList& Folders,
    const TStringList& DeleteSpecs, const TStringList& ProtectSpecs, bool RestrictDate,
    int32_t DateCompare, TDateTime Date1, TDateTime Date2, bool RestrictAge, int32_t AgeCompare,
    int32_t Age1, int32_t Age2, bool RestrictSize, int32_t SizeCompare, int32_t Size1,
    int32_t Size2, int32_t SizeUnits) {
  auto t = Create();
  t->Name = Name;
  t->Enabled = Enabled;
  t->Method = Method;
  t->Folders = Folders;
  t->DeleteSpecs = DeleteSpecs;
  t->ProtectSpecs = ProtectSpecs;
  t->RestrictDate = RestrictDate;
  t->DateCompare = DateCompare;
  t->Date1 = DateOf(Date1);
  t->Date2 = DateOf(Date2);
  // Only "between" and "not between" have numbers above ckAbove, so single-bound comparisons and
  // -1 keep their values as given. The test uses the stored dates, already cut to whole days, so
  // two times on one day never cause a swap.
  if (DateCompare > ckAbove && t->Date2 < t->Date1) std::swap(t->Date1, t->Date2);
  t->RestrictAge = RestrictAge;
  t->AgeCompare = AgeCompare;
  t->Age1 = Age1;
  t->Age2 = Age2;
  // For example, "between" with ages 5 and 2 is stored as 2 and 5, even when RestrictAge is false.
  if (AgeCompare > ckAbove && Age1 > Age2) std::swap(t->Age1, t->Age2);
  t->RestrictSize = RestrictSize;
  t->SizeCompare = SizeCompare;
  t->Size1 = Size1;
  t->Size2 = Size2;
  if (SizeCompare > ckAbove && Size1 > Size2) std::swap(t->Size1, t->Size2);
  t->SizeUnits = SizeUnits;
  return t;
}

std::unique_ptr<TJunkFileObj> TJunkFileObj::CreateFromTexts(
    const std::string& Name, bool Enabled, int32_t Method, const std::string& FoldersText,
    const std::string& DeleteText, const std::string& ProtectText, uint32_t FolderModeMask) {
  auto t = Create();
  t->Name = Name;
  t->Enabled = Enabled;
  t->Method = Method;
  const auto folders = SplitLines(FoldersText);
  for (size_t i = 0; i < folders.size(); ++i) {
    // Mask 5 (binary 101) with three lines makes entries 0 and 2 folder only and entry 1 folder
    // and subfolders. The i < 32 test must come first, because shifting a 32-bit value by 32 or
    // more is undefined; later entries therefore include subfolders.
    const bool folderOnly = i < 32 && (FolderModeMask >> i) & 1u;
    t->Folders.push_back({folders[i], folderOnly ? smFolderOnly : smFolderAndSubfolders});
  }
  t->DeleteSpecs = SplitLines(DeleteText);
  t->ProtectSpecs = SplitLines(ProtectText);
  return t;
}

std::unique_ptr<TJunkFileObj> TJunkFileObj::CreateCopy(const TJunkFileObj& Source) {
  return std::make_unique<TJunkFileObj>(Source);
}

void TJunkFileObj::SetMethod(int32_t Value) {
  if (Value < 0 || Value >= kMethodCount) throw std::invalid_argument("Invalid backup type");
  Method = Value;
}

namespace {

bool SameList(const TStringList& A, const TStringList& B) {
  // Indexes B by the length of A, so the caller must have found the sizes equal.
  for (size_t i = 0; i < A.size(); ++i)
    if (!SameText(A[i], B[i])) return false;
  return true;
}

}  // namespace

bool TJunkFileObj::SameFunction(const TJunkFileObj& Other) const {
  const TJunkFileObj& o = Other;
  // Values count even when their restriction is off: two types with RestrictAge false but
  // different Age1 are not the same.
  if (Method != o.Method || RestrictDate != o.RestrictDate || DateCompare != o.DateCompare ||
      Date1 != o.Date1 || Date2 != o.Date2 || RestrictAge != o.RestrictAge ||
      AgeCompare != o.AgeCompare || Age1 != o.Age1 || Age2 != o.Age2 ||
      RestrictSize != o.RestrictSize || SizeCompare != o.SizeCompare || Size1 != o.Size1 ||
      Size2 != o.Size2 || SizeUnits != o.SizeUnits)
    return false;
  // Must precede the element loops below, which index both lists with one counter.
  if (ProtectSpecs.size() != o.ProtectSpecs.size() || Folders.size() != o.Folders.size() ||
      DeleteSpecs.size() != o.DeleteSpecs.size())
    return false;
  if (!SameList(ProtectSpecs, o.ProtectSpecs) || !SameList(DeleteSpecs, o.DeleteSpecs))
    return false;
  for (size_t i = 0; i < Folders.size(); ++i)
    if (!SameText(Folders[i].Path, o.Folders[i].Path) || Folders[i].Mode != o.Folders[i].Mode)
      return false;
  return true;
}

bool IsAllDrivesSet(const TFolderList& Folders) {
  // rfind with position 0 matches only at the start of the path. Two entries never qualify, even
  // if one has the prefix.
  return Folders.empty() ||
         (Folders.size() == 1 && Folders[0].Path.rfind(kLocalDrivesPrefix, 0) == 0);
}

}  // namespace tidro

// The files a test run has listed, kept compact so that a run over millions of files stays
// small: a table of hashes in memory, the paths themselves written out to a scratch file (in
// memory when there is none). A hash only finds the candidates; a path counts as seen only
// when its bytes equal those stored.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tidro {

class TSeenFiles {
 public:
  using TMakeScratch = std::function<std::unique_ptr<IScratchFile>()>;
  // Paths wait in memory up to this many bytes before they go to the scratch file.
  static constexpr size_t kPendingBound = 64 << 10;

  // How the scratch file is made, once per run, when the paths first pass the bound; none (or
  // one that fails) keeps them in memory.
  void SetMakeScratch(TMakeScratch MakeScratch) { MakeScratch_ = std::move(MakeScratch); }

  // Names are compared exactly, as the file system does (A.tmp and a.tmp are two files); only
  // the drive letter has no case.
  bool Contains(std::string_view Path) const;
  // Adds Path unless it is there; true when it was added.
  bool Insert(std::string_view Path);
  void Erase(std::string_view Path);
  void Clear();
  size_t Size() const { return Count_; }

 private:
  static uint64_t Hash(std::string_view Path);
  // The slot holding Path, or the empty slot where it would go (Found false).
  size_t Find(std::string_view Path, uint64_t Hash, bool& Found) const;
  size_t Home(uint64_t Hash) const;
  bool StoredEquals(uint64_t Offset, std::string_view Path) const;
  void Grow();
  // Puts the path stored at Offset into the table (unless erased); its slot is not taken.
  void Place(uint64_t Offset, std::string_view Path);
  static constexpr size_t kReadPart = 1 << 20;
  void FlushPending();

  // Linear probing, at most 80 % full; 0 is an empty slot (the form is in the source).
  std::vector<uint64_t> Slots_;
  size_t Used_ = 0;  // slots not empty, erased ones included
  size_t Count_ = 0;
  std::set<uint64_t> Erased_;  // offsets of erased paths (rare: a log that failed)
  // The stored paths, each a 4-byte length and its bytes: those before Flushed_ in the
  // scratch file, the rest in Pending_.
  TMakeScratch MakeScratch_;
  std::unique_ptr<IScratchFile> Scratch_;
  bool ScratchTried_ = false;
  bool ScratchFailed_ = false;
  uint64_t Flushed_ = 0;
  std::string Pending_;
  mutable std::string Buffer_;
};

}  // namespace tidro

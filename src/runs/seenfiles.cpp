#include "runs/seenfiles.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "runs/walkstore.h"

namespace tidro {

namespace {

// A slot: the low 28 bits of the path's hash (they give its home slot, and more bits to tell
// paths apart), then the offset of the stored path plus one in 36 bits.
constexpr int kTagShift = 36;
constexpr uint64_t kOffsetMask = (uint64_t(1) << kTagShift) - 1;
constexpr uint64_t kTagMask = (uint64_t(1) << (64 - kTagShift)) - 1;
constexpr uint64_t kErased = kOffsetMask;

char UpperDrive(char C) {
  return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C;
}

bool SamePath(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  if (A.empty()) return true;
  return UpperDrive(A[0]) == UpperDrive(B[0]) && A.substr(1) == B.substr(1);
}

}  // namespace

uint64_t TSeenFiles::Hash(std::string_view Path) {
  // FNV-1a, then mixed so that both the low bits (the slot) and the top bits (the tag) vary.
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < Path.size(); ++i) {
    h ^= uint8_t(i == 0 ? UpperDrive(Path[0]) : Path[i]);
    h *= 1099511628211ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

size_t TSeenFiles::Home(uint64_t Hash) const {
  // The stored hash bits scaled to the table, whatever its size.
  return size_t(((Hash & kTagMask) * Slots_.size()) >> (64 - kTagShift));
}

bool TSeenFiles::StoredEquals(uint64_t Offset, std::string_view Path) const {
  std::string_view stored;
  if (Offset >= Flushed_) {
    const size_t at = size_t(Offset - Flushed_);
    uint32_t length = 0;
    std::memcpy(&length, Pending_.data() + at, sizeof length);
    stored = std::string_view(Pending_).substr(at + sizeof length, length);
  } else {
    uint32_t length = 0;
    if (const int error = Scratch_->ReadAt(Offset, sizeof length, Buffer_))
      throw TScratchReadError(error);
    std::memcpy(&length, Buffer_.data(), sizeof length);
    if (length != Path.size()) return false;
    if (const int error = Scratch_->ReadAt(Offset + sizeof length, length, Buffer_))
      throw TScratchReadError(error);
    stored = Buffer_;
  }
  return SamePath(stored, Path);
}

size_t TSeenFiles::Find(std::string_view Path, uint64_t Hash, bool& Found) const {
  const uint64_t tag = Hash & kTagMask;
  for (size_t i = Home(Hash);; i = i + 1 == Slots_.size() ? 0 : i + 1) {
    const uint64_t slot = Slots_[i];
    if (slot == 0) {
      Found = false;
      return i;
    }
    const uint64_t offset = slot & kOffsetMask;
    if ((slot >> kTagShift) == tag && offset != kErased && StoredEquals(offset - 1, Path)) {
      Found = true;
      return i;
    }
  }
}

bool TSeenFiles::Contains(std::string_view Path) const {
  if (Slots_.empty()) return false;
  bool found = false;
  Find(Path, Hash(Path), found);
  return found;
}

bool TSeenFiles::Insert(std::string_view Path) {
  if ((Used_ + 1) * 10 > Slots_.size() * 8) Grow();
  const uint64_t hash = Hash(Path);
  bool found = false;
  const size_t at = Find(Path, hash, found);
  if (found) return false;
  const uint64_t offset = Flushed_ + Pending_.size();
  const uint32_t length = uint32_t(Path.size());
  Pending_.append(reinterpret_cast<const char*>(&length), sizeof length);
  Pending_.append(Path);
  if (offset + 1 >= kErased) throw std::length_error("too many files listed");
  Slots_[at] = ((hash & kTagMask) << kTagShift) | (offset + 1);
  ++Used_;
  ++Count_;
  if (Pending_.size() >= kPendingBound) FlushPending();
  return true;
}

void TSeenFiles::Erase(std::string_view Path) {
  if (Slots_.empty()) return;
  bool found = false;
  const size_t at = Find(Path, Hash(Path), found);
  if (!found) return;
  Erased_.insert((Slots_[at] & kOffsetMask) - 1);
  Slots_[at] |= kErased;
  --Count_;
}

void TSeenFiles::Clear() {
  std::vector<uint64_t>().swap(Slots_);
  Used_ = Count_ = 0;
  Erased_.clear();
  Scratch_.reset();
  ScratchTried_ = ScratchFailed_ = false;
  Flushed_ = 0;
  std::string().swap(Pending_);
  std::string().swap(Buffer_);
}

void TSeenFiles::Place(uint64_t Offset, std::string_view Path) {
  if (Erased_.count(Offset)) return;
  const uint64_t hash = Hash(Path);
  size_t i = Home(hash);
  while (Slots_[i] != 0)
    i = i + 1 == Slots_.size() ? 0 : i + 1;
  Slots_[i] = ((hash & kTagMask) << kTagShift) | (Offset + 1);
  ++Used_;
}

void TSeenFiles::Grow() {
  // The old table goes first and the new one is filled from the stored paths, read in order:
  // the table never takes twice its room. Erased paths are dropped on the way.
  size_t size = Slots_.empty() ? 1024 : Slots_.size();
  // By half its size each time: at a million files a table twice as large would be most of
  // the run's memory.
  if ((Count_ + 1) * 10 > size * 4) size += size / 2;
  std::vector<uint64_t>().swap(Slots_);
  Slots_.assign(size, 0);
  Used_ = 0;
  const auto placeAll = [this](std::string_view Bytes, uint64_t Base) {
    size_t at = 0;
    while (Bytes.size() - at >= sizeof(uint32_t)) {
      uint32_t length = 0;
      std::memcpy(&length, Bytes.data() + at, sizeof length);
      if (Bytes.size() - at - sizeof length < length) break;
      Place(Base + at, Bytes.substr(at + sizeof length, length));
      at += sizeof length + length;
    }
    return at;
  };
  std::string part;
  for (uint64_t pos = 0; pos < Flushed_;) {
    const size_t want = size_t(std::min<uint64_t>(kReadPart, Flushed_ - pos));
    if (const int error = Scratch_->ReadAt(pos, want, Buffer_)) throw TScratchReadError(error);
    part.append(Buffer_);
    const uint64_t base = pos - (part.size() - Buffer_.size());
    pos += want;
    const size_t used = placeAll(part, base);
    part.erase(0, used);
  }
  placeAll(Pending_, Flushed_);
  std::string().swap(Buffer_);
}

void TSeenFiles::FlushPending() {
  if (ScratchFailed_) return;
  if (!ScratchTried_) {
    ScratchTried_ = true;
    if (MakeScratch_) Scratch_ = MakeScratch_();
  }
  if (!Scratch_ || Scratch_->Append(Pending_) != 0) {
    // Kept in memory from here on: nothing is lost.
    ScratchFailed_ = true;
    return;
  }
  Flushed_ += Pending_.size();
  Pending_.clear();
}

}  // namespace tidro

#include "runs/walkstore.h"

namespace tidro {

namespace {

// Parts of a stream are at most this long (unless one record is longer), so that reading one
// back takes little memory.
constexpr size_t kChunkSize = 256 * 1024;

}  // namespace

TWalkStore::TWalkStore(TMakeScratch MakeScratch, size_t MemoryBound)
    : MakeScratch_(std::move(MakeScratch)), MemoryBound_(MemoryBound) {}

size_t TWalkStore::Add() {
  Streams_.emplace_back();
  return Streams_.size() - 1;
}

void TWalkStore::Append(size_t Stream, std::string_view Records) {
  auto& chunks = Streams_[Stream];
  if (chunks.empty() || chunks.back().Spilled ||
      (!chunks.back().Bytes.empty() && chunks.back().Bytes.size() + Records.size() > kChunkSize))
    chunks.emplace_back();
  chunks.back().Bytes.append(Records);
  chunks.back().Size = chunks.back().Bytes.size();
  InMemory_ += Records.size();
  if (InMemory_ > MemoryBound_) Spill();
}

void TWalkStore::Spill() {
  if (ScratchFailed_) return;
  if (!ScratchTried_) {
    ScratchTried_ = true;
    if (MakeScratch_) Scratch_ = MakeScratch_();
  }
  if (!Scratch_) {
    ScratchFailed_ = true;
    return;
  }
  for (auto& chunks : Streams_) {
    for (auto& chunk : chunks) {
      if (chunk.Spilled || chunk.Bytes.empty()) continue;
      if (Scratch_->Append(chunk.Bytes) != 0) {
        // The disk is full (say): this part and every later one stay in memory.
        ScratchFailed_ = true;
        return;
      }
      chunk.Spilled = true;
      chunk.Offset = ScratchSize_;
      ScratchSize_ += chunk.Size;
      InMemory_ -= chunk.Size;
      std::string().swap(chunk.Bytes);
    }
  }
}

bool TWalkStore::Read(size_t Stream, const std::function<bool(std::string_view)>& Part) const {
  for (const auto& chunk : Streams_[Stream]) {
    if (!chunk.Spilled) {
      if (!Part(chunk.Bytes)) return false;
      continue;
    }
    if (const int error = Scratch_->ReadAt(chunk.Offset, chunk.Size, Buffer_))
      throw TScratchReadError(error);
    if (!Part(Buffer_)) return false;
  }
  return true;
}

}  // namespace tidro

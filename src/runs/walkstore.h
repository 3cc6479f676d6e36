// What a walk found for later, as one stream of records per folder entry: in memory while
// the streams are small, beyond a bound in a scratch file of the user.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tidro {

// A part of a stream that the scratch file does not give back; Code is the errno.
class TScratchReadError : public std::runtime_error {
 public:
  explicit TScratchReadError(int Code)
      : std::runtime_error("scratch file read error " + std::to_string(Code)), Code(Code) {}
  int Code;
};

class TWalkStore {
 public:
  // Makes the scratch file, once, when the streams in memory first pass `MemoryBound`
  // bytes; nullptr (or no MakeScratch) keeps them in memory. A scratch file that fails to
  // take a part leaves that part, and every later one, in memory: nothing is lost.
  using TMakeScratch = std::function<std::unique_ptr<IScratchFile>()>;
  TWalkStore(TMakeScratch MakeScratch, size_t MemoryBound);

  // A new empty stream; returns its index.
  size_t Add();
  // Appends whole records to a stream.
  void Append(size_t Stream, std::string_view Records);
  // Gives the stream's bytes in order, in parts that end between records, until Part
  // returns false (then false). Throws TScratchReadError when a part cannot be read back.
  bool Read(size_t Stream, const std::function<bool(std::string_view)>& Part) const;

  // Bytes of the streams held in memory.
  size_t InMemory() const { return InMemory_; }

 private:
  struct TChunk {
    std::string Bytes;  // in memory unless Spilled
    bool Spilled = false;
    uint64_t Offset = 0;
    size_t Size = 0;
  };
  void Spill();

  TMakeScratch MakeScratch_;
  size_t MemoryBound_;
  std::vector<std::vector<TChunk>> Streams_;
  size_t InMemory_ = 0;
  std::unique_ptr<IScratchFile> Scratch_;
  uint64_t ScratchSize_ = 0;
  bool ScratchTried_ = false;
  bool ScratchFailed_ = false;
  mutable std::string Buffer_;
};

}  // namespace tidro

// The files a clean-up has handed to its removals, by device and file number, kept flat so
// that a clean-up of millions of files stays small: per device an open table of file numbers,
// eight bytes a slot, instead of a tree node per file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tidro {

class TTouchedFiles {
 public:
  // Adds the file unless it is there; true when it was added.
  bool Insert(uint64_t Device, uint64_t Inode);
  bool Contains(uint64_t Device, uint64_t Inode) const;
  size_t Size() const { return Count_; }

 private:
  struct TDevice {
    uint64_t Device = 0;
    // Linear probing, at most three quarters full; 0 is an empty slot, so file number 0
    // has a flag of its own.
    std::vector<uint64_t> Slots;
    size_t Used = 0;
    bool HasZero = false;
  };
  static size_t Home(uint64_t Inode, size_t Slots);
  static bool Place(TDevice& Dev, uint64_t Inode);
  const TDevice* Find(uint64_t Device) const;

  // Few devices take part in one run: a short list, searched from the start.
  std::vector<TDevice> Devices_;
  size_t Count_ = 0;
};

}  // namespace tidro

/*
 * Copies bytes between callers and a string at a moving position shared by reads and writes.
 */
#include "util/memstream.h"

#include <cstring>
#include <stdexcept>

namespace tidro {

void TMemoryStream::Read(void* Buffer, size_t N) {
  if (N > Remaining()) {
    // A failed read copies nothing but leaves the position at the end, so no bytes remain.
    Pos_ = Data_.size();
    throw std::runtime_error("Stream read error");
  }
  if (N) std::memcpy(Buffer, Data_.data() + Pos_, N);
  Pos_ += N;
}

std::string TMemoryStream::ReadString(size_t N) {
  if (N > Remaining()) {
    Pos_ = Data_.size();
    throw std::runtime_error("Stream read error");
  }
  std::string out = Data_.substr(Pos_, N);
  Pos_ += N;
  return out;
}

void TMemoryStream::Write(const void* Buffer, size_t N) {
  // Overwrites before it grows: 4 bytes at position 3 of 5 give 7.
  if (Pos_ + N > Data_.size()) Data_.resize(Pos_ + N);
  if (N) std::memcpy(Data_.data() + Pos_, Buffer, N);
  Pos_ += N;
}

}  // namespace tidro

/*
 * Copies bytes between callers and one string buffer at a shared position; a short read moves the
 * position to the end and throws, delivering nothing.
 */
#include "util/memstream.h"

#include <cstring>
#include <stdexcept>

namespace tidro {

void TMemoryStream::Read(void* buffer, size_t n) {
  if (n > Remaining()) {
    Pos_ = Data_.size();
    throw std::runtime_error("Stream read error");
  }
  if (n) std::memcpy(buffer, Data_.data() + Pos_, n);
  Pos_ += n;
}

std::string TMemoryStream::ReadString(size_t n) {
  if (n > Remaining()) {
    Pos_ = Data_.size();
    throw std::runtime_error("Stream read error");
  }
  std::string out = Data_.substr(Pos_, n);
  Pos_ += n;
  return out;
}

void TMemoryStream::Write(const void* buffer, size_t n) {
  // Existing bytes are overwritten first: 2 bytes at position 3 of a 4-byte stream grow it to 5.
  if (Pos_ + n > Data_.size()) Data_.resize(Pos_ + n);
  if (n) std::memcpy(Data_.data() + Pos_, buffer, n);
  Pos_ += n;
}

}  // namespace tidro

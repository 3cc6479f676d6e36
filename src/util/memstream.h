// A byte stream in memory with a position: what the list file's records are written to
// and read from. Reading past the end throws "Stream read error".
#pragma once

#include <cstddef>
#include <string>

namespace tidro {

class TMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : Data_(std::move(bytes)) {}

  size_t Position() const { return Pos_; }
  void Seek(size_t pos) { Pos_ = pos <= Data_.size() ? pos : Data_.size(); }
  size_t Size() const { return Data_.size(); }
  size_t Remaining() const { return Data_.size() - Pos_; }
  const std::string& Bytes() const { return Data_; }

  // Reads exactly n bytes; throws std::runtime_error("Stream read error") when fewer remain.
  void Read(void* buffer, size_t n);
  std::string ReadString(size_t n);
  // Writes at the position, growing the stream as needed.
  void Write(const void* buffer, size_t n);
  void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }

 private:
  std::string Data_;
  size_t Pos_ = 0;
};

}  // namespace tidro

// A byte stream in memory with a position: what the list file's records are written to
// and read from. Reading past the end throws "Stream read error".
#pragma once

#include <cstddef>
#include <string>

namespace tidro {

class TMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string Bytes) : Data_(std::move(Bytes)) {}

  size_t Position() const { return Pos_; }
  void Seek(size_t Pos) { Pos_ = Pos <= Data_.size() ? Pos : Data_.size(); }
  size_t Size() const { return Data_.size(); }
  size_t Remaining() const { return Data_.size() - Pos_; }
  const std::string& Bytes() const { return Data_; }

  // Reads exactly n bytes; throws std::runtime_error("Stream read error") when fewer remain.
  void Read(void* Buffer, size_t N);
  std::string ReadString(size_t N);
  // Writes at the position, growing the stream as needed.
  void Write(const void* Buffer, size_t N);
  void Write(const std::string& Bytes) { Write(Bytes.data(), Bytes.size()); }

 private:
  std::string Data_;
  size_t Pos_ = 0;
};

}  // namespace tidro

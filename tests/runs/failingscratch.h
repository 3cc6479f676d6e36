// A real scratch file that takes only its first `Room` bytes (a disk that fills up), or does
// not give back what it took.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tidro::test {

class TFailingScratch : public IScratchFile {
 public:
  TFailingScratch(std::unique_ptr<IScratchFile> Inner, size_t Room, bool FailReads)
      : Inner_(std::move(Inner)), Room_(Room), FailReads_(FailReads) {}
  int Append(std::string_view Bytes) override {
    if (Written_ + Bytes.size() > Room_) return ENOSPC;
    Written_ += Bytes.size();
    return Inner_->Append(Bytes);
  }
  int ReadAt(uint64_t Offset, size_t Size, std::string& Out) override {
    return FailReads_ ? EIO : Inner_->ReadAt(Offset, Size, Out);
  }

 private:
  std::unique_ptr<IScratchFile> Inner_;
  size_t Room_, Written_ = 0;
  bool FailReads_;
};

}  // namespace tidro::test

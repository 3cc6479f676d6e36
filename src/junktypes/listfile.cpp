#include "junktypes/listfile.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/platform.h"
#include "util/memstream.h"
#include "util/textutil.h"

namespace tidro {

namespace {

[[noreturn]] void ThrowReadError() {
  throw std::runtime_error("Stream read error");
}
[[noreturn]] void ThrowInvalidValue() {
  throw std::runtime_error("Invalid property value");
}

void WriteByte(TMemoryStream& stream, unsigned char b) {
  stream.Write(&b, 1);
}

// Little-endian, whatever the host's byte order.
void WriteLE(TMemoryStream& stream, uint64_t value, size_t bytes) {
  unsigned char buf[8];
  for (size_t i = 0; i < bytes; ++i)
    buf[i] = static_cast<unsigned char>(value >> (8 * i));
  stream.Write(buf, bytes);
}

uint64_t ReadLE(TMemoryStream& stream, size_t bytes) {
  unsigned char buf[8];
  stream.Read(buf, bytes);
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i)
    value |= uint64_t(buf[i]) << (8 * i);
  return value;
}

unsigned char ReadByte(TMemoryStream& stream) {
  unsigned char b = 0;
  stream.Read(&b, 1);
  return b;
}

// The integer that follows an integer tag, sign-extended.
int32_t ReadIntegerPayload(TMemoryStream& stream, unsigned char tag) {
  switch (tag) {
    case vaInt8:
      return static_cast<int8_t>(ReadLE(stream, 1));
    case vaInt16:
      return static_cast<int16_t>(ReadLE(stream, 2));
    case vaInt32:
      return static_cast<int32_t>(ReadLE(stream, 4));
    default:
      ThrowInvalidValue();
  }
}

// A 4-byte length is checked against the bytes left before anything is allocated, so a
// damaged length cannot ask for gigabytes.
size_t ReadLength32(TMemoryStream& stream, size_t unitSize) {
  const uint64_t n = ReadLE(stream, 4);
  if (n * unitSize > stream.Remaining()) {
    stream.Seek(stream.Size());
    ThrowReadError();
  }
  return static_cast<size_t>(n);
}

// Short and long forms hold 8-bit text: UTF-8 when it decodes, else Windows-1252.
std::string AnsiToUtf8(std::string bytes) {
  if (IsValidUtf8(bytes)) return bytes;
  return Cp1252ToUtf8(bytes);
}

// A date a damaged file holds that is no date of the years 1 to 9999 (not a number,
// infinite, or far out) becomes 0, as other values out of range do.
TDateTime DateInRange(TDateTime value) {
  return std::isfinite(value) && value >= kMinDateTime && value < kMaxDateTime + 1 ? value : 0.0;
}

// A damaged file can hold values outside an enumeration; they become 0 so that nothing
// later looks up a word or a factor with them (a method of 0 is the recoverable one).
int32_t InRange(int32_t value, int count) {
  return value >= 0 && value < count ? value : 0;
}

// The wizard writes -1 for a choice left empty (the compare kind, age or unit of a
// restriction that is not used); it reads back as it was written, so that a type stays
// identical in function to itself after a restart and is written again with the same bytes.
// Everything that uses these values accepts -1 as "none".
int32_t ChoiceInRange(int32_t value, int count) {
  return value == -1 ? value : InRange(value, count);
}

}  // namespace

void WriteListInteger(TMemoryStream& stream, int32_t value) {
  if (value >= -128 && value <= 127) {
    WriteByte(stream, vaInt8);
    WriteLE(stream, static_cast<uint32_t>(value), 1);
  } else if (value >= -32768 && value <= 32767) {
    WriteByte(stream, vaInt16);
    WriteLE(stream, static_cast<uint32_t>(value), 2);
  } else {
    WriteByte(stream, vaInt32);
    WriteLE(stream, static_cast<uint32_t>(value), 4);
  }
}

void WriteListBoolean(TMemoryStream& stream, bool value) {
  WriteByte(stream, value ? vaTrue : vaFalse);
}

void WriteListString(TMemoryStream& stream, const std::string& value) {
  // Pure ASCII keeps the 8-bit forms every reader understands; anything else is UTF-8.
  if (!IsAscii(value)) {
    WriteByte(stream, vaUTF8String);
    WriteLE(stream, value.size(), 4);
  } else if (value.size() <= 255) {
    WriteByte(stream, vaString);
    WriteLE(stream, value.size(), 1);
  } else {
    WriteByte(stream, vaLString);
    WriteLE(stream, value.size(), 4);
  }
  stream.Write(value);
}

void WriteListDate(TMemoryStream& stream, TDateTime value) {
  WriteByte(stream, vaDate);
  uint64_t bits = 0;
  static_assert(sizeof(bits) == sizeof(value));
  std::memcpy(&bits, &value, sizeof(bits));
  WriteLE(stream, bits, 8);
}

int32_t ReadListInteger(TMemoryStream& stream) {
  return ReadIntegerPayload(stream, ReadByte(stream));
}

bool ReadListBoolean(TMemoryStream& stream) {
  return ReadByte(stream) == vaTrue;
}

std::string ReadListString(TMemoryStream& stream) {
  switch (ReadByte(stream)) {
    case vaString:
      return AnsiToUtf8(stream.ReadString(ReadByte(stream)));
    case vaLString:
      return AnsiToUtf8(stream.ReadString(ReadLength32(stream, 1)));
    case vaUTF8String:
      return stream.ReadString(ReadLength32(stream, 1));
    case vaWString:
      return Utf16LeToUtf8(stream.ReadString(2 * ReadLength32(stream, 2)));
    default:
      ThrowInvalidValue();
  }
}

TDateTime ReadListDate(TMemoryStream& stream) {
  const unsigned char tag = ReadByte(stream);
  if (tag == vaDate) {
    const uint64_t bits = ReadLE(stream, 8);
    TDateTime value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  }
  // Another writer may have stored a whole number of days.
  if (tag == vaInt64) return static_cast<TDateTime>(static_cast<int64_t>(ReadLE(stream, 8)));
  return static_cast<TDateTime>(ReadIntegerPayload(stream, tag));
}

void TJunkFileObj::SaveToStream(TMemoryStream& Stream) const {
  WriteListString(Stream, Name);
  WriteListBoolean(Stream, Enabled);
  WriteListInteger(Stream, Method);
  WriteListInteger(Stream, static_cast<int32_t>(Folders.size()));
  for (const FolderEntry& f : Folders) {
    WriteListString(Stream, f.Path);
    WriteListInteger(Stream, f.Mode);
  }
  WriteListInteger(Stream, static_cast<int32_t>(DeleteSpecs.size()));
  for (const std::string& s : DeleteSpecs)
    WriteListString(Stream, s);
  WriteListInteger(Stream, static_cast<int32_t>(ProtectSpecs.size()));
  for (const std::string& s : ProtectSpecs)
    WriteListString(Stream, s);
  WriteListBoolean(Stream, RestrictDate);
  WriteListInteger(Stream, DateCompare);
  WriteListDate(Stream, Date1);
  WriteListDate(Stream, Date2);
  WriteListBoolean(Stream, RestrictAge);
  WriteListInteger(Stream, AgeCompare);
  WriteListInteger(Stream, Age1);
  WriteListInteger(Stream, Age2);
  WriteListBoolean(Stream, RestrictSize);
  WriteListInteger(Stream, SizeCompare);
  WriteListInteger(Stream, Size1);
  WriteListInteger(Stream, Size2);
  WriteListInteger(Stream, SizeUnits);
}

// The loops need no guard against a huge count: every entry consumes at least one byte or
// throws, so a damaged count ends at the end of the stream.
void TJunkFileObj::LoadFromStream(TMemoryStream& Stream) {
  Name = ReadListString(Stream);
  Enabled = ReadListBoolean(Stream);
  Method = InRange(ReadListInteger(Stream), kMethodCount);
  for (int32_t n = ReadListInteger(Stream); n > 0; --n) {
    FolderEntry entry;
    entry.Path = ReadListString(Stream);
    entry.Mode = InRange(ReadListInteger(Stream), kSubfolderModeCount);
    Folders.push_back(std::move(entry));
  }
  for (int32_t n = ReadListInteger(Stream); n > 0; --n)
    DeleteSpecs.push_back(ReadListString(Stream));
  for (int32_t n = ReadListInteger(Stream); n > 0; --n)
    ProtectSpecs.push_back(ReadListString(Stream));
  RestrictDate = ReadListBoolean(Stream);
  DateCompare = ChoiceInRange(ReadListInteger(Stream), kCompareKindCount);
  Date1 = DateInRange(ReadListDate(Stream));
  Date2 = DateInRange(ReadListDate(Stream));
  RestrictAge = ReadListBoolean(Stream);
  AgeCompare = ChoiceInRange(ReadListInteger(Stream), kCompareKindCount);
  Age1 = ChoiceInRange(ReadListInteger(Stream), kAgeStepCount);
  Age2 = ChoiceInRange(ReadListInteger(Stream), kAgeStepCount);
  RestrictSize = ReadListBoolean(Stream);
  SizeCompare = ChoiceInRange(ReadListInteger(Stream), kCompareKindCount);
  Size1 = ReadListInteger(Stream);
  Size2 = ReadListInteger(Stream);
  SizeUnits = ChoiceInRange(ReadListInteger(Stream), kSizeUnitCount);
}

TJunkList ReadJunkList(const std::string& bytes, std::string& error) {
  error.clear();
  TJunkList rows;
  TMemoryStream stream(bytes);
  while (stream.Position() < stream.Size()) {
    auto row = TJunkFileObj::Create();
    try {
      row->LoadFromStream(stream);
    } catch (const std::runtime_error& e) {
      error = e.what();
      break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string WriteJunkList(const TJunkList& rows) {
  TMemoryStream stream;
  for (const auto& row : rows)
    row->SaveToStream(stream);
  return stream.Bytes();
}

void SaveList(IPlatform& platform, const std::string& hostPath, const TJunkList& rows) {
  platform.WriteHostFileAtomic(hostPath, WriteJunkList(rows));
}

TJunkList LoadList(IPlatform& platform, const std::string& hostPath, std::string& error) {
  error.clear();
  if (!platform.HostFileExists(hostPath)) return {};
  return ReadJunkList(platform.ReadHostFile(hostPath), error);
}

}  // namespace tidro

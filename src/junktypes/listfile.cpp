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

void WriteByte(TMemoryStream& Stream, unsigned char B) {
  Stream.Write(&B, 1);
}

// Little-endian, whatever the host's byte order.
void WriteLE(TMemoryStream& Stream, uint64_t Value, size_t Bytes) {
  unsigned char buf[8];
  for (size_t i = 0; i < Bytes; ++i)
    buf[i] = static_cast<unsigned char>(Value >> (8 * i));
  Stream.Write(buf, Bytes);
}

uint64_t ReadLE(TMemoryStream& Stream, size_t Bytes) {
  unsigned char buf[8];
  Stream.Read(buf, Bytes);
  uint64_t value = 0;
  for (size_t i = 0; i < Bytes; ++i)
    value |= uint64_t(buf[i]) << (8 * i);
  return value;
}

unsigned char ReadByte(TMemoryStream& Stream) {
  unsigned char b = 0;
  Stream.Read(&b, 1);
  return b;
}

// The integer that follows an integer tag, sign-extended.
int32_t ReadIntegerPayload(TMemoryStream& Stream, unsigned char Tag) {
  switch (Tag) {
    case vaInt8:
      return static_cast<int8_t>(ReadLE(Stream, 1));
    case vaInt16:
      return static_cast<int16_t>(ReadLE(Stream, 2));
    case vaInt32:
      return static_cast<int32_t>(ReadLE(Stream, 4));
    default:
      ThrowInvalidValue();
  }
}

// A 4-byte length is checked against the bytes left before anything is allocated, so a
// damaged length cannot ask for gigabytes.
size_t ReadLength32(TMemoryStream& Stream, size_t UnitSize) {
  const uint64_t n = ReadLE(Stream, 4);
  if (n * UnitSize > Stream.Remaining()) {
    Stream.Seek(Stream.Size());
    ThrowReadError();
  }
  return static_cast<size_t>(n);
}

// Short and long forms hold 8-bit text: UTF-8 when it decodes, else Windows-1252.
std::string AnsiToUtf8(std::string Bytes) {
  if (IsValidUtf8(Bytes)) return Bytes;
  return Cp1252ToUtf8(Bytes);
}

// A date a damaged file holds that is no date of the years 1 to 9999 (not a number,
// infinite, or far out) becomes 0, as other values out of range do.
TDateTime DateInRange(TDateTime Value) {
  return std::isfinite(Value) && Value >= kMinDateTime && Value < kMaxDateTime + 1 ? Value : 0.0;
}

// A damaged file can hold values outside an enumeration; they become 0 so that nothing
// later looks up a word or a factor with them (a method of 0 is the recoverable one).
int32_t InRange(int32_t Value, int Count) {
  return Value >= 0 && Value < Count ? Value : 0;
}

// The wizard writes -1 for a choice left empty (the compare kind, age or unit of a
// restriction that is not used); it reads back as it was written, so that a type stays
// identical in function to itself after a restart and is written again with the same bytes.
// Everything that uses these values accepts -1 as "none".
int32_t ChoiceInRange(int32_t Value, int Count) {
  return Value == -1 ? Value : InRange(Value, Count);
}

}  // namespace

void WriteListInteger(TMemoryStream& Stream, int32_t Value) {
  if (Value >= -128 && Value <= 127) {
    WriteByte(Stream, vaInt8);
    WriteLE(Stream, static_cast<uint32_t>(Value), 1);
  } else if (Value >= -32768 && Value <= 32767) {
    WriteByte(Stream, vaInt16);
    WriteLE(Stream, static_cast<uint32_t>(Value), 2);
  } else {
    WriteByte(Stream, vaInt32);
    WriteLE(Stream, static_cast<uint32_t>(Value), 4);
  }
}

void WriteListBoolean(TMemoryStream& Stream, bool Value) {
  WriteByte(Stream, Value ? vaTrue : vaFalse);
}

void WriteListString(TMemoryStream& Stream, const std::string& Value) {
  // Pure ASCII keeps the 8-bit forms every reader understands; anything else is UTF-8.
  if (!IsAscii(Value)) {
    WriteByte(Stream, vaUTF8String);
    WriteLE(Stream, Value.size(), 4);
  } else if (Value.size() <= 255) {
    WriteByte(Stream, vaString);
    WriteLE(Stream, Value.size(), 1);
  } else {
    WriteByte(Stream, vaLString);
    WriteLE(Stream, Value.size(), 4);
  }
  Stream.Write(Value);
}

void WriteListDate(TMemoryStream& Stream, TDateTime Value) {
  WriteByte(Stream, vaDate);
  uint64_t bits = 0;
  static_assert(sizeof(bits) == sizeof(Value));
  std::memcpy(&bits, &Value, sizeof(bits));
  WriteLE(Stream, bits, 8);
}

int32_t ReadListInteger(TMemoryStream& Stream) {
  return ReadIntegerPayload(Stream, ReadByte(Stream));
}

bool ReadListBoolean(TMemoryStream& Stream) {
  return ReadByte(Stream) == vaTrue;
}

std::string ReadListString(TMemoryStream& Stream) {
  switch (ReadByte(Stream)) {
    case vaString:
      return AnsiToUtf8(Stream.ReadString(ReadByte(Stream)));
    case vaLString:
      return AnsiToUtf8(Stream.ReadString(ReadLength32(Stream, 1)));
    case vaUTF8String:
      return Stream.ReadString(ReadLength32(Stream, 1));
    case vaWString:
      return Utf16LeToUtf8(Stream.ReadString(2 * ReadLength32(Stream, 2)));
    default:
      ThrowInvalidValue();
  }
}

TDateTime ReadListDate(TMemoryStream& Stream) {
  const unsigned char tag = ReadByte(Stream);
  if (tag == vaDate) {
    const uint64_t bits = ReadLE(Stream, 8);
    TDateTime value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  }
  // Another writer may have stored a whole number of days.
  if (tag == vaInt64) return static_cast<TDateTime>(static_cast<int64_t>(ReadLE(Stream, 8)));
  return static_cast<TDateTime>(ReadIntegerPayload(Stream, tag));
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

TJunkList ReadJunkList(const std::string& Bytes, std::string& Error) {
  Error.clear();
  TJunkList rows;
  TMemoryStream stream(Bytes);
  while (stream.Position() < stream.Size()) {
    auto row = TJunkFileObj::Create();
    try {
      row->LoadFromStream(stream);
    } catch (const std::runtime_error& e) {
      Error = e.what();
      break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string WriteJunkList(const TJunkList& Rows) {
  TMemoryStream stream;
  for (const auto& row : Rows)
    row->SaveToStream(stream);
  return stream.Bytes();
}

void SaveList(IPlatform& Platform, const std::string& HostPath, const TJunkList& Rows) {
  Platform.WriteHostFileAtomic(HostPath, WriteJunkList(Rows));
}

TJunkList LoadList(IPlatform& Platform, const std::string& HostPath, std::string& Error) {
  Error.clear();
  if (!Platform.HostFileExists(HostPath)) return {};
  return ReadJunkList(Platform.ReadHostFile(HostPath), Error);
}

}  // namespace tidro

// The list file of junk file types: records back to back in the tagged value encoding of
// binary component streams (no header, no count, no terminator). The record's own
// SaveToStream and LoadFromStream are defined in listfile.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "junktypes/junkfileobj.h"

namespace tidro {

class IPlatform;
class TMemoryStream;

using TJunkList = std::vector<std::unique_ptr<TJunkFileObj>>;

// Value tags of the encoding.
enum TValueTag : unsigned char {
  vaInt8 = 0x02,
  vaInt16 = 0x03,
  vaInt32 = 0x04,
  vaString = 0x06,
  vaFalse = 0x08,
  vaTrue = 0x09,
  vaLString = 0x0C,
  vaDate = 0x11,
  vaWString = 0x12,
  vaInt64 = 0x13,
  vaUTF8String = 0x14,
};

// Single values. Readers throw std::runtime_error("Stream read error") when the stream
// ends early and std::runtime_error("Invalid property value") for a tag that does not
// belong where the value is expected.
void WriteListInteger(TMemoryStream& Stream, int32_t Value);
void WriteListBoolean(TMemoryStream& Stream, bool Value);
void WriteListString(TMemoryStream& Stream, const std::string& Value);
void WriteListDate(TMemoryStream& Stream, TDateTime Value);
int32_t ReadListInteger(TMemoryStream& Stream);
bool ReadListBoolean(TMemoryStream& Stream);
std::string ReadListString(TMemoryStream& Stream);
TDateTime ReadListDate(TMemoryStream& Stream);

// Reads every record of a whole file. Reading stops at the first damaged record: the rows
// read completely before it are returned and `Error` receives the error text ("" when the
// whole file was read).
TJunkList ReadJunkList(const std::string& Bytes, std::string& Error);
// The bytes of a whole file holding the rows in order (empty for no rows).
std::string WriteJunkList(const TJunkList& Rows);

// Writes a whole list file; the old file is replaced only once the new one is complete.
// Throws std::runtime_error("Stream write error") when the write fails.
void SaveList(IPlatform& Platform, const std::string& HostPath, const TJunkList& Rows);
// Reads a whole list file as ReadJunkList does. A missing file gives no rows and no error;
// a file that exists but cannot be read throws std::runtime_error with the system's text.
TJunkList LoadList(IPlatform& Platform, const std::string& HostPath, std::string& Error);

}  // namespace tidro

// Reading one named section of an ELF file (the version block the build embeds).
#pragma once

#include <string>

namespace tidro {

// The bytes of the first section called `SectionName` in a little-endian ELF file of 32 or
// 64 bits; "" when the file cannot be read, is no such ELF file, is damaged, or has no such
// section with content.
std::string ReadElfSection(const std::string& HostPath, const std::string& SectionName);

}  // namespace tidro

// The JSON documents of tidro-cli --json. JSON strings are UTF-8: names are given in their
// escaped form (as the logs show them), and a host path whose bytes are not that form also as
// hexadecimal bytes, so that a script can reach the file exactly.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "junktypes/listfile.h"

namespace tidro {

class IPlatform;

using TJson = nlohmann::ordered_json;

// "path" (drive form, escaped as in the logs), "host_path" (escaped the same way) and, when
// the host path's bytes differ from its escaped form, "host_path_hex".
void AddPathFields(TJson& Object, IPlatform& Platform, const std::string& DrivePath,
                   const std::string& Prefix = "");
// The bytes as lower-case hexadecimal digits, two per byte.
std::string HexBytes(const std::string& Bytes);
// The method of a type as a word: "recycle_bin", "holding_folder" or "delete".
std::string MethodKey(int32_t Method);
// One row of the list as list --json shows it.
TJson JunkRowJson(const TJunkFileObj& Type, size_t Index);
// Writes the document, indented, with a final line break.
void PrintJson(std::ostream& Out, const TJson& Document);

}  // namespace tidro

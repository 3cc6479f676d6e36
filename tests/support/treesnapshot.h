// Helpers for trees that are hard on a program: a record of everything in a folder (never
// through a link), folders deeper than any path the kernel takes at once, and their removal.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tidro::test {

// Every entry below a folder by its relative path ("a/b"): kind, mode, size, content (files)
// or link text (links). Links are recorded, never followed.
using TTreeSnapshot = std::map<std::string, std::string>;
TTreeSnapshot SnapshotTree(const std::string& folder);

// The entries that differ between two snapshots, as readable lines ("- a/b", "+ a/c",
// "~ a/d"); entries whose path starts with one of `ignore` are left out.
std::vector<std::string> TreeChanges(const TTreeSnapshot& before, const TTreeSnapshot& after,
                                     const std::vector<std::string>& ignore = {});

// Creates `levels` nested folders named `name` below `folder` (made relative to open
// folders, so the host path may be far longer than PATH_MAX) and a file `fileName` with
// `content` in the deepest one. Returns the relative path of the file.
std::string MakeDeepFile(const std::string& folder, const std::string& name, int levels,
                         const std::string& fileName, const std::string& content);
// Whether the entry at a relative path (of any length) below `folder` exists; never follows
// a link.
bool DeepExists(const std::string& folder, const std::string& relative);

// Removes a folder and everything in it, however deep, giving folders back their
// permissions first. Links are removed, never followed.
void RemoveTree(const std::string& folder);

}  // namespace tidro::test

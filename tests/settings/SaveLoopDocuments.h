#pragma once
// The documents of the kill trials: a placement file and a grid layout file, large enough
// that a save takes a while, in numbered versions. A child process saves version after version
// the way the window saves (read the file, change it, write it back); the test knows the exact
// bytes the file holds after any version.
#include <optional>
#include <string>

namespace settingstest {

enum class TSavedKind { Ini, Layout };
const char* KindName(TSavedKind kind);
std::optional<TSavedKind> KindNamed(const std::string& name);

// Makes the file afresh holding version 0.
void SaveFirstVersion(TSavedKind kind, const std::string& path);
// Saves version over the file as the window would.
void SaveVersion(TSavedKind kind, const std::string& path, long version);
// The bytes of the file after version was saved over version 0, worked out in scratchFolder.
std::string BytesOfVersion(TSavedKind kind, long version, const std::string& scratchFolder);

}  // namespace settingstest

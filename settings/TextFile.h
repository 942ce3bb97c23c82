#pragma once
// Whole-file reads and replacing writes for the settings files.
#include <optional>
#include <string>

namespace settings {

// The file's bytes, or nothing when the file does not exist. Throws ESettingsError when it
// exists but cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes to a temporary file beside `path` and renames it over `path`, so that a failed write
// leaves the previous file as it was. Throws ESettingsError on failure.
void WriteFileReplacing(const std::string& path, const std::string& bytes);

// Keeps the damaged content of a settings file (bytes, as read from path) in path + ".bak",
// replacing an earlier one, so that a save can write a fresh file without losing it. The file
// at path stays as it is until the fresh one replaces it. Throws ESettingsError on failure.
void KeepDamagedFileAside(const std::string& path, const std::string& bytes);

}  // namespace settings

#pragma once
// Properties that the fuzz targets check. A property that fails is reported as a crash, with
// what was expected and what was found, so that libFuzzer keeps the input that broke it.
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] void Fail(const char* property, const std::string& detail);

// Bytes in a readable form for messages: C escapes for what is not printable ASCII, cut after
// 300 characters.
std::string Shown(std::string_view bytes);

inline void Check(bool holds, const char* property, const std::string& detail = {}) {
  if (!holds) Fail(property, detail);
}

// A new folder for the files of one fuzz run, in memory when the system has a tmpfs at /dev/shm
// (the settings files are synced to disk on every save); removed when the run ends.
const std::string& ScratchFolder();

// Checks that two texts are equal, showing both when they are not.
void CheckSame(std::string_view expected, std::string_view found, const char* property);

}  // namespace fuzz

/*
 * Reporting helpers for the fuzz targets. Fail prints the property and its detail to stderr and
 * then aborts. Check and CheckSame call Fail, with Shown making bytes readable for the detail.
 * ScratchFolder makes one folder per process and removes it at exit.
 */
#include "fuzz/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzz {

void Fail(const char* property, const std::string& detail) {
  std::fprintf(stderr, "\nProperty failed: %s\n%s\n", property, detail.c_str());
  std::fflush(stderr);
  // Aborting cannot be caught by a target's catch blocks, so a failed property is always a crash.
  std::abort();
}

std::string Shown(std::string_view bytes) {
  constexpr size_t kShown = 300;
  std::string text = "\"";
  for (size_t i = 0; i < bytes.size() && i < kShown; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  text += '"';
  // Past the cut only the size is added: 500 bytes show 300 characters, then " ... (500 bytes)".
  if (bytes.size() > kShown) text += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

const std::string& ScratchFolder() {
  // Never destroyed, so that the clean-up at exit still has the name.
  static const std::string* folder = [] {
    namespace fs = std::filesystem;
    std::string base =
        fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    std::string name = base + "/morvel-fuzz-XXXXXX";
    // mkdtemp replaces the X's in the buffer itself, which is why the string's own data is passed.
    if (!mkdtemp(name.data())) Fail("a scratch folder can be made", name);
    // The handler calls ScratchFolder again. By exit the static is set, so it gets the same name.
    std::atexit([] { std::filesystem::remove_all(ScratchFolder()); });
    return new std::string(name);
  }();
  return *folder;
}

void CheckSame(std::string_view expected, std::string_view found, const char* property) {
  if (expected != found)
    Fail(property, "expected " + Shown(expected) + "\n   found " + Shown(found));
}

}  // namespace fuzz

#pragma once
// A file's bytes mapped read-only: only the pages read are brought in, so that a small part
// of a large file (the version note of a module) costs a few pages, not a copy of the whole.
#include <optional>
#include <string>
#include <string_view>

namespace settings {

class TMappedFile {
 public:
  // Nothing when the file cannot be opened or mapped.
  static std::optional<TMappedFile> Open(const std::string& path);
  TMappedFile(TMappedFile&& other) noexcept;
  TMappedFile& operator=(TMappedFile&&) = delete;
  TMappedFile(const TMappedFile&) = delete;
  ~TMappedFile();

  std::string_view Bytes() const { return {static_cast<const char*>(address_), size_}; }

 private:
  TMappedFile(void* address, size_t size) : address_(address), size_(size) {}
  void* address_;
  size_t size_;
};

}  // namespace settings

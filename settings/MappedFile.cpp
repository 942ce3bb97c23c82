#include "settings/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

// The descriptor is needed only until the mapping is made.
class TReadOnlyFile {
 public:
  explicit TReadOnlyFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TReadOnlyFile() {
    if (fd_ >= 0) close(fd_);
  }
  TReadOnlyFile(const TReadOnlyFile&) = delete;
  TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<TMappedFile> TMappedFile::Open(const std::string& path) {
  TReadOnlyFile file(path);
  struct stat status {};
  if (file.Fd() < 0 || fstat(file.Fd(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  // An empty file cannot be mapped; it holds nothing to read either.
  if (status.st_size == 0) return TMappedFile(nullptr, 0);
  void* address = mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, file.Fd(), 0);
  if (address == MAP_FAILED) return std::nullopt;
  return TMappedFile(address, size_t(status.st_size));
}

TMappedFile::TMappedFile(TMappedFile&& other) noexcept
    : address_(other.address_), size_(other.size_) {
  other.address_ = nullptr;
  other.size_ = 0;
}

TMappedFile::~TMappedFile() {
  if (address_) munmap(address_, size_);
}

}  // namespace settings

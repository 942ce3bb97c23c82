#pragma once
// Text storage of the in-memory table: texts are appended and never move. They live in
// chunks of 1 MB (a longer text gets a chunk of its own), so that growing never copies what
// is stored and never holds two copies at once; a text is named by its offset, which stays
// valid until the arena is cleared.
//
// A dictionary per column lets equal texts share their bytes: names of categories, families
// and taxes repeat on every row. It remembers the last text of each of its slots, and a
// column whose texts seldom repeat stops asking it.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace db {

class TTextDictionary {
 public:
  TTextDictionary() = default;
  TTextDictionary(TTextDictionary&&) = default;
  TTextDictionary& operator=(TTextDictionary&&) = default;
  void Clear();

 private:
  friend class TTextArena;
  struct Slot {
    uint32_t offset = 0;
    uint32_t length = 0;  // 0: empty slot
  };
  std::unique_ptr<Slot[]> slots_;
  uint32_t lookups_ = 0;
  uint32_t hits_ = 0;
  bool idle_ = false;  // the column's texts do not repeat enough to ask
};

class TTextArena {
 public:
  // Stores a text and answers its offset.
  uint32_t Append(std::string_view text);
  // The offset of an equal text already stored through the dictionary, or of the text
  // stored now.
  uint32_t Intern(std::string_view text, TTextDictionary& dictionary);
  std::string_view Text(uint32_t offset, uint32_t length) const {
    if (length == 0) return {};
    return std::string_view(units_[offset >> kUnitBits] + (offset & kUnitMask), length);
  }
  // Bytes of the texts stored (chunk tails left unused not counted).
  size_t Bytes() const { return bytes_; }
  void Clear();
  void Swap(TTextArena& other) noexcept;

 private:
  static constexpr unsigned kUnitBits = 20;
  static constexpr uint32_t kUnit = 1u << kUnitBits;
  static constexpr uint32_t kUnitMask = kUnit - 1;

  // A new chunk of at least size bytes, starting at the next unit.
  void AddChunk(size_t size);

  std::vector<std::unique_ptr<char[]>> chunks_;
  std::vector<char*> units_;  // the start of each unit of the offset space
  uint64_t end_ = 0;          // offset after the last text
  uint64_t limit_ = 0;        // end of the last chunk
  size_t bytes_ = 0;
};

}  // namespace db

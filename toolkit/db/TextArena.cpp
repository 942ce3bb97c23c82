/*
 * Stores texts back to back in unit-aligned chunks addressed by a 32-bit offset, and lets each
 * column reuse the offset of a recently stored equal text through a small hashed dictionary.
 * units_ maps each unit of the offset space to its memory. A dictionary that finds too few repeats
 * switches itself off.
 */
#include "toolkit/db/TextArena.h"

#include <cstring>
#include <functional>
#include <limits>

#include "toolkit/db/DBTypes.h"

namespace db {
namespace {

constexpr size_t kDictionarySlots = 1024;
// After this many lookups a column keeps its dictionary only when one text in four was
// found there.
constexpr uint32_t kTrialLookups = 512;

}  // namespace

void TTextDictionary::Clear() {
  slots_.reset();
  lookups_ = hits_ = 0;
  idle_ = false;
}

void TTextArena::AddChunk(size_t size) {
  // resize cuts units_ back to the aligned start, so the unused tail units of the previous chunk
  // are skipped, while their memory stays in chunks_.
  const uint64_t start = (end_ + kUnitMask) & ~uint64_t(kUnitMask);
  const uint64_t units = (size + kUnitMask) >> kUnitBits;
  if (start + units * kUnit > uint64_t(std::numeric_limits<uint32_t>::max()) + 1)
    throw EDatabaseError("The in-memory table's text storage is full");
  // Not zeroed: a page costs memory only once a text is written into it.
  std::unique_ptr<char[]> chunk(new char[units * kUnit]);
  units_.resize(size_t(start >> kUnitBits), nullptr);
  for (uint64_t unit = 0; unit < units; ++unit) units_.push_back(chunk.get() + unit * kUnit);
  chunks_.push_back(std::move(chunk));
  end_ = start;
  limit_ = start + units * kUnit;
}

uint32_t TTextArena::Append(std::string_view text) {
  if (text.empty()) return 0;
  // A new chunk is sized for this text, so a text never straddles two chunks and the single memcpy
  // below may run on through one chunk's units.
  if (end_ + text.size() > limit_) AddChunk(text.size());
  const auto offset = static_cast<uint32_t>(end_);
  std::memcpy(units_[offset >> kUnitBits] + (offset & kUnitMask), text.data(), text.size());
  end_ += text.size();
  bytes_ += text.size();
  return offset;
}

uint32_t TTextArena::Intern(std::string_view text, TTextDictionary& dictionary) {
  if (text.empty() || dictionary.idle_) return Append(text);
  if (!dictionary.slots_) dictionary.slots_.reset(new TTextDictionary::Slot[kDictionarySlots]);
  TTextDictionary::Slot& slot =
      dictionary.slots_[std::hash<std::string_view>()(text) & (kDictionarySlots - 1)];
  const bool found = slot.length == text.size() && Text(slot.offset, slot.length) == text;
  if (dictionary.lookups_ < kTrialLookups) {
    ++dictionary.lookups_;
    dictionary.hits_ += found ? 1 : 0;
    // Fewer than 128 hits in the first 512 lookups switch the dictionary off; the offset is taken
    // before Clear because Clear frees the array that slot lies in.
    if (dictionary.lookups_ == kTrialLookups && dictionary.hits_ * 4 < kTrialLookups) {
      const uint32_t offset = found ? slot.offset : Append(text);
      dictionary.Clear();
      dictionary.idle_ = true;
      return offset;
    }
  }
  if (found) return slot.offset;
  slot.offset = Append(text);
  slot.length = static_cast<uint32_t>(text.size());
  return slot.offset;
}

void TTextArena::Clear() {
  std::vector<std::unique_ptr<char[]>>().swap(chunks_);
  std::vector<char*>().swap(units_);
  end_ = limit_ = 0;
  bytes_ = 0;
}

void TTextArena::Swap(TTextArena& other) noexcept {
  chunks_.swap(other.chunks_);
  units_.swap(other.units_);
  std::swap(end_, other.end_);
  std::swap(limit_, other.limit_);
  std::swap(bytes_, other.bytes_);
}

}  // namespace db

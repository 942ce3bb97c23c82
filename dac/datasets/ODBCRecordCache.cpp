/*
 * Implements the record cache. Setup fixes the record and block sizes, Place hands out room from
 * zero-filled blocks that stay put until Clear, and Shrink gives back the unused tail of the last
 * placement. The record list maps positions to record addresses; for a unidirectional dataset only
 * the last two remain, and dropped_ shifts every position. The text table keeps the empty text at
 * index 0.
 */
#include "dac/datasets/ODBCRecordCache.h"

#include "dac/datasets/ODBCRecordLayout.h"

#include <new>
#include <stdexcept>

namespace dac {

void TODBCRecordCache::Setup(int recordSize, int bufferChunks, bool uniDirectional) {
  Clear();
  recordSize_ = recordSize;
  uniDirectional_ = uniDirectional;
  // A unidirectional cache needs two slots only; a non-positive chunk count falls back to 32
  // records per block, so a record size of 100 gives 3200-byte blocks.
  chunk_ = uniDirectional ? 2 : (bufferChunks > 0 ? bufferChunks : 32);
  blockBytes_ = size_t(recordSize_) * size_t(chunk_);
  if (!uniDirectional) list_.reserve(size_t(chunk_));
}

void TODBCRecordCache::Clear() {
  blocks_.clear();
  used_ = 0;
  lastPlaced_ = 0;
  dropped_ = 0;
  list_.clear();
  // shrink_to_fit gives back the list's memory as well as its entries.
  list_.shrink_to_fit();
  texts_.assign(1, std::string());
}

uint8_t* TODBCRecordCache::Place(int32_t recordNumber, size_t bytes) {
  if (recordNumber < 0 || bytes > size_t(recordSize_))
    throw std::out_of_range("record does not fit the cache");
  if (uniDirectional_) {
    if (blocks_.empty()) AddBlock();
    // Slots alternate by record number: 7 goes to the second slot and 8 to the first, so each
    // placement overwrites the record from two numbers before.
    return blocks_[0].get() + size_t(recordNumber % 2) * size_t(recordSize_);
  }
  // A record that would cross the end of the block starts a new block, and the rest of the old
  // block stays unused; blocks are never moved, so earlier addresses stay valid.
  if (blocks_.empty() || used_ + bytes > blockBytes_) AddBlock();
  uint8_t* place = blocks_.back().get() + used_;
  used_ += bytes;
  lastPlaced_ = bytes;
  return place;
}

void TODBCRecordCache::Shrink(size_t bytes) {
  // Only shrinking is honoured, and never for the fixed unidirectional slots: with 100 bytes
  // placed, Shrink(60) takes 40 bytes off used_.
  if (uniDirectional_ || bytes >= lastPlaced_) return;
  used_ -= lastPlaced_ - bytes;
  lastPlaced_ = bytes;
}

void TODBCRecordCache::Append(uint8_t* record) {
  // Read forward once, the list needs no more than the two slots' records.
  if (uniDirectional_ && list_.size() == 2) {
    list_.erase(list_.begin());
    ++dropped_;
  }
  list_.push_back(record);
}

void TODBCRecordCache::AddBlock() {
  // calloc: pages of a fresh block cost nothing until a record is written into them.
  auto* memory = static_cast<uint8_t*>(std::calloc(1, blockBytes_));
  if (!memory) throw std::bad_alloc();
  blocks_.emplace_back(memory);
  used_ = 0;
}

void TODBCRecordCache::Insert(int position, uint8_t* record) {
  // Positions include the dropped records, so the list index is position minus dropped_.
  list_.insert(list_.begin() + (position - dropped_), record);
}

void TODBCRecordCache::Remove(int position) { list_.erase(list_.begin() + (position - dropped_)); }

int TODBCRecordCache::PositionOf(int32_t recordNumber) const {
  auto numberAt = [this](size_t i) { return TODBCRecordLayout::RecordNumber(list_[i]); };
  // When nothing was inserted or removed, record number n sits at position n, which is checked
  // before the linear search.
  const int64_t own = int64_t(recordNumber) - dropped_;
  if (own >= 0 && size_t(own) < list_.size() && numberAt(size_t(own)) == recordNumber)
    return recordNumber;
  for (size_t i = 0; i < list_.size(); ++i)
    if (numberAt(i) == recordNumber) return dropped_ + static_cast<int>(i);
  return -1;
}

uint32_t TODBCRecordCache::AddText(std::string text) {
  // Empty texts share index 0 instead of taking an entry.
  if (text.empty()) return 0;
  texts_.push_back(std::move(text));
  return static_cast<uint32_t>(texts_.size() - 1);
}

uint32_t TODBCRecordCache::NewText() {
  texts_.emplace_back();
  return static_cast<uint32_t>(texts_.size() - 1);
}

void TODBCRecordCache::SetText(uint32_t index, const std::string& text) {
  // Index 0 and indexes outside the table are left alone, so the shared empty text does not
  // change.
  if (index > 0 && index < texts_.size()) texts_[index] = text;
}

const std::string& TODBCRecordCache::Text(uint32_t index) const {
  // An unknown index reads as the empty text.
  return index < texts_.size() ? texts_[index] : texts_[0];
}

}  // namespace dac

/*
 * Keeps fixed-size row images in blocks of a power-of-two row count, reads and writes their cells
 * by column kind, and counts the text bytes that rows let go of in the shared arena. SetLayout
 * must come first: it fixes each column's kind and offset, the row and block sizes, and discards
 * all rows. Cell accessors work on any image, stored or being built, and the row methods copy
 * whole images in and out. Replaced and erased texts add to waste_, which decides when
 * CompactTexts rebuilds the arena.
 */
#include "toolkit/db/MemTableStore.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "toolkit/db/DBTypes.h"

namespace db {
namespace {

constexpr size_t kIdSize = 4;
// Rows of a block: a power of two near this many bytes.
constexpr size_t kBlockBytes = 256 * 1024;

size_t cellSize(TCellKind kind) {
  switch (kind) {
    case TCellKind::Int16:
    case TCellKind::Word: return 2;
    case TCellKind::Int32: return 4;
    case TCellKind::Bool: return 1;
    default: return 8;  // Int64, Double, Text (offset and length)
  }
}

template <typename T>
T load(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <typename T>
void store(uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof value);
}

}  // namespace

void TRowStore::SetLayout(const std::vector<TCellKind>& kinds) {
  Clear();
  columns_.clear();
  const size_t bitmap = (kinds.size() + 7) / 8;
  // Larger cells first, so the row needs no padding.
  std::vector<size_t> order(kinds.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return cellSize(kinds[a]) > cellSize(kinds[b]); });
  columns_.resize(kinds.size());
  // Example: Int64, Int32, Bool give a 1-byte bitmap after the 4-byte id, so the cells sit at 5,
  // 13 and 17 and rowSize_ is 18; the stable sort keeps equal-sized columns in their given order.
  size_t offset = kIdSize + bitmap;
  for (size_t index : order) {
    columns_[index] = Column{kinds[index], static_cast<uint32_t>(offset)};
    offset += cellSize(kinds[index]);
  }
  rowSize_ = offset;
  // The loop leaves blocks of the largest power of two rows that fits in kBlockBytes, at least one
  // row: 18-byte rows stop it at shift 13, which is 8192 rows or 147456 bytes.
  blockShift_ = 0;
  while ((size_t(2) << blockShift_) * rowSize_ <= kBlockBytes) ++blockShift_;
  blockMask_ = (size_t(1) << blockShift_) - 1;
  dictionaries_.clear();
  dictionaries_.resize(kinds.size());
}

void TRowStore::Clear() {
  // Swapping with an empty vector also frees its capacity; the layout stays as it is.
  std::vector<std::unique_ptr<uint8_t[]>>().swap(blocks_);
  arena_.Clear();
  for (TTextDictionary& dictionary : dictionaries_) dictionary.Clear();
  rowCount_ = 0;
  waste_ = 0;
}

uint32_t TRowStore::RowId(const uint8_t* image) { return load<uint32_t>(image); }
void TRowStore::SetRowId(uint8_t* image, uint32_t id) { store(image, id); }

// A clear bit means null, so an all-zero blank image is all null; column 10 is bit 2 of byte 5.
bool TRowStore::IsNull(const uint8_t* image, int column) const {
  return (image[kIdSize + static_cast<size_t>(column) / 8] & (1u << (column % 8))) == 0;
}

void TRowStore::MarkPresent(uint8_t* image, int column) {
  image[kIdSize + static_cast<size_t>(column) / 8] |= static_cast<uint8_t>(1u << (column % 8));
}

void TRowStore::SetNull(uint8_t* image, int column) {
  const Column& c = columns_[static_cast<size_t>(column)];
  image[kIdSize + static_cast<size_t>(column) / 8] &= static_cast<uint8_t>(~(1u << (column % 8)));
  // Zeroing the cell makes GetInt and GetDouble read a null cell as 0, as in a blank image.
  std::memset(image + c.offset, 0, cellSize(c.kind));
}

// Null is not checked here; a Double is truncated toward zero (2.9 gives 2) and a Text cell gives
// 0.
int64_t TRowStore::GetInt(const uint8_t* image, int column) const {
  const Column& c = columns_[static_cast<size_t>(column)];
  const uint8_t* p = image + c.offset;
  switch (c.kind) {
    case TCellKind::Int16: return load<int16_t>(p);
    case TCellKind::Word: return load<uint16_t>(p);
    case TCellKind::Int32: return load<int32_t>(p);
    case TCellKind::Int64: return load<int64_t>(p);
    case TCellKind::Bool: return *p;
    case TCellKind::Double: return static_cast<int64_t>(load<double>(p));
    case TCellKind::Text: return 0;
  }
  return 0;
}

// static_cast narrows the value to the cell's kind with no range check, and Bool stores 1 for any
// non-zero value. A Text cell is left as it was, its null bit included.
void TRowStore::SetInt(uint8_t* image, int column, int64_t value) {
  const Column& c = columns_[static_cast<size_t>(column)];
  uint8_t* p = image + c.offset;
  switch (c.kind) {
    case TCellKind::Int16: store(p, static_cast<int16_t>(value)); break;
    case TCellKind::Word: store(p, static_cast<uint16_t>(value)); break;
    case TCellKind::Int32: store(p, static_cast<int32_t>(value)); break;
    case TCellKind::Int64: store(p, value); break;
    case TCellKind::Bool: *p = value != 0 ? 1 : 0; break;
    case TCellKind::Double: store(p, static_cast<double>(value)); break;
    case TCellKind::Text: return;
  }
  MarkPresent(image, column);
}

double TRowStore::GetDouble(const uint8_t* image, int column) const {
  const Column& c = columns_[static_cast<size_t>(column)];
  if (c.kind == TCellKind::Double) return load<double>(image + c.offset);
  return static_cast<double>(GetInt(image, column));
}

void TRowStore::SetDouble(uint8_t* image, int column, double value) {
  const Column& c = columns_[static_cast<size_t>(column)];
  if (c.kind != TCellKind::Double) return SetInt(image, column, static_cast<int64_t>(value));
  store(image + c.offset, value);
  MarkPresent(image, column);
}

std::string_view TRowStore::GetText(const uint8_t* image, int column) const {
  const Column& c = columns_[static_cast<size_t>(column)];
  if (c.kind != TCellKind::Text || IsNull(image, column)) return {};
  return arena_.Text(load<uint32_t>(image + c.offset), load<uint32_t>(image + c.offset + 4));
}

void TRowStore::SetText(uint8_t* image, int column, std::string_view text, bool replacing) {
  const Column& c = columns_[static_cast<size_t>(column)];
  if (c.kind != TCellKind::Text) return;
  if (text.size() > std::numeric_limits<uint32_t>::max())
    throw EDatabaseError("The in-memory table's text storage is full");
  if (replacing) waste_ += GetText(image, column).size();
  const uint32_t offset = arena_.Intern(text, dictionaries_[static_cast<size_t>(column)]);
  store(image + c.offset, offset);
  store(image + c.offset + 4, static_cast<uint32_t>(text.size()));
  MarkPresent(image, column);
}

// blocks_ holds exactly enough blocks for rowCount_ rows, since EraseRow frees a block once it
// empties, so a new block is needed only when rowCount_ sits on a block boundary.
void TRowStore::Grow() {
  if ((rowCount_ & blockMask_) == 0 && (rowCount_ >> blockShift_) == blocks_.size())
    // Not zeroed: a page costs memory only once a row is written into it.
    blocks_.emplace_back(new uint8_t[rowSize_ << blockShift_]);
  ++rowCount_;
}

void TRowStore::AppendRow(const uint8_t* image) {
  Grow();
  std::memcpy(RowAt(rowCount_ - 1), image, rowSize_);
}

// row may be 0 to RowCount(); at RowCount() MoveUp has nothing to move and this acts as AppendRow.
void TRowStore::InsertRow(int row, const uint8_t* image) {
  Grow();
  MoveUp(static_cast<size_t>(row), rowCount_ - 1);
  std::memcpy(RowAt(static_cast<size_t>(row)), image, rowSize_);
}

// With 4-row blocks, from 1 and last 6: rows 4-5 move to 5-6, row 3 is copied to row 4, then rows
// 1-2 move to 2-3. Blocks are separate allocations, so no single memmove may cross their boundary.
void TRowStore::MoveUp(size_t from, size_t last) {
  // Block by block from the end: the rows within a block in one move, and the first row of
  // a block from the last row of the block before it.
  while (last > from) {
    const size_t blockStart = last & ~blockMask_;
    const size_t low = std::max(blockStart + 1, from + 1);
    if (low <= last) std::memmove(RowAt(low), RowAt(low - 1), (last - low + 1) * rowSize_);
    if (blockStart <= from) break;
    std::memcpy(RowAt(blockStart), RowAt(blockStart - 1), rowSize_);
    last = blockStart - 1;
  }
}

// Mirrored, with from 1 and last 6 in 4-row blocks: rows 2-3 move to 1-2, row 4 is copied to row
// 3, and rows 5-6 move to 4-5; row 6 keeps a stale copy that EraseRow drops from the count.
void TRowStore::MoveDown(size_t from, size_t last) {
  while (from < last) {
    const size_t blockEnd = from | blockMask_;
    const size_t high = std::min(blockEnd, last);
    if (from < high) std::memmove(RowAt(from), RowAt(from + 1), (high - from) * rowSize_);
    if (blockEnd >= last) break;
    std::memcpy(RowAt(blockEnd), RowAt(blockEnd + 1), rowSize_);
    from = blockEnd + 1;
  }
}

void TRowStore::ReplaceRow(int row, const uint8_t* image) {
  // Texts the new image still refers to (unchanged cells) are not waste.
  const uint8_t* old = Row(row);
  for (int column = 0; column < ColumnCount(); ++column) {
    if (Kind(column) != TCellKind::Text || IsNull(old, column)) continue;
    const uint32_t offset = columns_[static_cast<size_t>(column)].offset;
    // The 8 bytes are offset and length, so a text kept as it was, or re-interned to the same
    // offset through the column dictionary, is not counted.
    if (IsNull(image, column) || std::memcmp(old + offset, image + offset, 8) != 0)
      waste_ += GetText(old, column).size();
  }
  std::memcpy(Row(row), image, rowSize_);
}

void TRowStore::EraseRow(int row) {
  AddWaste(Row(row));
  MoveDown(static_cast<size_t>(row), rowCount_ - 1);
  --rowCount_;
  // Landing on a block boundary leaves the last block empty, so it is freed; going from 1 row to 0
  // frees the only block.
  if ((rowCount_ & blockMask_) == 0 && (rowCount_ >> blockShift_) < blocks_.size())
    blocks_.pop_back();
}

void TRowStore::AddWaste(const uint8_t* image) {
  for (int column = 0; column < ColumnCount(); ++column)
    if (Kind(column) == TCellKind::Text) waste_ += GetText(image, column).size();
}

// Runs only when waste reaches 1 MiB and half the arena's bytes: with 3 MiB of text, 1.2 MiB of
// waste is left alone, while 2 MiB triggers a rewrite.
void TRowStore::CompactTexts() {
  // Shared texts count as waste once for each row that let go of them: the count is high,
  // never low.
  if (waste_ < (1u << 20) || waste_ < arena_.Bytes() / 2) return;
  TTextArena fresh;
  std::vector<TTextDictionary> dictionaries(columns_.size());
  for (int row = 0; row < RowCount(); ++row) {
    uint8_t* image = Row(row);
    for (int column = 0; column < ColumnCount(); ++column) {
      if (Kind(column) != TCellKind::Text || IsNull(image, column)) continue;
      const uint32_t offset =
          fresh.Intern(GetText(image, column), dictionaries[static_cast<size_t>(column)]);
      store(image + columns_[static_cast<size_t>(column)].offset, offset);
    }
  }
  // The swap waits until every row is rewritten because GetText above reads from the old arena;
  // that arena, now held by fresh, is freed on return.
  arena_.Swap(fresh);
  dictionaries_.swap(dictionaries);
  waste_ = 0;
}

}  // namespace db

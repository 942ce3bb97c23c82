// Getting records for the abstract dataset: from the cache, fetching further rows only when
// navigation passes the last one fetched.
#include <algorithm>
#include <cstring>

#include "dac/datasets/ODBCCustomDataset.h"
#include "dac/datasets/ODBCDatasetConsts.h"
#include "dac/statements/ODBCCursor.h"
#include "dac/statements/ODBCStmt.h"
#include "dac/values/ODBCColumn.h"

namespace dac {

db::TGetResult TODBCCustomDataSet::GetRecord(db::TRecordBuffer buffer, db::TGetMode mode,
                                             bool doCheck) {
  (void)doCheck;
  const bool filtering = Filtered() && OnFilterRecord;
  for (;;) {
    // A row fetched on the way forward is stored straight into the buffer; one read from
    // the cache is copied into it.
    fetchTarget_ = mode == db::gmNext ? buffer : nullptr;
    fetchedPosition_ = -1;
    db::TGetResult result;
    try {
      result = MoveToVisibleRecord(mode);
    } catch (...) {
      fetchTarget_ = nullptr;
      throw;
    }
    fetchTarget_ = nullptr;
    if (result != db::grOK) {
      SetBookmarkFlag(buffer, result == db::grBOF ? db::bfBOF : db::bfEOF);
      return result;
    }
    if (fetchedPosition_ != currentRecord_) CopyRecord(buffer, currentRecord_);
    SetBookmarkFlag(buffer, db::bfCurrent);
    GetCalcFields(buffer);
    if (!filtering || FilterAccepts(buffer)) return db::grOK;
    if (mode == db::gmCurrent) return db::grError;
  }
}

db::TGetResult TODBCCustomDataSet::MoveToVisibleRecord(db::TGetMode mode) {
  db::TGetResult result = MoveToRecord(mode);
  // Hidden records are passed over in the same direction.
  const db::TGetMode onward = mode == db::gmPrior ? db::gmPrior : db::gmNext;
  while (result == db::grOK && !IsVisible(CachedRecord(currentRecord_)))
    result = MoveToRecord(onward);
  return result;
}

const uint8_t* TODBCCustomDataSet::CachedRecord(int position) const {
  // A unidirectional dataset keeps its last two rows only: an earlier one (a bookmark kept
  // from before) cannot be read again.
  if (!cache_.Holds(position)) throw db::EDatabaseError(LoadResString(&SUniDirectionalDataSet));
  return cache_.At(position);
}

bool TODBCCustomDataSet::IsVisible(const uint8_t* record) const {
  if (State() == db::dsOldValue) return true;
  return (updateRecordTypes_ & (1u << TODBCRecordLayout::Status(record))) != 0;
}

db::TGetResult TODBCCustomDataSet::MoveToRecord(db::TGetMode mode) {
  const int cached = cache_.Count();
  switch (mode) {
    case db::gmCurrent:
      if (cached > 0 && currentRecord_ < 0) currentRecord_ = 0;
      if (currentRecord_ < 0 || cached == 0) return db::grBOF;
      if (currentRecord_ < cached) return db::grOK;
      while (cache_.Count() <= currentRecord_)
        if (!FetchRow()) return db::grEOF;
      currentRecord_ = cache_.Count() - 1;
      return db::grOK;
    case db::gmNext:
      if (currentRecord_ == cached - 1) {
        // The cursor remembers its end: no further fetch once it has been reached.
        if (!cursorOpen_ || Statement().Cursor().Eof()) return db::grEOF;
        ++currentRecord_;
        return FetchRow() ? db::grOK : db::grEOF;
      }
      if (currentRecord_ < cached - 1) {
        ++currentRecord_;
        return db::grOK;
      }
      return db::grEOF;
    case db::gmPrior:
      if (uniDirectional_) throw db::EDatabaseError(LoadResString(&SUniDirectionalDataSet));
      if (currentRecord_ > 0) {
        // After the last record the position is one past the cache.
        currentRecord_ = std::min(currentRecord_, cached) - 1;
        return currentRecord_ >= 0 ? db::grOK : db::grBOF;
      }
      currentRecord_ = -1;
      return db::grBOF;
  }
  return db::grError;
}

bool TODBCCustomDataSet::FetchRow() {
  TODBCCursor& cursor = Statement().Cursor();
  if (!cursorOpen_ || cursor.Eof()) return false;
  cursor.Fetch();
  if (cursor.Eof()) return false;
  uint8_t* record = fetchTarget_ ? fetchTarget_ : rowBuffer_.get();
  StoreRow(record, recordCounter_);
  cache_.Append(CacheRecord(record));
  ++recordCounter_;
  fetchedPosition_ = fetchTarget_ ? cache_.Count() - 1 : -1;
  return true;
}

void TODBCCustomDataSet::StoreRow(uint8_t* record, int32_t number) {
  layout_.ClearBlobSlots(record);
  TODBCRecordLayout::SetStatus(record, usUnmodified);
  TODBCRecordLayout::SetRecordNumber(record, number);
  TODBCRecordLayout::SetBookmarkFlag(record, db::bfCurrent);
  for (const TStorePlan& plan : storePlan_) {
    const TODBCColumn& column = *plan.Column;
    if (column.IsNull()) {
      record[plan.Descriptor.NullOffset] = 0;
      continue;
    }
    if (plan.Kind == TStoreKind::Long && plan.BlobIndex >= 0) {
      record[plan.Descriptor.NullOffset] = 1;
      layout_.SetBlobSlot(record, plan.BlobIndex, cache_.AddText(column.AsString()));
      continue;
    }
    StoreColumnValue(column, plan.Kind, plan.FieldType, record + plan.Descriptor.DataOffset,
                     plan.Descriptor.DataSize);
    record[plan.Descriptor.NullOffset] = 1;
  }
}

uint8_t* TODBCCustomDataSet::CacheRecord(const uint8_t* record) {
  // Room for the whole record; the cache gets back what packing leaves over.
  uint8_t* place =
      cache_.Place(TODBCRecordLayout::RecordNumber(record), size_t(layout_.RecordSize()));
  cache_.Shrink(packer_.Pack(record, place));
  return place;
}

void TODBCCustomDataSet::CopyRecord(db::TRecordBuffer buffer, int position) const {
  packer_.Unpack(CachedRecord(position), buffer);
}

void TODBCCustomDataSet::InternalLast() {
  while (FetchRow()) {
  }
  currentRecord_ = cache_.Count();
}

void TODBCCustomDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  if (value < 1) value = 1;
  if (value > cache_.Count()) {
    InternalLast();
    value = std::min(value, cache_.Count());
  }
  if (value == RecNo()) return;
  Fire(BeforeScroll);
  currentRecord_ = value - 1;
  Resync();
  Fire(AfterScroll);
}

}  // namespace dac

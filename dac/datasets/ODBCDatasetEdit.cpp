// Editing: changes go through the update object at once, or stay in the cache with cached
// updates until they are applied or cancelled.
#include <algorithm>
#include <cstring>

#include "dac/datasets/ODBCCustomDataset.h"
#include "dac/datasets/ODBCDatasetConsts.h"
#include "dac/odbc/ODBCError.h"

namespace dac {

// Reports whether any line of the update object's SQL for this kind has a non-whitespace
// character. updateObject_ must not be null; the CheckCan methods test it first.
bool TODBCCustomDataSet::HasUpdateSQL(TUpdateKind kind) const {
  for (const std::string& line : updateObject_->SQL(kind))
    if (line.find_first_not_of(" \t\r\n") != std::string::npos) return true;
  return false;
}

void TODBCCustomDataSet::CheckCanUpdate() {
  // The check applies only without cached updates and with an update object; otherwise it always
  // passes.
  if (!cachedUpdates_ && updateObject_ && !HasUpdateSQL(ukModify))
    throw db::EDatabaseError(LoadResString(&SNoUpdateQuery));
}

void TODBCCustomDataSet::CheckCanInsert() {
  if (!cachedUpdates_ && updateObject_ && !HasUpdateSQL(ukInsert))
    throw db::EDatabaseError(LoadResString(&SNoInsertQuery));
}

void TODBCCustomDataSet::CheckCanDelete() {
  if (!cachedUpdates_ && updateObject_ && !HasUpdateSQL(ukDelete))
    throw db::EDatabaseError(LoadResString(&SNoDeleteQuery));
}

bool TODBCCustomDataSet::CanModify() const {
  // With cached updates, an OnUpdateRecord handler alone is enough, because changes are applied
  // later through ApplyRecordUpdate.
  if (cachedUpdates_) return updateObject_ != nullptr || static_cast<bool>(OnUpdateRecord);
  return updateObject_ != nullptr;
}

void TODBCCustomDataSet::ApplyModify() {
  if (updateObject_) updateObject_->Apply(ukModify);
}

void TODBCCustomDataSet::ApplyInsert() {
  if (updateObject_) updateObject_->Apply(ukInsert);
}

void TODBCCustomDataSet::ApplyDelete() {
  if (updateObject_) updateObject_->Apply(ukDelete);
}

TUpdateStatus TODBCCustomDataSet::UpdateStatus() const {
  if (!cachedUpdates_ || !Active() || IsEmpty()) return usUnmodified;
  return TODBCRecordLayout::Status(ActiveBuffer());
}

// ---------------------------------------------------------------- edit, post, delete

void TODBCCustomDataSet::InternalEdit() {
  // A cached record marked deleted stays in the cache but cannot be edited.
  uint8_t* active = ActiveBuffer();
  if (cachedUpdates_ && TODBCRecordLayout::Status(active) == usDeleted)
    throw db::EDatabaseError(LoadResString(&SDeletedRecordReadOnly));
  // The model buffer keeps the record as it was, for the old values during the edit.
  std::memcpy(modelBuffer_.get(), active, size_t(layout_.RecordSize()));
}

void TODBCCustomDataSet::InternalPost() {
  if (cachedUpdates_)
    PostCached();
  else
    PostThroughUpdateObject();
  // The model buffer holds no record once the edit is over.
  TODBCRecordLayout::SetRecordNumber(modelBuffer_.get(), -2);
}

int TODBCCustomDataSet::InsertPosition() {
  // An appended record goes after every row of the result, so the rows not fetched yet are
  // fetched first; an inserted one takes the active place.
  if (GetBookmarkFlag(ActiveBuffer()) == db::bfEOF) {
    while (FetchRow()) {
    }
    return cache_.Count();
  }
  // An insert with a cache of 10 records and currentRecord_ 3 gives position 3. With -1 it gives
  // 0, and after InternalLast, where the position is 10, it gives 10.
  return std::clamp(currentRecord_, 0, cache_.Count());
}

void TODBCCustomDataSet::StoreIntoCache(const uint8_t* buffer, int position) {
  const int32_t number = TODBCRecordLayout::RecordNumber(buffer);
  // A negative position means an edit. The packed record replaces the cached one with the same
  // number. A position of 0 or more inserts the record there and makes it current.
  const int existing = position < 0 ? cache_.PositionOf(number) : -1;
  uint8_t* record = CacheRecord(buffer);
  TODBCRecordLayout::SetBookmarkFlag(record, db::bfCurrent);
  if (position >= 0) {
    cache_.Insert(position, record);
    currentRecord_ = position;
  } else if (existing >= 0) {
    cache_.Replace(existing, record);
  }
}

void TODBCCustomDataSet::PostThroughUpdateObject() {
  uint8_t* active = ActiveBuffer();
  if (State() == db::dsEdit) {
    // The change is applied before the cache takes it, so a failing apply throws and leaves the
    // cached record as it was.
    CheckCanUpdate();
    ApplyModify();
    StoreIntoCache(active, -1);
    return;
  }
  CheckCanInsert();
  ApplyInsert();
  const int position = InsertPosition();
  // An inserted record gets a fresh number only after ApplyInsert has succeeded.
  TODBCRecordLayout::SetRecordNumber(active, recordCounter_++);
  TODBCRecordLayout::SetStatus(active, usUnmodified);
  StoreIntoCache(active, position);
}

void TODBCCustomDataSet::SaveOldValues(const uint8_t* cachedRecord) {
  const int32_t number = TODBCRecordLayout::RecordNumber(cachedRecord);
  // Only the first change of a record keeps its old values; updatedRecords_ also serves as the
  // list of changed numbers.
  if (std::find(updatedRecords_.begin(), updatedRecords_.end(), number) != updatedRecords_.end())
    return;
  auto copy = std::make_unique<uint8_t[]>(size_t(layout_.RecordSize()));
  // The old values are unpacked into the full layout, so RecordForState can hand them out like a
  // record buffer.
  packer_.Unpack(cachedRecord, copy.get());
  oldValues_.push_back({number, std::move(copy)});
  updatedRecords_.push_back(number);
  updatesPending_ = true;
}

void TODBCCustomDataSet::PostCached() {
  uint8_t* active = ActiveBuffer();
  if (State() == db::dsEdit) {
    const int position = cache_.PositionOf(TODBCRecordLayout::RecordNumber(active));
    // The cached copy from before this change is kept. Unmodified becomes Modified, while Inserted
    // and Modified records keep their status.
    if (position >= 0) SaveOldValues(cache_.At(position));
    if (TODBCRecordLayout::Status(active) == usUnmodified)
      TODBCRecordLayout::SetStatus(active, usModified);
    StoreIntoCache(active, -1);
    return;
  }
  // A cached insert keeps no old values; RevertCachedChanges simply removes it.
  const int position = InsertPosition();
  TODBCRecordLayout::SetRecordNumber(active, recordCounter_++);
  TODBCRecordLayout::SetStatus(active, usInserted);
  StoreIntoCache(active, position);
  updatedRecords_.push_back(TODBCRecordLayout::RecordNumber(active));
  updatesPending_ = true;
}

void TODBCCustomDataSet::InternalDelete() {
  CheckCanDelete();
  const int position = cache_.PositionOf(TODBCRecordLayout::RecordNumber(ActiveBuffer()));
  // A record that is not in the cache has nothing to delete.
  if (position < 0) return;
  uint8_t* record = cache_.At(position);
  currentRecord_ = position;
  if (!cachedUpdates_) {
    // Without cached updates, the delete is applied first, so a failure leaves the cached record
    // in place.
    ApplyDelete();
    cache_.Remove(position);
    return;
  }
  const int32_t number = TODBCRecordLayout::RecordNumber(record);
  if (TODBCRecordLayout::Status(record) == usInserted) {
    // A record that never reached the database simply goes.
    cache_.Remove(position);
    updatedRecords_.erase(std::remove(updatedRecords_.begin(), updatedRecords_.end(), number),
                          updatedRecords_.end());
    updatesPending_ = !updatedRecords_.empty();
    return;
  }
  SaveOldValues(record);
  // The record stays in the cache and is hidden by IsVisible unless updateRecordTypes_ includes
  // deleted records.
  TODBCRecordLayout::SetStatus(record, usDeleted);
  ++deletedCount_;
}

// ---------------------------------------------------------------- cached updates

void TODBCCustomDataSet::SetCachedUpdates(bool value) {
  if (value == cachedUpdates_) return;
  // Switching off with pending changes cancels any edit and gives the records their old values
  // back.
  if (!value && Active() && updatesPending_) {
    Cancel();
    RevertCachedChanges();
  }
  cachedUpdates_ = value;
}

void TODBCCustomDataSet::CancelUpdates() {
  if (!cachedUpdates_) throw db::EDatabaseError(LoadResString(&SNotCachedUpdates));
  // A closed dataset has nothing to revert.
  if (!Active()) return;
  Cancel();
  RevertCachedChanges();
}

void TODBCCustomDataSet::RevertCachedChanges() {
  for (int32_t number : updatedRecords_) {
    const int position = cache_.PositionOf(number);
    if (position < 0) continue;
    uint8_t* record = cache_.At(position);
    // Inserted records go; every other changed record is repacked from its old values and becomes
    // unmodified, so deleted ones show again.
    if (TODBCRecordLayout::Status(record) == usInserted) {
      cache_.Remove(position);
      continue;
    }
    if (const uint8_t* old = OldRecordOf(number)) {
      record = CacheRecord(old);
      cache_.Replace(position, record);
    }
    TODBCRecordLayout::SetStatus(record, usUnmodified);
  }
  updatedRecords_.clear();
  oldValues_.clear();
  deletedCount_ = 0;
  updatesPending_ = false;
  // The position is kept inside the smaller cache. For example, 5 records left with currentRecord_
  // 7 gives 4, and an empty cache gives -1.
  currentRecord_ = std::min(currentRecord_, cache_.Count() - 1);
  if (Active()) Resync();
}

void TODBCCustomDataSet::ApplyRecordUpdate() {
  CheckActive();
  if (IsEmpty()) return;
  TUpdateKind kind = ukModify;
  // The record's cached status chooses the kind of update; an unmodified record has nothing to
  // apply.
  switch (TODBCRecordLayout::Status(ActiveBuffer())) {
    case usInserted: kind = ukInsert; break;
    case usDeleted: kind = ukDelete; break;
    case usModified: kind = ukModify; break;
    case usUnmodified: return;
  }
  // The action starts as uaFail; handlers may change it.
  TUpdateAction action = uaFail;
  try {
    // OnUpdateRecord takes precedence over the update object.
    if (OnUpdateRecord)
      OnUpdateRecord(*this, kind, action);
    else if (updateObject_)
      updateObject_->Apply(kind);
  } catch (EODBCError& error) {
    if (!OnUpdateError) throw;
    OnUpdateError(*this, error, kind, action);
    // The error is swallowed only when OnUpdateError sets an action other than uaFail.
    if (action == uaFail) throw;
  }
}

}  // namespace dac

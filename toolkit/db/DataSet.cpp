/*
 * Forms the core of the base dataset: fields are created and bound, the dataset opens and closes
 * with three record buffers, it moves relative to the current record through a spare buffer, and
 * it handles bookmarks and sends notices to data sources. Opening fires BeforeOpen, opens the
 * derived cursor, allocates the buffers and fetches the first record into the active buffer, then
 * enters browse state. A failure part way closes the cursor and frees the buffers before the
 * exception is rethrown. Notices all pass through DataEvent. Temporary states silence them
 * completely, and DisableControls holds them back until the outermost EnableControls.
 */
#include "toolkit/db/DataSet.h"

#include <algorithm>
#include <cstring>

#include "toolkit/db/DataLink.h"

namespace db {
namespace {

// Field types that share one native form: a persistent field may read any of its group.
int nativeGroup(TFieldType type) {
  // Each group is a native byte form. Any other type gets 100 plus its own value, so it is
  // compatible only with itself.
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid: return 1;
    case ftInteger:
    case ftAutoInc: return 2;
    case ftFloat:
    case ftCurrency: return 3;
    case ftBCD:
    case ftFMTBcd: return 4;
    case ftDateTime:
    case ftTimeStamp: return 5;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo: return 6;
    default: return 100 + static_cast<int>(type);
  }
}

bool isTextType(TFieldType type) { return nativeGroup(type) == 1; }

}  // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
  // Loops over a copy so it stays valid if a notified source changes the list. Each source loses
  // its dataset before it is told, so its links see none.
  for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) {
    source->dataSet_ = nullptr;
    source->NotifyLinksOfState();
  }
  // Only reached with buffers when a derived dataset did not close itself.
  for (TRecordBuffer* buffer : {&activeBuffer_, &spareBuffer_, &tempBuffer_}) delete[] * buffer;
}

// ---------------------------------------------------------------- fields

void TDataSet::UpdateFieldDefs() {
  // The updated flag is set only after InternalInitFieldDefs returns, so a describe that throws is
  // retried on the next call.
  if (fieldDefs_.Updated()) return;
  InternalInitFieldDefs();
  fieldDefs_.SetUpdated(true);
}

TField& TDataSet::AddField(const std::string& name, TFieldType type, int size, TFieldKind kind) {
  CheckInactive();
  // FindField ignores case, so adding "ID" fails when "id" already exists.
  if (FindField(name)) throw EDatabaseError("Duplicate field name '" + name + "'");
  auto field = CreateField(type, size);
  field->fieldName_ = name;
  field->fieldKind_ = kind;
  field->dataSet_ = this;
  field->index_ = fields_.Count();
  fields_.items_.push_back(std::move(field));
  // Fields added by hand are no longer defaults, so a close does not destroy them.
  defaultFields_ = false;
  return *fields_.items_.back();
}

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    const TFieldDef& def = fieldDefs_[i];
    auto field = CreateField(def.DataType(), def.Size());
    field->fieldName_ = def.Name();
    field->required_ = def.Required();
    field->precision_ = def.Precision();
    field->dataSet_ = this;
    field->index_ = fields_.Count();
    fields_.items_.push_back(std::move(field));
  }
  // Marks the fields as defaults, so the derived close destroys them again.
  defaultFields_ = true;
}

void TDataSet::DestroyFields() {
  fields_.items_.clear();
  defaultFields_ = false;
}

void TDataSet::BindFields(bool binding) {
  // Calculated fields are packed into the calculated-fields area, each as one null byte followed
  // by DataSize bytes.
  calcFieldsSize_ = 0;
  for (int i = 0; i < fields_.Count(); ++i) {
    TField& field = fields_[i];
    field.index_ = i;
    if (field.fieldKind_ != fkData) {
      field.offset_ = calcFieldsSize_;
      // Example: two calculated fields with DataSize 4 and 8 get offsets 0 and 5, and
      // calcFieldsSize_ ends at 14.
      calcFieldsSize_ += field.DataSize() + 1;
      continue;
    }
    if (!binding) {
      field.fieldNo_ = 0;
      continue;
    }
    const TFieldDef* def = fieldDefs_.Find(field.FieldName());
    if (!def) throw EDatabaseError("Field '" + field.FieldName() + "' not found");
    // A persistent ftInteger field binds to an ftAutoInc definition because both are in group 2,
    // but an ftInteger field over an ftFloat definition raises.
    if (nativeGroup(def->DataType()) != nativeGroup(field.DataType()))
      throw EDatabaseError("Type mismatch for field '" + field.FieldName() + "'");
    field.fieldNo_ = def->FieldNo();
    // A persistent text field reads whatever the cursor holds; writes are still cut to
    // the field's own size.
    if (isTextType(field.DataType())) field.dataSize_ = def->Size() + 1;
  }
}

// ---------------------------------------------------------------- open and close

void TDataSet::SetActive(bool value) {
  // Asking for the state the dataset is already in does nothing and fires no events.
  if (value == Active()) return;
  if (value)
    OpenDataSet();
  else
    CloseDataSet();
}

void TDataSet::OpenDataSet() {
  Fire(BeforeOpen);
  try {
    OpenCursor();
    if (!IsCursorOpen()) return;  // the cursor gave no rows to show: stay closed quietly
    AllocateBuffers();
    InternalFirstRecord();
  } catch (...) {
    // A failing CloseCursor is swallowed so that the original error is the one rethrown.
    try {
      CloseCursor();
    } catch (...) {
    }
    // FreeBuffers frees only the buffers that are set, so this also works when AllocateBuffers
    // never ran or stopped part way.
    FreeBuffers();
    hasRecord_ = false;
    throw;
  }
  // Browse state is set only after a full success, so a failed open never reaches browse.
  // AfterScroll fires only when the first fetch found a record.
  SetState(dsBrowse);
  Fire(AfterOpen);
  if (hasRecord_) Fire(AfterScroll);
}

void TDataSet::CloseDataSet() {
  Fire(BeforeClose);
  // A pending edit or insert is dropped without posting.
  if (state_ == dsEdit || state_ == dsInsert) InternalCancel();
  // The links hear the inactive state before the cursor closes.
  SetState(dsInactive);
  CloseCursor();
  FreeBuffers();
  hasRecord_ = false;
  bof_ = eof_ = true;
  insertReturn_.clear();
  Fire(AfterClose);
}

TRecordBuffer TDataSet::AllocRecordBuffer() {
  // The trailing () value-initializes the array, so the buffer starts zero-filled.
  return new uint8_t[static_cast<size_t>(GetRecordSize())]();
}

void TDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  // Nulling the caller's pointer lets FreeBuffers and the destructor skip buffers that are already
  // freed.
  buffer = nullptr;
}

void TDataSet::AllocateBuffers() {
  recordSize_ = GetRecordSize();
  activeBuffer_ = AllocRecordBuffer();
  spareBuffer_ = AllocRecordBuffer();
  tempBuffer_ = AllocRecordBuffer();
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer* buffer : {&activeBuffer_, &spareBuffer_, &tempBuffer_})
    if (*buffer) FreeRecordBuffer(*buffer);
  // These point into buffers this class does not own here. They are cleared so they cannot dangle
  // after close.
  calcBuffer_ = filterBuffer_ = nullptr;
}

// ---------------------------------------------------------------- navigation

bool TDataSet::Fetch(TRecordBuffer buffer, TGetMode mode) {
  // doCheck is true only for next and prior. A fetch of the current record therefore fails quietly
  // instead of raising, and Resync relies on that. Only grOK counts as success.
  return GetRecord(buffer, mode, mode != gmCurrent) == grOK;
}

void TDataSet::InternalFirstRecord() {
  // InternalFirst places the cursor before the first record, so gmNext reads the first record
  // itself. bof_ stays true even when a record is found.
  InternalFirst();
  hasRecord_ = Fetch(activeBuffer_, gmNext);
  bof_ = true;
  eof_ = !hasRecord_;
}

// Returns the signed number of records actually moved. Example: MoveBy(3) with two records ahead
// makes two swaps, the third fetch fails, eof_ becomes true and the call answers 2.
int TDataSet::InternalMoveBy(int distance) {
  if (!hasRecord_) {
    bof_ = eof_ = true;
    return 0;
  }
  // Moving further toward an end already reached returns 0 without fetching.
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  bof_ = eof_ = false;
  // The derived cursor may have drifted since the last call, so it is placed back on the active
  // record before stepping.
  UpdateCursorPos();
  const TGetMode mode = distance > 0 ? gmNext : gmPrior;
  const int steps = distance > 0 ? distance : -distance;
  int moved = 0;
  while (moved < steps) {
    if (!Fetch(spareBuffer_, mode)) {
      (distance > 0 ? eof_ : bof_) = true;
      break;
    }
    // Buffers are swapped only after a successful fetch, so a failed fetch leaves the active
    // record as it was.
    std::swap(activeBuffer_, spareBuffer_);
    ++moved;
  }
  return distance > 0 ? moved : -moved;
}

void TDataSet::First() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalFirstRecord();
  DataEvent(deDataSetChange, 0);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalLast();
  // InternalLast places the cursor after the last record, so gmPrior reads the last record.
  hasRecord_ = Fetch(activeBuffer_, gmPrior);
  eof_ = true;
  bof_ = !hasRecord_;
  DataEvent(deDataSetChange, 0);
  Fire(AfterScroll);
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  Fire(BeforeScroll);
  const int moved = InternalMoveBy(distance);
  // A scroll notice goes out only when the position changed, with the signed count as its info.
  if (moved != 0) DataEvent(deDataSetScroll, moved);
  Fire(AfterScroll);
  return moved;
}

void TDataSet::UpdateCursorPos() {
  // Only records already on the cursor (bfCurrent) can be returned to. Appended or inserted
  // buffers are skipped.
  if (hasRecord_ && activeBuffer_ && GetBookmarkFlag(activeBuffer_) == bfCurrent)
    InternalSetToRecord(activeBuffer_);
}

void TDataSet::Resync() {
  CheckActive();
  // Tries the current record, then the next, then the prior one. Example: after the last record is
  // deleted, current and next fail and prior yields the new last record.
  hasRecord_ = Fetch(activeBuffer_, gmCurrent) || Fetch(activeBuffer_, gmNext) ||
               Fetch(activeBuffer_, gmPrior);
  bof_ = eof_ = !hasRecord_;
  DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  Fire(BeforeRefresh);
  // The position is fixed before InternalRefresh so that the Resync which follows re-reads the
  // same record where it still exists.
  UpdateCursorPos();
  InternalRefresh();
  Resync();
  Fire(AfterRefresh);
}

// ---------------------------------------------------------------- bookmarks

TBookmark TDataSet::GetBookmark() const {
  TBookmark bookmark;
  ReadBookmark(bookmark);
  return bookmark;
}

void TDataSet::ReadBookmark(TBookmark& bookmark) const {
  // No active bookmarkable record leaves an empty bookmark, which GotoBookmark ignores.
  if (!Active() || !hasRecord_ || BookmarkSize() <= 0 ||
      GetBookmarkFlag(activeBuffer_) != bfCurrent)
    return bookmark.clear();
  bookmark.resize(static_cast<size_t>(BookmarkSize()));
  GetBookmarkData(activeBuffer_, bookmark.data());
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  // An empty bookmark is ignored before any check or event.
  if (bookmark.empty()) return;
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalGotoBookmarkAndResync(bookmark);
  Fire(AfterScroll);
}

void TDataSet::InternalGotoBookmarkAndResync(const TBookmark& bookmark) {
  InternalGotoBookmark(bookmark.data());
  Resync();
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
  // Checks only the activity and the size, not whether the record still exists.
  return Active() && !bookmark.empty() && static_cast<int>(bookmark.size()) == BookmarkSize();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  // Example: an empty a against a non-empty b answers 1, because absent bookmarks sort after
  // present ones.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  // When the common prefix is equal, the shorter bookmark sorts first: {1,2} against {1,2,0} gives
  // -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// ---------------------------------------------------------------- notices and states

void TDataSet::AddDataSource(TDataSource* source) { dataSources_.push_back(source); }

void TDataSet::RemoveDataSource(TDataSource* source) {
  // Erase-remove also drops repeated registrations of the same source.
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source),
                     dataSources_.end());
}

bool TDataSet::IsLinkedTo(const TDataSource* source) const {
  // Walks up the master chain. The depth cap of 1000 stops a cycle of masters, and a source still
  // present at the cap counts as linked.
  for (int depth = 0; source && depth < 1000; ++depth) {
    const TDataSet* dataSet = source->DataSet();
    if (!dataSet) return false;
    if (dataSet == this) return true;
    source = dataSet->GetDataSource();
  }
  return source != nullptr;
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  // For deFieldChange, info carries the TField pointer. Modified and calculated fields are updated
  // before the silence and disable checks, so this still happens in temporary states. Changes to
  // non-data fields never set modified_.
  if (event == deFieldChange) {
    const auto* field = reinterpret_cast<TField*>(info);
    if (field && field->FieldKind() == fkData && (state_ == dsEdit || state_ == dsInsert)) {
      modified_ = true;
      GetCalcFields(activeBuffer_);
    }
  }
  if (silentCount_ > 0) return;
  if (disableCount_ > 0) {
    // While disabled, a close or a layout change upgrades the notice held back to deLayoutChange.
    // Otherwise it stays the deDataSetChange that DisableControls set.
    if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange)
      enableEvent_ = deLayoutChange;
    return;
  }
  // Iterates over a copy so a source can unregister while the notices are being sent.
  for (TDataSource* source : std::vector<TDataSource*>(dataSources_))
    source->DataEvent(event, info);
}

void TDataSet::DisableControls() {
  // Only the outermost DisableControls records the state and resets the notice held back.
  if (disableCount_++ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
}

void TDataSet::EnableControls() {
  // An unbalanced EnableControls is ignored, and only the call that brings the count to zero sends
  // notices.
  if (disableCount_ == 0 || --disableCount_ > 0) return;
  if (disableState_ != state_) DataEvent(deUpdateState, 0);
  // Example: disabled in browse state and then closed, enabling sends deUpdateState but no change
  // notice, because the dataset is now inactive.
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
}

void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  // Every real state change clears modified_, so a new edit or insert starts out unmodified.
  modified_ = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState state) {
  const TDataSetState old = state_;
  state_ = state;
  // Temporary states nest, and each SetTempState must be paired with a RestoreState to end the
  // silence.
  ++silentCount_;
  return old;
}

void TDataSet::RestoreState(TDataSetState state) {
  state_ = state;
  if (silentCount_ > 0) --silentCount_;
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
}

// ---------------------------------------------------------------- calculated fields, filter

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (calcFieldsSize_ == 0 || !buffer) return;
  const TDataSetState saved = SetTempState(dsCalcFields);
  // The previous calculation buffer is saved and restored, so a calculation nested inside
  // OnCalcFields gets its buffer back.
  TRecordBuffer previous = calcBuffer_;
  calcBuffer_ = buffer;
  try {
    // Clearing first makes any calculated field the event does not set read as null.
    ClearCalcFields(buffer);
    Fire(OnCalcFields);
  } catch (...) {
    calcBuffer_ = previous;
    RestoreState(saved);
    throw;
  }
  calcBuffer_ = previous;
  RestoreState(saved);
}

bool TDataSet::FilterAccepts(TRecordBuffer buffer) {
  // accept starts true, so the handler has to set it to false to reject a record.
  if (!filtered_ || !OnFilterRecord) return true;
  const TDataSetState saved = SetTempState(dsFilter);
  filterBuffer_ = buffer;
  bool accept = true;
  try {
    OnFilterRecord(*this, accept);
  } catch (...) {
    filterBuffer_ = nullptr;
    RestoreState(saved);
    throw;
  }
  filterBuffer_ = nullptr;
  RestoreState(saved);
  return accept;
}

void TDataSet::SetFiltered(bool value) {
  if (value == filtered_) return;
  // A pending edit is posted or cancelled before the filter changes.
  if (Active()) CheckBrowseMode();
  filtered_ = value;
  if (Active()) {
    UpdateCursorPos();
    // The active record is re-read under the new filter, and Resync moves on to a neighbouring
    // record when it is rejected.
    Resync();
  }
}

bool TDataSet::ReadCalcField(const uint8_t* calcArea, const TField& field, void* dest) {
  const uint8_t* slot = calcArea + field.Offset();
  // A null byte of 0 means null. A null dest only tests for null.
  if (slot[0] == 0) return false;
  if (dest) std::memcpy(dest, slot + 1, static_cast<size_t>(field.DataSize()));
  return true;
}

void TDataSet::WriteCalcField(uint8_t* calcArea, const TField& field, const void* src) {
  uint8_t* slot = calcArea + field.Offset();
  // A null src stores null and zeroes the data, so no old bytes remain.
  slot[0] = src ? 1 : 0;
  if (src)
    std::memcpy(slot + 1, src, static_cast<size_t>(field.DataSize()));
  else
    std::memset(slot + 1, 0, static_cast<size_t>(field.DataSize()));
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField& field, TBlobStreamMode) {
  // Fields of a dataset that does not override this have no blob stream and always raise.
  throw EDatabaseError("Field '" + field.DisplayName() + "' has no blob stream");
}

}  // namespace db

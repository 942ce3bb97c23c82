// Editing: append, insert, edit, post, cancel and delete with their events.
#include "toolkit/db/DataSet.h"

namespace db {
namespace {

bool editing(TDataSetState state) { return state == dsEdit || state == dsInsert; }

}  // namespace

void TDataSet::BeginInsertAppend() {
  // A pending edit is resolved first, and then the read-only check runs, before any insert event
  // fires.
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  // Read in place: appending many rows makes no allocation for it.
  ReadBookmark(insertReturn_);
  UpdateCursorPos();
  // The derived insert happens at the cursor position of the active record, which is set just
  // before.
  InternalInsert();
}

void TDataSet::EndInsertAppend() {
  // The new record counts as present and at neither end.
  hasRecord_ = true;
  bof_ = eof_ = false;
  SetState(dsInsert);
  try {
    Fire(OnNewRecord);
  } catch (...) {
    // A failing OnNewRecord undoes the insert and returns to the saved bookmark, or to the first
    // record when there was none, before rethrowing.
    InternalCancel();
    SetState(dsBrowse);
    if (!insertReturn_.empty())
      InternalGotoBookmark(insertReturn_.data());
    else
      InternalFirst();
    Resync();
    throw;
  }
  // Values set in OnNewRecord do not count as changes, so CheckBrowseMode cancels an insert that
  // nothing changed afterwards.
  modified_ = false;
  DataEvent(deDataSetChange, 0);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::Append() {
  BeginInsertAppend();
  InternalInitRecord(activeBuffer_);
  ClearCalcFields(activeBuffer_);
  // bfEOF marks the buffer as appended, and UpdateCursorPos leaves the cursor alone for it.
  SetBookmarkFlag(activeBuffer_, bfEOF);
  EndInsertAppend();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  InternalInitRecord(activeBuffer_);
  ClearCalcFields(activeBuffer_);
  SetBookmarkFlag(activeBuffer_, bfInserted);
  EndInsertAppend();
}

void TDataSet::Edit() {
  if (editing(state_)) return;
  CheckActive();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  // On an empty dataset, Edit starts an append instead.
  if (!hasRecord_) return Append();
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforeEdit);
  UpdateCursorPos();
  InternalEdit();
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  Fire(AfterEdit);
}

void TDataSet::UpdateRecord() {
  if (!editing(state_)) throw EDatabaseError("Dataset not in edit or insert mode");
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < fields_.Count(); ++i) {
    const TField& field = fields_[i];
    if (field.Required() && !field.ReadOnly() && field.FieldKind() == fkData &&
        field.DataType() != ftAutoInc && field.IsNull())
      throw EDatabaseError("Field '" + field.DisplayName() + "' must have a value");
  }
}

void TDataSet::PostRecord(bool fireBeforePost) {
  CheckActive();
  // UpdateRecord raises outside edit or insert state, so a Post while browsing fails here.
  UpdateRecord();
  DataEvent(deCheckBrowseMode, 0);
  if (fireBeforePost) Fire(BeforePost);
  CheckRequiredFields();
  InternalPost();
  SetState(dsBrowse);
  // Resync re-reads the posted record from the cursor position the derived post left.
  Resync();
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  if (!editing(state_)) return;
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforeCancel);
  // The state is captured before InternalCancel and SetState change it.
  const bool wasInsert = state_ == dsInsert;
  InternalCancel();
  SetState(dsBrowse);
  // A cancelled edit returns to its own record. A cancelled insert returns to the bookmark saved
  // before it, or to the first record when none was saved, for example from an empty dataset.
  if (!wasInsert)
    UpdateCursorPos();
  else if (!insertReturn_.empty())
    InternalGotoBookmark(insertReturn_.data());
  else
    InternalFirst();
  Resync();
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting during an insert only discards the record that was never posted.
  if (state_ == dsInsert) return Cancel();
  if (!hasRecord_) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  UpdateCursorPos();
  InternalDelete();
  SetState(dsBrowse);
  Resync();
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (!editing(state_)) return;
  UpdateRecord();
  // Example: Edit followed by no field change leads to Cancel here, while any change to a data
  // field leads to Post.
  if (modified_)
    Post();
  else
    Cancel();
}

void TDataSet::InternalPost() { throw EDatabaseError("Cannot modify a read-only dataset"); }

void TDataSet::InternalDelete() { throw EDatabaseError("Cannot modify a read-only dataset"); }

}  // namespace db

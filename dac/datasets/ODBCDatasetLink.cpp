/*
 * Keeps a detail dataset in step with its master. An activation change or a move to another record
 * closes the detail and opens it again, but only while the master is active and not setting a key.
 */
#include "dac/datasets/ODBCDatasetLink.h"

#include "dac/datasets/ODBCCustomDataset.h"

namespace dac {

void TODBCDataLink::ActiveChanged() { RefreshDetail(); }

void TODBCDataLink::RecordChanged(db::TField* field) {
  // A null field means the whole record changed, not one field.
  if (field == nullptr) RefreshDetail();
}

void TODBCDataLink::CheckBrowseMode() {
  if (detail_.Active()) detail_.CheckBrowseMode();
}

void TODBCDataLink::RefreshDetail() {
  if (!detail_.Active()) return;
  detail_.DisableControls();
  try {
    detail_.Close();
    db::TDataSet* master = DataSet();
    if (master && master->Active() && master->State() != db::dsSetKey) detail_.Open();
  } catch (...) {
    // Controls are enabled again even when reopening fails.
    detail_.EnableControls();
    throw;
  }
  detail_.EnableControls();
}

}  // namespace dac

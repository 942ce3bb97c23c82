#pragma once
// Suspends the grids' view of a table for a command, so that they redraw once at its end,
// however it ends; and the notices of another dataset (a lookup's list) likewise.
#include "toolkit/db/MemTable.h"

namespace conversion {

class TViewSuspension {
 public:
  explicit TViewSuspension(db::TMemTable& table) : table_(table) { table_.BeginUpdate(); }
  ~TViewSuspension() { table_.EndUpdate(); }
  TViewSuspension(const TViewSuspension&) = delete;
  TViewSuspension& operator=(const TViewSuspension&) = delete;

 private:
  db::TMemTable& table_;
};

class TControlsSuspension {
 public:
  explicit TControlsSuspension(db::TDataSet& dataSet) : dataSet_(dataSet) {
    dataSet_.DisableControls();
  }
  ~TControlsSuspension() { dataSet_.EnableControls(); }
  TControlsSuspension(const TControlsSuspension&) = delete;
  TControlsSuspension& operator=(const TControlsSuspension&) = delete;

 private:
  db::TDataSet& dataSet_;
};

}  // namespace conversion

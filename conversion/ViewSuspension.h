#pragma once
// Suspends the grids' view of a table for a command, so that they redraw once at its end,
// however it ends.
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

}  // namespace conversion

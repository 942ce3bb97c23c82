// What tells the user what the main grid shows: the filters and grouping in force, with a
// click to clear them, and the products counted under the grid.
#include <QVBoxLayout>

#include "conversion/WorkingTables.h"
#include "conversion/window/ProductStatusLine.h"
#include "conversion/window/UPlgExecute.h"
#include "toolkit/ui/DataGrid.h"
#include "toolkit/ui/GridFilterBar.h"

namespace conversion {

void TPlgExecuteFRM::BuildGridNotices() {
  auto* page = qobject_cast<QVBoxLayout*>(TS_Preview_->layout());
  FilterBar_ = new ui::TGridFilterBar(Grid_, TS_Preview_);
  page->insertWidget(0, FilterBar_);
  LBL_Status_ = new TProductStatusLine(*Grid_, fields::kModify, TS_Preview_);
  page->addWidget(LBL_Status_);
}

}  // namespace conversion

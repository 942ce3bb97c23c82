#pragma once
// The grid tests' world: one QApplication (offscreen), a products table with the editing rule
// of the conversion's before-post event, a tax list, and a banded grid over them shown in a
// window of its own.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/GridWorld.h"
#include "toolkit/db/DataLink.h"
#include "toolkit/db/MemTable.h"
#include "toolkit/ui/DataGrid.h"

namespace uitest {

class GridTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A second grid configured the same way over the same table.
  std::unique_ptr<ui::TDataGrid> MakeGrid();
  // Column index of a field in grid.
  int Col(const std::string& field) const;
  QModelIndex Cell(int tableRow, const std::string& field) const;
  // The table row whose PRODUCT_CODE is code.
  int RowOf(int code) const;
  // Centre of a cell in the view's viewport.
  QPoint CellCenter(int tableRow, const std::string& field) const;
  db::Variant Value(int code, const std::string& field);
  std::vector<int> ShownCodes() const;

  db::TMemTable taxes;
  db::TMemTable products;
  db::TDataSource taxSource{&taxes};
  db::TDataSource productSource{&products};
  std::unique_ptr<ui::TDataGrid> grid;
  int beforePosts = 0;
  std::vector<std::string> errors;
};

// Lets queued events (pop-ups, deferred layouts) run and closed editors go.
void Settle();

}  // namespace uitest

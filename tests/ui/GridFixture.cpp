/*
 * Sets up the world each grid test starts from. A global gtest environment creates one
 * QApplication before the first test and destroys it after the last. GridTest::SetUp fills the tax
 * and product tables, attaches a before-post handler that counts posts and marks rows with a new
 * tax, then builds and shows a grid whose edit errors it collects. The helpers turn product codes
 * and field names into table rows, grid columns, view indexes and points, so tests can address
 * cells the way a user sees them.
 */
#include "tests/ui/GridFixture.h"

#include <QApplication>
#include <QTreeView>

#include "toolkit/db/DataSet.h"
#include "toolkit/db/VariantConvert.h"

namespace uitest {
namespace {

class TUiEnvironment : public testing::Environment {
 public:
  void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  // QApplication keeps references to argc and argv for its whole life, so they are members that
  // outlive SetUp rather than locals.
  int argc_ = 1;
  char name_[16] = "ui_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new TUiEnvironment);

}  // namespace

void Settle() {
  QCoreApplication::processEvents();
  // processEvents outside an event loop does not run deleteLater, so deferred deletes are sent
  // explicitly; otherwise a closed editor could still be found by findChild.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void GridTest::SetUp() {
  MakeTaxes(taxes);
  MakeProducts(products, DefaultProducts());
  // The conversion's rule: a row with a new tax is marked.
  products.BeforePost = [this](db::TDataSet& table) {
    ++beforePosts;
    // An empty tax field counts as 0 here, so a table tax of 3 with an empty direct tax sums to 3
    // and marks the row. The rule only ever sets MODIFY to 1 and never clears it.
    const int newTax = table.FieldByName("NEW_TABLE_TAX").AsInteger() +
                       table.FieldByName("NEW_DIRECT_TAX").AsInteger();
    if (newTax != 0) table.FieldByName("MODIFY").SetAsInteger(1);
  };
  grid = MakeGrid();
  grid->OnEditError = [this](const std::string& message) { errors.push_back(message); };
  grid->resize(900, 400);
  grid->show();
  Settle();
}

void GridTest::TearDown() {
  grid.reset();
  // The handler captures this, so it is cleared before the fixture goes away.
  products.BeforePost = nullptr;
}

std::unique_ptr<ui::TDataGrid> GridTest::MakeGrid() {
  auto made = std::make_unique<ui::TDataGrid>();
  ConfigureGrid(*made, productSource, taxSource);
  return made;
}

int GridTest::Col(const std::string& field) const {
  const ui::TGridColumn* column = grid->ColumnByField(field);
  return column ? column->Index() : -1;
}

QModelIndex GridTest::Cell(int tableRow, const std::string& field) const {
  return grid->ViewIndex(tableRow, Col(field));
}

int GridTest::RowOf(int code) const {
  // This is a linear scan by value that returns -1 when no row has the code.
  for (int row = 0; row < products.RowCount(); ++row)
    if (db::VarToInt(products.CellValue(row, products.FieldByName("PRODUCT_CODE").Index())) == code)
      return row;
  return -1;
}

QPoint GridTest::CellCenter(int tableRow, const std::string& field) const {
  return grid->View()->visualRect(Cell(tableRow, field)).center();
}

db::Variant GridTest::Value(int code, const std::string& field) {
  return products.CellValue(RowOf(code), products.FieldByName(field).Index());
}

std::vector<int> GridTest::ShownCodes() const {
  std::vector<int> codes;
  // Each key holds the row's key-field values; ConfigureGrid makes PRODUCT_CODE the only key
  // field, so at(0) is the code.
  for (const ui::TRowKey& key : grid->ShownRowKeys()) codes.push_back(db::VarToInt(key.at(0)));
  return codes;
}

}  // namespace uitest

// A command that changes a column in every row of a long list: the grid shows the new values,
// the rows in view painted again.
#include <QEvent>
#include <QObject>

#include "tests/ui/GridFixture.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/GridTableModel.h"
#include "toolkit/ui/GridView.h"

namespace uitest {
namespace {

class TPaintCount : public QObject {
 public:
  int Paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return QObject::eventFilter(watched, event);
  }
};

class WideChangeTest : public GridTest {
 protected:
  void AddProducts(int count) {
    products.BeginUpdate();
    for (int code = 1000; code < 1000 + count; ++code) {
      products.Append();
      products.FieldByName("PRODUCT_CODE").SetAsInteger(code);
      products.FieldByName("PRODUCT_NAME").SetAsString("Artigo " + std::to_string(code));
      products.FieldByName("FAMILY_NAME").SetAsString("Mercearia");
      products.FieldByName("PRICE").SetAsFloat(1.5);
      products.Post();
    }
    products.EndUpdate();
    Settle();
  }
  // What a command over the whole list does: one field changed in every row, the grids told
  // once at the end.
  void ChooseInEveryRow(int tax) {
    ui::TGridFieldChange change(*grid->TableModel(), {"NEW_TABLE_TAX"});
    products.BeginUpdate();
    for (products.First(); !products.Eof(); products.Next()) {
      products.Edit();
      products.FieldByName("NEW_TABLE_TAX").SetAsInteger(tax);
      products.Post();
    }
    products.EndUpdate();
  }
};

TEST_F(WideChangeTest, EveryRowChangedIsPaintedAgain) {
  AddProducts(5000);
  ui::TGridView* view = grid->View();
  const QModelIndex shown = view->indexAt(QPoint(5, 5));
  ASSERT_TRUE(shown.isValid());
  TPaintCount paints;
  view->viewport()->installEventFilter(&paints);

  ChooseInEveryRow(2);
  Settle();

  EXPECT_GT(paints.Paints, 0) << "the rows in view were not painted again";
  const QModelIndex tax = shown.siblingAtColumn(Col("NEW_TABLE_TAX"));
  EXPECT_FALSE(tax.data().toString().isEmpty()) << "the row in view has no tax name";
  EXPECT_EQ(db::VarToInt(Value(1200, "NEW_TABLE_TAX")), 2);
  view->viewport()->removeEventFilter(&paints);
}

}  // namespace
}  // namespace uitest

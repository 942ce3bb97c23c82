// The focus: read-only columns never take it, the focused row is the dataset's record (both
// ways), focusing by key, and the popup menu of a right click on a row.
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "tests/ui/GridFixture.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/db/VariantConvert.h"

namespace uitest {
namespace {

// Fixture that sends a context-menu event straight to the grid's viewport, without the window
// system delivering a real right click.
class FocusTest : public GridTest {
 protected:
  QWidget* viewport() { return grid->View()->viewport(); }
  // Builds a mouse-reason context-menu event at pos in viewport coordinates, maps the same point
  // to global coordinates, and delivers it synchronously.
  void RightClick(const QPoint& pos) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(viewport(), &event);
  }
};

TEST_F(FocusTest, ClickingAReadOnlyCellFocusesItsRowButNotTheColumn) {
  // Clicking an editable cell first puts the focus on that column, so the next click can show it
  // is kept.
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, CellCenter(RowOf(202), "NEW_DIRECT_TAX"));
  ASSERT_EQ(grid->FocusedFieldName(), "NEW_DIRECT_TAX");
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, CellCenter(RowOf(301), "PRODUCT_NAME"));
  EXPECT_EQ(grid->FocusedRow(), RowOf(301));
  // The clicked column is read-only, so the row moves but the column focus stays where it was.
  EXPECT_EQ(grid->FocusedFieldName(), "NEW_DIRECT_TAX") << "the focused column stays";
  EXPECT_EQ(products.FieldByName("PRODUCT_CODE").AsInteger(), 301)
      << "the record follows the focus";
  products.Edit();
  products.FieldByName("NEW_DIRECT_TAX").SetAsInteger(2);
  // FocusedValue reads the field as edited, before Post, not the stored cell.
  EXPECT_EQ(db::VarToInt(grid->FocusedValue()), 2) << "the pending value";
  products.Cancel();
  // After Cancel the edit is dropped and the field's stored value, empty for product 301, comes
  // back as null.
  EXPECT_TRUE(grid->FocusedValue().IsNull());
}

TEST_F(FocusTest, KeyboardSkipsReadOnlyColumns) {
  ASSERT_TRUE(grid->FocusRow(RowOf(101), Col("NEW_TABLE_TAX")));
  grid->View()->setFocus();
  // Left of NEW_TABLE_TAX there are only read-only columns, so the focus does not move.
  QTest::keyClick(grid->View(), Qt::Key_Left);
  EXPECT_EQ(grid->FocusedFieldName(), "NEW_TABLE_TAX") << "nothing focusable to the left";
  QTest::keyClick(grid->View(), Qt::Key_Right);
  EXPECT_EQ(grid->FocusedFieldName(), "NEW_DIRECT_TAX");
  QTest::keyClick(grid->View(), Qt::Key_Right);
  // MODIFY is the last column, so the second press finds nothing further right and leaves the
  // focus there.
  QTest::keyClick(grid->View(), Qt::Key_Right);
  EXPECT_EQ(grid->FocusedFieldName(), "MODIFY");
  // Home and End must each still land on an editable column.
  QTest::keyClick(grid->View(), Qt::Key_Home);
  QTest::keyClick(grid->View(), Qt::Key_End);
  EXPECT_NE(grid->FocusedColumn(), nullptr);
  EXPECT_FALSE(grid->FocusedColumn()->ReadOnly());
}

TEST_F(FocusTest, AskingForAReadOnlyColumnGivesAFocusableOne) {
  // PRICE is read-only, so the grid focuses an editable column of row 203 instead and still
  // reports success.
  ASSERT_TRUE(grid->FocusRow(RowOf(203), Col("PRICE")));
  ASSERT_NE(grid->FocusedColumn(), nullptr);
  EXPECT_FALSE(grid->FocusedColumn()->ReadOnly());
}

TEST_F(FocusTest, AGridOfReadOnlyColumnsFocusesRowsButNoColumn) {
  // Every column is made read-only, leaving no column the focus can take.
  for (int c = 0; c < grid->ColumnCount(); ++c) grid->Column(c).SetReadOnly(true);
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, CellCenter(RowOf(202), "PRODUCT_NAME"));
  EXPECT_EQ(grid->FocusedRow(), RowOf(202));
  EXPECT_EQ(grid->FocusedColumn(), nullptr);
  EXPECT_EQ(grid->FocusedFieldName(), "");
  // The row key is the product code, so a row can be identified without a focused column.
  EXPECT_EQ(grid->FocusedRowKey(), ui::TRowKey{db::Variant(int32_t(202))});
}

TEST_F(FocusTest, TheFocusFollowsTheDatasetsRecord) {
  // Moving the dataset's record moves the grid's focused row, the reverse of the click test above.
  products.Locate("PRODUCT_CODE", db::Variant(int32_t(302)));
  EXPECT_EQ(grid->FocusedRow(), RowOf(302));
  products.First();
  EXPECT_EQ(grid->FocusedRow(), 0);
}

TEST_F(FocusTest, FocusByKeyFindsTheRowAndOpensItsGroup) {
  // Grouping by family puts each row under a group row, which FocusRowByKey has to expand.
  grid->SetGroupFields({"FAMILY_NAME"});
  ASSERT_TRUE(grid->FocusRowByKey({db::Variant(int32_t(202))}));
  EXPECT_EQ(grid->FocusedRowKey(), ui::TRowKey{db::Variant(int32_t(202))});
  EXPECT_TRUE(grid->View()->isExpanded(grid->View()->currentIndex().parent()));
  // An unknown key returns false.
  EXPECT_FALSE(grid->FocusRowByKey({db::Variant(int32_t(777))}));
  grid->SetColumnFilter("FAMILY_NAME", {QSet<QString>{"Bebidas"}, QString()});
  // A row hidden by a filter cannot take the focus even though its key exists.
  EXPECT_FALSE(grid->FocusRowByKey({db::Variant(int32_t(301))})) << "filtered out";
}

TEST_F(FocusTest, RightClickOnARowFocusesItAndOpensThePopupMenu) {
  // Actions added to the grid's popup menu are the ones the right click shows.
  QAction* applyAll = grid->PopupMenu()->addAction("Aplicar a todos");
  ASSERT_TRUE(grid->FocusRow(RowOf(101), Col("NEW_TABLE_TAX")));
  RightClick(CellCenter(RowOf(203), "FAMILY_NAME"));
  QMenu* menu = grid->findChild<QMenu*>("PM_Operations");
  ASSERT_EQ(menu, grid->PopupMenu());
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(grid->FocusedRow(), RowOf(203));
  // The right click moves only the row; the focused column stays NEW_TABLE_TAX though the click
  // was on FAMILY_NAME.
  EXPECT_EQ(grid->FocusedFieldName(), "NEW_TABLE_TAX");
  bool ran = false;
  QObject::connect(applyAll, &QAction::triggered, [&ran] { ran = true; });
  applyAll->trigger();
  EXPECT_TRUE(ran);
  menu->hide();
  // A point under the last row hits no row, so no menu opens.
  RightClick(QPoint(5, viewport()->height() - 3));  // below the last row
  EXPECT_FALSE(menu->isVisible());
}

}  // namespace
}  // namespace uitest

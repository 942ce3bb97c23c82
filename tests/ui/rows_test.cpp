// Sorting, filtering and grouping, and the rows the grid gives as shown: every row that passes
// the filter, in the grid's order, rows of collapsed groups included.
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/GridFixture.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/GridFilterPopup.h"

namespace uitest {
namespace {

using Codes = std::vector<int>;

// Fixture for sorting, filtering and grouping through the grid and its banded header; the expected
// code lists depend on the product rows the GridTest fixture loads.
class RowsTest : public GridTest {
 protected:
  ui::TBandedHeaderView* header() { return grid->Header(); }
  // Clicks 12 px into the column's section and 6 px above the header's bottom edge, in the lower
  // row of the banded header, because clicks in the band row at the top do not sort (see the next
  // test).
  void ClickHeader(const std::string& field) {
    const int column = Col(field);
    QTest::mouseClick(
        header()->viewport(), Qt::LeftButton, {},
        QPoint(header()->sectionViewportPosition(column) + 12, header()->height() - 6));
  }
};

// One header click sorts by that column and a second click on it reverses the order; clicking
// another column then sorts by that column instead.
TEST_F(RowsTest, ClickingAHeaderSortsAscendingThenDescending) {
  ClickHeader("PRODUCT_NAME");
  EXPECT_EQ(grid->SortField(), "PRODUCT_NAME");
  EXPECT_EQ(ShownCodes(), (Codes{101, 203, 201, 103, 302, 202, 301, 102}));
  ClickHeader("PRODUCT_NAME");
  EXPECT_EQ(grid->SortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(ShownCodes(), (Codes{102, 301, 202, 302, 103, 201, 203, 101}));
  ClickHeader("PRICE");
  EXPECT_EQ(ShownCodes(), (Codes{103, 101, 102, 203, 301, 302, 201, 202}));
}

TEST_F(RowsTest, ClicksInTheBandRowDoNotSort) {
  // y = 3 falls in the band row at the top of the header, so the sort field stays empty.
  QTest::mouseClick(header()->viewport(), Qt::LeftButton, {},
                    QPoint(header()->sectionViewportPosition(Col("PRICE")) + 12, 3));
  EXPECT_EQ(grid->SortField(), "");
}

// Filters on different columns combine: the text filter on PRODUCT_NAME narrows the rows the
// FAMILY_NAME tick list already kept, and std::nullopt means no tick list for that column.
TEST_F(RowsTest, FilterByTickedValuesAndByText) {
  grid->SetColumnFilter("FAMILY_NAME", {QSet<QString>{"Bebidas", "Sobremesas"}, QString()});
  EXPECT_EQ(ShownCodes(), (Codes{101, 102, 103, 301, 302}));
  grid->SetColumnFilter("PRODUCT_NAME", {std::nullopt, "U"});
  EXPECT_EQ(ShownCodes(), (Codes{101, 102, 301, 302})) << "text contained, case ignored";
  grid->ClearFilters();
  EXPECT_EQ(ShownCodes().size(), 8u);
}

TEST_F(RowsTest, FilterDropDownListsTheDistinctValuesToTick) {
  // The filter button sits inside the section, so the same click must open the popup without
  // sorting.
  const QRect button = header()->FilterButtonRect(Col("FAMILY_NAME"));
  QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, button.center());
  auto* popup = grid->findChild<ui::TGridFilterPopup*>("FilterPopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(grid->SortField(), "") << "the button does not sort";
  QListWidget* values = popup->findChild<QListWidget*>("FilterValues");
  ASSERT_EQ(values->count(), 3);
  EXPECT_EQ(values->item(0)->text(), "Bebidas");
  EXPECT_EQ(values->item(2)->text(), "Sobremesas");
  values->setCurrentRow(1);
  // Space toggles the tick on the current item, row 1, which is "Pratos" since the values are
  // listed in order.
  QTest::keyClick(values, Qt::Key_Space);  // unticks "Pratos"
  QTest::mouseClick(popup->findChild<QPushButton*>("FilterOk"), Qt::LeftButton);
  EXPECT_EQ(ShownCodes(), (Codes{101, 102, 103, 301, 302}));
  EXPECT_TRUE(header()->IsFiltered(Col("FAMILY_NAME")));

  // Reopening shows the filter as applied: "Pratos" still unticked. Typing "mesa" adds a text
  // filter on top of the ticks, so only the Sobremesas rows 301 and 302 remain.
  QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, button.center());
  popup = grid->findChild<ui::TGridFilterPopup*>("FilterPopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->findChild<QListWidget*>("FilterValues")->item(1)->checkState(), Qt::Unchecked);
  QTest::keyClicks(popup->findChild<QLineEdit*>("FilterText"), "mesa");
  QTest::mouseClick(popup->findChild<QPushButton*>("FilterOk"), Qt::LeftButton);
  EXPECT_EQ(ShownCodes(), (Codes{301, 302}));
  Settle();
  QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, button.center());
  popup = grid->findChild<ui::TGridFilterPopup*>("FilterPopup");
  // FilterClear drops the whole column filter, ticks and text, so the column reports no active
  // filter and all 8 rows return.
  QTest::mouseClick(popup->findChild<QPushButton*>("FilterClear"), Qt::LeftButton);
  EXPECT_EQ(ShownCodes().size(), 8u);
  EXPECT_FALSE(grid->ColumnFilter("FAMILY_NAME").Active());
}

// With grouping, the view's top level holds one row per group, captioned "Família: <value>
// (<count>)", and each group's rows are its children.
TEST_F(RowsTest, GroupsAreRowsWithTheirRowsAsChildrenAndCollapse) {
  grid->SetGroupFields({"FAMILY_NAME"});
  QAbstractItemModel* model = grid->View()->model();
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->index(0, 0).data().toString(), "Família: Bebidas (3)");
  EXPECT_EQ(model->rowCount(model->index(1, 0)), 3);
  const QModelIndex pratos = model->index(1, 0);
  EXPECT_FALSE(grid->View()->isExpanded(pratos));
  // pratos.sibling(1, ...) is still top-level row 1, the Pratos group row, so y is that row's
  // centre; x = indentation / 2 hits the expand mark in the indent.
  const int y = grid->View()->visualRect(pratos.sibling(1, Col("PRODUCT_NAME"))).center().y();
  QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, {},
                    QPoint(grid->View()->indentation() / 2, y));
  EXPECT_TRUE(grid->View()->isExpanded(pratos)) << "a click on the mark opens the group";
  QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, {},
                    QPoint(grid->View()->indentation() / 2, y));
  EXPECT_FALSE(grid->View()->isExpanded(pratos));
}

// The caption is drawn across the row even though the first column is hidden.
TEST_F(RowsTest, GroupRowsShowTheirCaptionWhateverColumnIsFirst) {
  grid->SetGroupFields({"FAMILY_NAME"});
  const QModelIndex first = grid->View()->model()->index(0, Col("PRODUCT_NAME"));
  const QRect row = grid->View()->visualRect(first);
  ASSERT_TRUE(row.isValid());
  const QImage image = grid->View()->viewport()->grab().toImage();
  // The grab is in device pixels, so view coordinates are scaled by the ratio. The background is
  // sampled at x = 2 just below the row's top, and more than 10 differing pixels along the row's
  // centre line from the indent to x = 200 means text was drawn.
  const qreal ratio = image.devicePixelRatio();
  const QColor background = image.pixelColor(int(2 * ratio), int(row.top() * ratio + 1));
  int ink = 0;
  for (int x = grid->View()->indentation(); x < 200; ++x)
    if (image.pixelColor(int(x * ratio), int(row.center().y() * ratio)) != background) ++ink;
  EXPECT_GT(ink, 10) << "text in the group row";
}

TEST_F(RowsTest, ShownRowsFollowFilterAndOrderAndIncludeCollapsedGroups) {
  grid->SetSort("PRICE", Qt::DescendingOrder);
  grid->SetColumnFilter("FAMILY_NAME", {QSet<QString>{"Pratos", "Sobremesas"}, QString()});
  grid->SetGroupFields({"FAMILY_NAME"});
  grid->View()->collapseAll();
  // Groups sort ascending (Pratos, then Sobremesas) while rows sort by price descending inside
  // each group, and rows of collapsed groups still count as shown.
  const Codes expected{202, 201, 203, 302, 301};  // groups ascending, prices descending inside
  EXPECT_EQ(ShownCodes(), expected);
  grid->View()->expandAll();
  EXPECT_EQ(ShownCodes(), expected) << "expansion changes nothing";
  grid->SetSort("FAMILY_NAME", Qt::DescendingOrder);
  EXPECT_EQ(ShownCodes(), (Codes{301, 302, 201, 202, 203}))
      << "sorting by the grouped column turns the groups";
}

TEST_F(RowsTest, EditingASortedValueKeepsTheFocusOnTheSameRow) {
  // Sorts by NEW_TABLE_TAX with the default order. The setData call below writes 2 through the
  // view's model into the focused row, which moves it in the order, and the focus must follow it
  // by key rather than stay on the row position.
  grid->SetSort("NEW_TABLE_TAX");
  ASSERT_TRUE(grid->FocusRowByKey({db::Variant(int32_t(101))}));
  ASSERT_TRUE(
      grid->View()->model()->setData(grid->View()->currentIndex().sibling(
                                         grid->View()->currentIndex().row(), Col("NEW_TABLE_TAX")),
                                     2));
  EXPECT_EQ(grid->FocusedRowKey(), ui::TRowKey{db::Variant(int32_t(101))});
  EXPECT_EQ(ShownCodes().back(), 101) << "resorted: Reduzida 6% last";
}

TEST_F(RowsTest, AnUpdateLockSuspendsPaintingUntilItsOutermostEnd) {
  // Update locks nest: the inner locker's end does not re-enable painting, only the outermost
  // EndUpdate does.
  grid->BeginUpdate();
  {
    ui::TGridUpdateLocker inner(*grid);
    EXPECT_FALSE(grid->View()->updatesEnabled());
  }
  EXPECT_TRUE(grid->Updating());
  EXPECT_FALSE(grid->View()->updatesEnabled());
  grid->EndUpdate();
  EXPECT_FALSE(grid->Updating());
  EXPECT_TRUE(grid->View()->updatesEnabled());
  grid->EndUpdate();  // unbalanced: ignored
  EXPECT_FALSE(grid->Updating());
}

// What the conversion window's "apply to all" does with the grid: one value to every shown
// row through the dataset, one refresh, the focus back on the same product.
TEST_F(RowsTest, ApplyToAllShownRowsPostsEachAndReturnsToTheFocusedProduct) {
  // The filter leaves the three Bebidas rows 101, 102 and 103. The group is collapsed, yet
  // ShownRowKeys still yields all three, so every one is posted.
  grid->SetSort("PRODUCT_NAME");
  grid->SetColumnFilter("FAMILY_NAME", {QSet<QString>{"Bebidas"}, QString()});
  grid->SetGroupFields({"FAMILY_NAME"});
  grid->View()->collapseAll();
  ASSERT_TRUE(grid->FocusRowByKey({db::Variant(int32_t(103))}));
  const ui::TRowKey focused = grid->FocusedRowKey();
  QSignalSpy resets(grid->GroupingProxy(), &QAbstractItemModel::modelReset);
  {
    // The outer grid lock and the dataset's BeginUpdate/EndUpdate together make the three posts
    // reach the grid as one model reset. The focus is restored by key inside the lock, after that
    // reset.
    ui::TGridUpdateLocker lock(*grid);
    products.BeginUpdate();
    for (const ui::TRowKey& key : grid->ShownRowKeys()) {
      ASSERT_TRUE(products.Locate(grid->KeyFieldNames(), key));
      products.Edit();
      products.FieldByName("NEW_TABLE_TAX").SetAsInteger(4);
      products.Post();
    }
    products.EndUpdate();
    EXPECT_TRUE(grid->FocusRowByKey(focused));
  }
  EXPECT_EQ(resets.count(), 1);
  // beforePosts comes from the fixture and counts posts, three here, one for each shown row.
  EXPECT_EQ(beforePosts, 3);
  for (int code : {101, 102, 103}) EXPECT_EQ(db::VarToInt(Value(code, "NEW_TABLE_TAX")), 4);
  for (int code : {201, 301})
    EXPECT_TRUE(Value(code, "NEW_TABLE_TAX").IsNull()) << "hidden rows keep theirs";
  EXPECT_EQ(grid->FocusedRowKey(), focused);
}

}  // namespace
}  // namespace uitest

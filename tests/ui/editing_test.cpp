// Editing through the grid's widgets: check boxes and the tax drop-down post at once through
// the dataset (so its before-post event runs); a pending edit is posted when the row is left;
// a failing post is reported and undone; nothing inserts or deletes rows.
#include <QAbstractItemView>
#include <QComboBox>
#include <QListView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "tests/ui/GridFixture.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/GridDelegate.h"

namespace uitest {
namespace {

class EditingTest : public GridTest {
 protected:
  QWidget* viewport() { return grid->View()->viewport(); }

  // Where a check box cell draws its box.
  QPoint CheckBoxCenter(int tableRow) {
    // Builds the style option the view uses for a checkable item, so the style returns where the
    // indicator sits inside the cell. A click at the cell's centre could miss the box.
    QStyleOptionViewItem option;
    option.initFrom(grid->View());
    option.rect = grid->View()->visualRect(Cell(tableRow, "MODIFY"));
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    return grid->View()
        ->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid->View())
        .center();
  }

  void ClickCheckBox(int code) {
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, CheckBoxCenter(RowOf(code)));
  }

  // Opens the tax drop-down of a cell as a user does (double click), with its list shown.
  ui::TLookupEditor* OpenTaxDropDown(int code, const std::string& field) {
    // The first click makes the cell current and the double click starts editing, which opens the
    // lookup editor. Settle lets its list drop down.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, CellCenter(RowOf(code), field));
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, CellCenter(RowOf(code), field));
    Settle();
    // Returns nullptr when no editor opened.
    return grid->View()->findChild<ui::TLookupEditor*>("LookupEditor");
  }

  void Pick(QComboBox* editor, const QString& text) {
    QAbstractItemView* list = editor->view();
    const int row = editor->findText(text);
    // An ASSERT inside a void helper returns only from Pick; the failure is still recorded against
    // the test.
    ASSERT_GE(row, 0) << text.toStdString();
    const QModelIndex item = list->model()->index(row, 0);
    // The item is scrolled into view first so that it has a visible rect to click.
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    Settle();
  }
};

TEST_F(EditingTest, ClickingTheCheckBoxStoresOneAndPostsAtOnce) {
  // Each click posts on its own, so beforePosts goes 1, 2, 3 over the three clicks. Row 101 starts
  // with MODIFY empty, and its click stores 1.
  ClickCheckBox(102);
  EXPECT_EQ(db::VarToInt(Value(102, "MODIFY")), 1);
  EXPECT_EQ(products.State(), db::dsBrowse) << "posted, not left pending";
  EXPECT_EQ(beforePosts, 1) << "through the dataset's post";
  ClickCheckBox(102);
  EXPECT_EQ(db::VarToInt(Value(102, "MODIFY")), 0);
  ClickCheckBox(101);  // empty shows unchecked; a click checks it
  EXPECT_EQ(db::VarToInt(Value(101, "MODIFY")), 1);
  EXPECT_EQ(beforePosts, 3);
}

TEST_F(EditingTest, UncheckingARowWithANewTaxIsUndoneByTheBeforePostRule) {
  // This is set up through the dataset, not the grid. A new direct tax of 2 makes the rule set
  // MODIFY to 1.
  products.Locate("PRODUCT_CODE", db::Variant(int32_t(202)));
  products.Edit();
  products.FieldByName("NEW_DIRECT_TAX").SetAsInteger(2);
  products.Post();
  ASSERT_EQ(db::VarToInt(Value(202, "MODIFY")), 1);
  // The click stores 0, but before-post sees a tax sum of 2 and sets 1 again. The posted row
  // therefore keeps the mark, and the view shows it checked.
  ClickCheckBox(202);
  EXPECT_EQ(db::VarToInt(Value(202, "MODIFY")), 1);
  EXPECT_EQ(grid->View()->model()->data(Cell(RowOf(202), "MODIFY"), Qt::CheckStateRole).toInt(),
            Qt::Checked);
}

TEST_F(EditingTest, SpaceOnTheFocusedCheckBoxTogglesIt) {
  ASSERT_TRUE(grid->FocusRow(RowOf(301), Col("MODIFY")));
  grid->View()->setFocus();
  QTest::keyClick(grid->View(), Qt::Key_Space);
  EXPECT_EQ(db::VarToInt(Value(301, "MODIFY")), 1);
  EXPECT_EQ(products.State(), db::dsBrowse);
}

TEST_F(EditingTest, TaxDropDownListsTheNamesWithoutHeaderAndPostsTheChosenCode) {
  ui::TLookupEditor* editor = OpenTaxDropDown(203, "NEW_TABLE_TAX");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->view()->isVisible()) << "the list drops down as the cell is edited";
  EXPECT_NE(qobject_cast<QListView*>(editor->view()), nullptr) << "a plain list: no header row";
  QStringList names;
  for (int i = 0; i < editor->count(); ++i) names << editor->itemText(i);
  EXPECT_EQ(names, QStringList({"", "Intermédia 13%", "Isento", "Normal 23%", "Reduzida 6%"}))
      << "the empty entry, then the list's order";
  Pick(editor, "Normal 23%");
  // Picking Normal 23% posts code 3. The rule sums 3 and an empty direct tax to 3, which is
  // nonzero, so the row is marked.
  EXPECT_EQ(db::VarToInt(Value(203, "NEW_TABLE_TAX")), 3) << "the code is stored";
  EXPECT_EQ(db::VarToInt(Value(203, "MODIFY")), 1) << "the before-post rule ran";
  EXPECT_EQ(products.State(), db::dsBrowse);
  EXPECT_EQ(grid->View()->model()->data(Cell(RowOf(203), "NEW_TABLE_TAX")).toString(),
            "Normal 23%");
  Settle();
  EXPECT_EQ(grid->View()->findChild<ui::TLookupEditor*>("LookupEditor"), nullptr)
      << "the editor closed";
}

TEST_F(EditingTest, TheDropDownsEmptyEntryClearsTheCodeAndTheMarkFollowsTheRule) {
  Pick(OpenTaxDropDown(203, "NEW_TABLE_TAX"), "Normal 23%");
  ASSERT_EQ(db::VarToInt(Value(203, "MODIFY")), 1);
  ui::TLookupEditor* editor = OpenTaxDropDown(203, "NEW_TABLE_TAX");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->currentText(), "Normal 23%") << "the stored code is the current entry";
  // The empty entry stores null. The rule never clears MODIFY, so it stays 1. Once both taxes are
  // empty, the uncheck at the end posts 0 and is not undone.
  Pick(editor, "");
  EXPECT_TRUE(Value(203, "NEW_TABLE_TAX").IsNull());
  EXPECT_EQ(db::VarToInt(Value(203, "MODIFY")), 1) << "no new code left: the rule leaves the mark";
  EXPECT_EQ(products.State(), db::dsBrowse);
  EXPECT_EQ(grid->View()->model()->data(Cell(RowOf(203), "NEW_TABLE_TAX")).toString(), "");
  ClickCheckBox(203);
  EXPECT_EQ(db::VarToInt(Value(203, "MODIFY")), 0) << "and the row can be unmarked now";
}

TEST_F(EditingTest, DeleteClearsTheFocusedEditableCellThroughAPost) {
  struct TCase {
    int code;
    const char* field;
    bool cleared;
  };
  // MODIFY is a check box and PRICE is read-only: both stay.
  ASSERT_TRUE(grid->View()->model()->setData(Cell(RowOf(201), "NEW_TABLE_TAX"), 4));
  // The tax cell is cleared and posted, while the MODIFY check box ignores Delete. beforePosts
  // ends at 2: the setData above and the clearing.
  for (const TCase& row : {TCase{201, "NEW_TABLE_TAX", true}, TCase{201, "MODIFY", false}}) {
    const db::Variant before = Value(row.code, row.field);
    ASSERT_TRUE(grid->FocusRow(RowOf(row.code), Col(row.field))) << row.field;
    grid->View()->setFocus();
    QTest::keyClick(grid->View(), Qt::Key_Delete);
    Settle();
    EXPECT_EQ(Value(row.code, row.field).IsNull(), row.cleared) << row.field;
    if (!row.cleared) {
      EXPECT_EQ(db::VarToStr(Value(row.code, row.field)), db::VarToStr(before)) << row.field;
    }
  }
  EXPECT_EQ(beforePosts, 2) << "the clearing went through the dataset's post";
  EXPECT_EQ(products.State(), db::dsBrowse);
  EXPECT_FALSE(Value(201, "PRICE").IsNull());
}

TEST_F(EditingTest, LeavingTheDropDownWithoutAChoiceStoresNothing) {
  ui::TLookupEditor* editor = OpenTaxDropDown(203, "NEW_DIRECT_TAX");
  ASSERT_NE(editor, nullptr);
  // Closes the list, then Escape cancels the edit. Moving to row 101 afterwards would post any
  // pending change; beforePosts staying 0 shows that none was made.
  editor->hidePopup();
  QTest::keyClick(editor, Qt::Key_Escape);
  Settle();
  grid->FocusRow(RowOf(101));
  EXPECT_TRUE(Value(203, "NEW_DIRECT_TAX").IsNull());
  EXPECT_EQ(beforePosts, 0);
}

TEST_F(EditingTest, WithoutImmediatePostAnEditWaitsUntilTheRowIsLeft) {
  // With immediate post off, setData leaves the dataset in dsEdit. The table cell stays null while
  // the grid shows the pending value.
  grid->SetImmediatePost(false);
  ASSERT_TRUE(grid->FocusRow(RowOf(102), Col("NEW_TABLE_TAX")));
  ASSERT_TRUE(grid->View()->model()->setData(Cell(RowOf(102), "NEW_TABLE_TAX"), 2));
  EXPECT_EQ(products.State(), db::dsEdit);
  EXPECT_TRUE(Value(102, "NEW_TABLE_TAX").IsNull()) << "not stored yet";
  EXPECT_EQ(grid->View()->model()->data(Cell(RowOf(102), "NEW_TABLE_TAX")).toString(),
            "Reduzida 6%")
      << "the grid shows the pending value";
  grid->View()->setFocus();
  // Moving down leaves the row, which posts the pending code 2. The rule sees a sum of 2 and marks
  // the row.
  QTest::keyClick(grid->View(), Qt::Key_Down);
  EXPECT_EQ(products.State(), db::dsBrowse);
  EXPECT_EQ(db::VarToInt(Value(102, "NEW_TABLE_TAX")), 2) << "leaving the row posted it";
  EXPECT_EQ(db::VarToInt(Value(102, "MODIFY")), 1);
  EXPECT_EQ(beforePosts, 1);
}

TEST_F(EditingTest, APostThatFailsIsReportedAndUndone) {
  // Replaces the fixture's rule for this test only. The throw fails the post; the grid passes the
  // message to OnEditError and undoes the edit, so MODIFY keeps its 0.
  products.BeforePost = [](db::TDataSet&) { throw db::EDatabaseError("no posting today"); };
  ClickCheckBox(102);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "no posting today");
  EXPECT_EQ(products.State(), db::dsBrowse);
  EXPECT_EQ(db::VarToInt(Value(102, "MODIFY")), 0);
}

TEST_F(EditingTest, APendingEditThatFailsToPostKeepsTheFocusOnItsRow) {
  grid->SetImmediatePost(false);
  ASSERT_TRUE(grid->FocusRow(RowOf(102), Col("NEW_TABLE_TAX")));
  ASSERT_TRUE(grid->View()->model()->setData(Cell(RowOf(102), "NEW_TABLE_TAX"), 2));
  // Installed after setData so that only the post made on leaving the row fails.
  products.BeforePost = [](db::TDataSet&) { throw db::EDatabaseError("refused"); };
  grid->View()->setFocus();
  QTest::keyClick(grid->View(), Qt::Key_Down);
  ASSERT_EQ(errors.size(), 1u);
  // Unlike an immediate post, a failed pending post is not undone: focus stays on row 102 and the
  // dataset stays in dsEdit.
  EXPECT_EQ(grid->FocusedRow(), RowOf(102));
  EXPECT_EQ(products.State(), db::dsEdit) << "the edit is still there to correct";
}

TEST_F(EditingTest, InsertAndDeleteKeysNeitherAddNorRemoveRows) {
  ASSERT_TRUE(grid->FocusRow(RowOf(201), Col("MODIFY")));
  grid->View()->setFocus();
  // Insert, Delete on a check box, and Ctrl+Down are each tried. Both the table and the grid's
  // model must keep the eight default rows.
  QTest::keyClick(grid->View(), Qt::Key_Insert);
  QTest::keyClick(grid->View(), Qt::Key_Delete);
  QTest::keyClick(grid->View(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(products.RowCount(), 8);
  EXPECT_EQ(grid->TableModel()->rowCount(), 8);
}

}  // namespace
}  // namespace uitest

// The quick column list: every column with a tick that shows or hides it.
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include "tests/ui/GridFixture.h"
#include "toolkit/ui/GridColumnList.h"

namespace uitest {
namespace {

class ColumnListTest : public GridTest {};

TEST_F(ColumnListTest, ListsEveryColumnOnceWithItsVisibility) {
  ui::TGridColumnList* popup = grid->ShowQuickColumnList();
  ASSERT_EQ(grid->findChild<ui::TGridColumnList*>("QuickColumnList"), popup);
  QListWidget* list = popup->findChild<QListWidget*>("Columns");
  // There are seven columns from ConfigureGrid. The hidden PRODUCT_CODE is still listed, unticked.
  ASSERT_EQ(list->count(), 7);
  EXPECT_EQ(list->item(0)->text(), QString::fromUtf8("Cód. Artigo"));
  EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(list->item(4)->text(), "IVA Mesa");
  EXPECT_EQ(list->item(4)->checkState(), Qt::Checked);
}

TEST_F(ColumnListTest, EntriesAlikeAreToldApartByListCaptionBandAndField) {
  // Three clashes arise. A caption used in two bands gets its band name appended ("Artigo —
  // Actual" and "Artigo — Novo"). A caption repeated within one band gets its field name. A column
  // with a list caption shows that caption instead.
  grid->AddColumn("NEW_TABLE_TAX", "Artigo", 1);              // the caption of a column of "Actual"
  grid->AddColumn("PRICE", QString::fromUtf8("Família"), 0);  // twice in one band
  grid->AddColumn("PRICE", QString::fromUtf8("Preço"), 0)
      .SetListCaption(QString::fromUtf8("Preço (código)"));
  QListWidget* list = grid->ShowQuickColumnList()->findChild<QListWidget*>("Columns");
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  // There is one entry per column, ten after the three additions. removeDuplicates returning 0
  // means no two entries are alike.
  ASSERT_EQ(texts.size(), grid->ColumnCount());
  EXPECT_EQ(texts.removeDuplicates(), 0) << texts.join(" | ").toStdString();
  for (const char* entry : {"Artigo — Actual", "Artigo — Novo", "Família (FAMILY_NAME)",
                            "Família (PRICE)", "Preço", "Preço (código)", "IVA Mesa"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(entry)))
        << entry << ": " << texts.join(" | ").toStdString();
}

TEST_F(ColumnListTest, TickingShowsAndUntickingHidesAtOnce) {
  QListWidget* list = grid->ShowQuickColumnList()->findChild<QListWidget*>("Columns");
  // List order follows column order with hidden columns included, so row 2 is FAMILY_NAME.
  list->setCurrentRow(2);  // Família
  // Space flips the current item's tick, and the grid applies it at once with no confirmation
  // step.
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_FALSE(grid->ColumnByField("FAMILY_NAME")->Visible());
  EXPECT_TRUE(grid->View()->isColumnHidden(grid->ColumnByField("FAMILY_NAME")->Index()));
  list->setCurrentRow(0);
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_TRUE(grid->ColumnByField("PRODUCT_CODE")->Visible());
  EXPECT_FALSE(grid->View()->isColumnHidden(grid->ColumnByField("PRODUCT_CODE")->Index()));
  // The change also reaches the saved layout, which records a visible flag for each field.
  EXPECT_NE(grid->SaveLayout().find("\"field\":\"FAMILY_NAME\",\"visible\":false"),
            std::string::npos);
}

TEST_F(ColumnListTest, HidingTheFocusedColumnMovesTheFocusToAnotherFocusableOne) {
  ASSERT_TRUE(grid->FocusRow(0, grid->ColumnByField("NEW_DIRECT_TAX")->Index()));
  // Hiding the focused column must not leave the grid without a focused column.
  grid->ColumnByField("NEW_DIRECT_TAX")->SetVisible(false);
  ASSERT_NE(grid->FocusedColumn(), nullptr);
  EXPECT_NE(grid->FocusedFieldName(), "NEW_DIRECT_TAX");
}

TEST_F(ColumnListTest, TheHeaderMenuOpensTheList) {
  // Emits the header's context-menu signal directly, at a point inside the header, which makes the
  // grid build the menu named HeaderMenu.
  grid->Header()->customContextMenuRequested(QPoint(20, grid->Header()->height() - 5));
  auto* menu = grid->findChild<QMenu*>("HeaderMenu");
  ASSERT_NE(menu, nullptr);
  // The column-list entry is expected to be the menu's last action.
  QAction* columns = menu->actions().last();
  columns->trigger();
  EXPECT_NE(grid->findChild<ui::TGridColumnList*>("QuickColumnList"), nullptr);
}

}  // namespace
}  // namespace uitest

// The strip of filters and grouping in force: plainly there whenever the grid hides rows or
// groups them, however they were set (the user, the saved layout), and gone in one click.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "tests/ui/GridFixture.h"
#include "toolkit/ui/GridFilterBar.h"

namespace uitest {
namespace {

// The bar is placed in a page widget of its own, which is its Qt parent, so resetting page deletes
// the bar as well.
class FilterBarTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    page = std::make_unique<QWidget>();
    bar = new ui::TGridFilterBar(grid.get(), page.get());
    page->show();
  }
  void TearDown() override {
    // The page, and with it the bar, is destroyed before GridTest::TearDown resets the grid that
    // the bar watches.
    page.reset();
    GridTest::TearDown();
  }
  void ClickButton(const char* name) {
    QTest::mouseClick(bar->findChild<QPushButton*>(name), Qt::LeftButton);
    Settle();
  }

  std::unique_ptr<QWidget> page;
  ui::TGridFilterBar* bar = nullptr;
};

TEST_F(FilterBarTest, SaysWhatIsInForceAndIsHiddenOtherwise) {
  struct TCase {
    ui::TColumnFilter filter;
    const char* text;
  };
  // A filter is either a set of chosen values or, with no set, a text that values must contain. Up
  // to three values are listed in sorted order, with an empty value shown as (Vazios) first; a set
  // of four is given as a count.
  const TCase cases[] = {
      {{QSet<QString>{"Bebidas"}, QString()}, "Filtro: Família = Bebidas"},
      {{QSet<QString>{"Pratos", "Bebidas", ""}, QString()},
       "Filtro: Família = (Vazios), Bebidas, Pratos"},
      {{QSet<QString>{"a", "b", "c", "d"}, QString()}, "Filtro: Família = 4 valores"},
      {{std::nullopt, "beb"}, "Filtro: Família contém \"beb\""},
      {{QSet<QString>{"Bebidas", "Pratos", "Sobremesas"}, QString()},
       "Filtro: Família = Bebidas, Pratos, Sobremesas"},
  };
  Settle();
  EXPECT_TRUE(bar->isHidden());
  for (const TCase& row : cases) {
    grid->SetColumnFilter("FAMILY_NAME", row.filter);
    Settle();
    EXPECT_FALSE(bar->isHidden()) << row.text << " (a filter that hides nothing is still in force)";
    EXPECT_EQ(bar->Text(), QString::fromUtf8(row.text));
  }
  // An empty filter removes the filter on that column, so nothing is in force and the bar hides
  // again.
  grid->SetColumnFilter("FAMILY_NAME", {});
  Settle();
  EXPECT_TRUE(bar->isHidden());
}

TEST_F(FilterBarTest, ALayoutsFilterAndGroupingShowAndEachGoesInOneClick) {
  // The filters and grouping are set on a second grid and reach this grid only through SaveLayout
  // and ApplyLayout, so the bar must follow a state it did not see being set.
  const std::unique_ptr<ui::TDataGrid> other = MakeGrid();
  other->SetColumnFilter("PRODUCT_NAME", {std::nullopt, "u"});
  other->SetColumnFilter("FAMILY_NAME", {QSet<QString>{"Pratos"}, QString()});
  other->SetGroupFields({"FAMILY_NAME"});
  grid->ApplyLayout(other->SaveLayout());
  Settle();
  ASSERT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->Text(),
            QString::fromUtf8(
                "Filtro: Família = Pratos · Artigo contém \"u\"   |   Agrupado por Família"));
  // No row is shown: the Pratos rows are Bifana, Prego and Arroz, and none of their names contains
  // u.
  EXPECT_EQ(grid->ShownRows().size(), 0u);

  ClickButton("BTN_ClearFilter");
  // One click clears both filters and brings back all eight rows. The clear button hides, while
  // the grouping stays until Ungroup is clicked.
  EXPECT_EQ(grid->ShownRows().size(), 8u);
  EXPECT_EQ(bar->Text(), QString::fromUtf8("Agrupado por Família"));
  EXPECT_TRUE(bar->findChild<QPushButton*>("BTN_ClearFilter")->isHidden());
  ClickButton("BTN_Ungroup");
  EXPECT_TRUE(grid->GroupFields().empty());
  EXPECT_TRUE(bar->isHidden());
}

}  // namespace
}  // namespace uitest

// The filter drop-down's quick choices: "(Todos)" for every value listed, "Só este valor" (or a
// double click) for one value alone, and the search line that narrows a long list.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "tests/ui/GridFixture.h"
#include "toolkit/ui/GridFilterPopup.h"

namespace uitest {
namespace {

using Codes = std::vector<int>;

// Fixture helpers reach the popup's own widgets, so each test drives the drop-down as a user would
// and reads the result back through the grid.
class FilterPopupTest : public GridTest {
 protected:
  // Opens the drop-down for the column bound to field and lets pending events run before
  // returning, so the value list is filled when the caller reads it.
  ui::TGridFilterPopup* Open(const std::string& field) {
    ui::TGridFilterPopup* popup = grid->ShowFilterPopup(Col(field));
    Settle();
    return popup;
  }
  // Finds a value by its exact text, hidden or not; returns null when the value is absent, so a
  // misspelt value makes the caller fail on the pointer.
  static QListWidgetItem* Item(ui::TGridFilterPopup* popup, const QString& text) {
    const QList<QListWidgetItem*> found = popup->ValueList()->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }
  // Collects, in list order, only the items the search line leaves visible; hidden items stay in
  // the list and keep their tick.
  static QStringList Listed(ui::TGridFilterPopup* popup) {
    QStringList texts;
    for (int i = 0; i < popup->ValueList()->count(); ++i)
      if (!popup->ValueList()->item(i)->isHidden()) texts << popup->ValueList()->item(i)->text();
    return texts;
  }
  // Presses the button named FilterOk and settles, which applies the ticks to the grid.
  static void Ok(ui::TGridFilterPopup* popup) {
    QTest::mouseClick(popup->findChild<QPushButton*>("FilterOk"), Qt::LeftButton);
    Settle();
  }
};

TEST_F(FilterPopupTest, AllTicksOrUnticksEveryValueListed) {
  ui::TGridFilterPopup* popup = Open("FAMILY_NAME");
  QCheckBox* all = popup->findChild<QCheckBox*>("FilterAll");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->checkState(), Qt::Checked);
  all->click();
  EXPECT_EQ(all->checkState(), Qt::Unchecked);
  for (int i = 0; i < popup->ValueList()->count(); ++i)
    EXPECT_EQ(popup->ValueList()->item(i)->checkState(), Qt::Unchecked) << i;
  Item(popup, "Pratos")->setCheckState(Qt::Checked);
  EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
  all->click();
  EXPECT_EQ(all->checkState(), Qt::Checked) << "a partial tick becomes all";
  Item(popup, "Bebidas")->setCheckState(Qt::Unchecked);
  Ok(popup);
  // Every family but "Bebidas" stays ticked, so the 1xx codes drop out of the grid.
  EXPECT_EQ(ShownCodes(), (Codes{201, 202, 203, 301, 302}));

  // Narrowed by the search line, "(Todos)" speaks for the values listed only.
  popup = Open("FAMILY_NAME");
  all = popup->findChild<QCheckBox*>("FilterAll");
  // The filter applied above leaves "Bebidas" unticked, so the reopened drop-down starts partial.
  EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
  popup->TextEdit()->setText("bebi");
  EXPECT_EQ(Listed(popup), QStringList{"Bebidas"});
  // Only "Bebidas" is listed and it is unticked, so the box reflects the listed values alone, not
  // the hidden ticked ones.
  EXPECT_EQ(all->checkState(), Qt::Unchecked);
  all->click();
  EXPECT_EQ(Item(popup, "Bebidas")->checkState(), Qt::Checked);
  EXPECT_EQ(Item(popup, "Pratos")->checkState(), Qt::Checked)
      << "values not listed keep their tick";
}

TEST_F(FilterPopupTest, OnlyThisValueFiltersByItAloneAtOnce) {
  ui::TGridFilterPopup* popup = Open("FAMILY_NAME");
  QPushButton* only = popup->findChild<QPushButton*>("FilterOnly");
  ASSERT_NE(only, nullptr);
  EXPECT_FALSE(only->isEnabled()) << "no value chosen yet";
  // Making an item current, not ticking it, is what enables the button.
  popup->ValueList()->setCurrentItem(Item(popup, "Sobremesas"));
  ASSERT_TRUE(only->isEnabled());
  QTest::mouseClick(only, Qt::LeftButton);
  Settle();
  EXPECT_EQ(ShownCodes(), (Codes{301, 302}));
  EXPECT_EQ(grid->findChild<ui::TGridFilterPopup*>("FilterPopup"), nullptr)
      << "the drop-down closed";

  // A double click does the same, whatever was ticked or typed before.
  popup = Open("FAMILY_NAME");
  // "a" matches more than one family, so the list is narrowed yet still shows "Bebidas".
  popup->TextEdit()->setText("a");
  Settle();
  QListWidgetItem* drinks = Item(popup, "Bebidas");
  const QRect place = popup->ValueList()->visualItemRect(drinks);
  // A real double click comes after a press and release, so the plain click first gives the list
  // that same sequence.
  QTest::mouseClick(popup->ValueList()->viewport(), Qt::LeftButton, {}, place.center());
  QTest::mouseDClick(popup->ValueList()->viewport(), Qt::LeftButton, {}, place.center());
  Settle();
  EXPECT_EQ(ShownCodes(), (Codes{101, 102, 103}));
  // The text typed in the search line is not kept as the column's text filter.
  EXPECT_EQ(grid->ColumnFilter("FAMILY_NAME").Text, "") << "the search was only a search";
}

TEST_F(FilterPopupTest, TheSearchLineNarrowsAManyValuedList) {
  ui::TGridFilterPopup* popup = Open("PRODUCT_NAME");
  // Eight distinct product names are listed before any search.
  EXPECT_EQ(popup->ValueList()->count(), 8);
  // "MO" matches "Mousse" at its start and "Sumo" at its end, showing a substring match that
  // ignores case.
  QTest::keyClicks(popup->TextEdit(), "MO");
  EXPECT_EQ(Listed(popup), (QStringList{"Mousse", "Sumo"})) << "contained, case ignored";
  Ok(popup);
  // Only those two products' rows remain.
  EXPECT_EQ(ShownCodes(), (Codes{102, 302}));
}

}  // namespace
}  // namespace uitest

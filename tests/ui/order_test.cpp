// The order rows sort in (texts in Portuguese order whatever the system's locale, numbers as
// numbers, empty cells at one end), kept as cells change, and filters and field changes of a
// command that keep shown rows and groups as they should be.
#include <QSignalSpy>
#include <functional>

#include "tests/ui/GridFixture.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/db/VariantConvert.h"

namespace uitest {
namespace {

using Codes = std::vector<int>;

class OrderTest : public GridTest {
 protected:
  // Sets a field of a product through the table, as a command does.
  void Store(int code, const std::string& field, const db::Variant& value) {
    ASSERT_TRUE(products.Locate("PRODUCT_CODE", db::Variant(int32_t(code))));
    products.Edit();
    products.FieldByName(field).SetAsVariant(value);
    products.Post();
  }
  void StoreAll(const std::string& field, const std::vector<std::pair<int, db::Variant>>& values) {
    for (const auto& [code, value] : values) Store(code, field, value);
  }
  // The group rows' captions, top level.
  std::vector<std::string> Groups() const {
    std::vector<std::string> captions;
    QAbstractItemModel* model = grid->View()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      captions.push_back(model->index(row, 0).data().toString().toStdString());
    return captions;
  }
};

TEST_F(OrderTest, TextsSortInPortugueseOrderWithEmptyCellsAtOneEnd) {
  StoreAll("PRODUCT_NAME", {{101, db::Variant("banana")},
                            {102, db::Variant("Águas")},
                            {103, db::Variant("abacate")},
                            {201, db::Variant("Zebra")},
                            {202, db::Variant("água")},
                            {203, db::Variant::Null()},
                            {301, db::Variant("zebra")},
                            {302, db::Variant("Ábaco")}});
  grid->SetSort("PRODUCT_NAME", Qt::AscendingOrder);
  // Accents and case after the letters: "Águas" among the A's, lower case before upper.
  const Codes ascending{203, 103, 302, 202, 102, 101, 301, 201};
  EXPECT_EQ(ShownCodes(), ascending);
  grid->SetSort("PRODUCT_NAME", Qt::DescendingOrder);
  EXPECT_EQ(ShownCodes(), Codes(ascending.rbegin(), ascending.rend())) << "the empty name last";
  const QStringList texts = grid->SortFilterProxy()->DistinctTexts(Col("PRODUCT_NAME"));
  EXPECT_EQ(texts,
            (QStringList{"", "abacate", QString::fromUtf8("Ábaco"), QString::fromUtf8("água"),
                         QString::fromUtf8("Águas"), "banana", "zebra", "Zebra"}))
      << "the filter's list in the same order";
}

TEST_F(OrderTest, NumbersSortAsNumbersAndEqualValuesKeepTheTableOrder) {
  StoreAll("PRICE", {{101, db::Variant(10.0)},
                     {102, db::Variant(9.0)},
                     {103, db::Variant(100.0)},
                     {201, db::Variant::Null()},
                     {202, db::Variant(2.5)},
                     {203, db::Variant(9.0)},
                     {301, db::Variant(1000.0)},
                     {302, db::Variant(0.5)}});
  grid->SetSort("PRICE", Qt::AscendingOrder);
  EXPECT_EQ(ShownCodes(), (Codes{201, 302, 202, 102, 203, 101, 103, 301}));
  grid->SetSort("PRICE", Qt::DescendingOrder);
  EXPECT_EQ(ShownCodes(), (Codes{301, 103, 101, 102, 203, 202, 302, 201}));
}

// The values sorted by are kept per row: they follow edits, new rows and deleted rows.
TEST_F(OrderTest, TheOrderFollowsEditedInsertedAndDeletedRows) {
  grid->SetSort("PRODUCT_NAME", Qt::AscendingOrder);
  ASSERT_EQ(ShownCodes(), (Codes{101, 203, 201, 103, 302, 202, 301, 102}));
  Store(101, "PRODUCT_NAME", db::Variant("Torrada"));
  EXPECT_EQ(ShownCodes(), (Codes{203, 201, 103, 302, 202, 301, 102, 101}));
  products.Append();
  products.FieldByName("PRODUCT_CODE").SetAsInteger(401);
  products.FieldByName("PRODUCT_NAME").SetAsString(QString::fromUtf8("Éclair").toStdString());
  products.FieldByName("FAMILY_NAME").SetAsString("Sobremesas");
  products.Post();
  EXPECT_EQ(ShownCodes(), (Codes{203, 201, 103, 401, 302, 202, 301, 102, 101}));
  ASSERT_TRUE(products.Locate("PRODUCT_CODE", db::Variant(int32_t(201))));
  products.Delete();
  EXPECT_EQ(ShownCodes(), (Codes{203, 103, 401, 302, 202, 301, 102, 101}));
  Store(302, "PRODUCT_NAME", db::Variant("Bolo"));
  EXPECT_EQ(ShownCodes(), (Codes{203, 302, 103, 401, 202, 301, 102, 101}));
}

// The rows kept are far apart: the filter takes them out in one change, not range by range,
// and the groups and the focus come out as they should.
TEST_F(OrderTest, AFilterRemovingSeparateRangesKeepsGroupsAndFocusInOneChange) {
  grid->SetSort("PRICE", Qt::DescendingOrder);
  grid->SetGroupFields({"FAMILY_NAME"});
  grid->View()->expandAll();
  ASSERT_TRUE(grid->FocusRowByKey({db::Variant(int32_t(202))}));
  QSignalSpy layouts(grid->GroupingProxy(), &QAbstractItemModel::layoutChanged);
  QSignalSpy removals(grid->GroupingProxy(), &QAbstractItemModel::rowsRemoved);
  grid->SetColumnFilter(
      "PRODUCT_NAME",
      {QSet<QString>{"Agua", QString::fromUtf8("Café"), "Prego", "Pudim"}, QString()});
  EXPECT_EQ(layouts.count(), 1);
  EXPECT_EQ(removals.count(), 0);
  EXPECT_EQ(ShownCodes(), (Codes{101, 103, 202, 301}));
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Família: Bebidas (2)", "Família: Pratos (1)",
                                                "Família: Sobremesas (1)"}));
  EXPECT_TRUE(grid->View()->isExpanded(grid->View()->model()->index(1, 0))) << "groups stay open";
  EXPECT_EQ(grid->FocusedRowKey(), ui::TRowKey{db::Variant(int32_t(202))});
  grid->ClearFilters();
  EXPECT_EQ(ShownCodes(), (Codes{102, 101, 103, 202, 201, 203, 302, 301}));
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Família: Bebidas (3)", "Família: Pratos (3)",
                                                "Família: Sobremesas (2)"}));
}

// A command that sets one field in the shown rows of a suspended table: its end reaches the
// grid as that column changed, so that an order by another column stays as it was, without a
// reset; the same change to the sorted or grouped column re-sorts and regroups.
TEST_F(OrderTest, AFieldChangeOfACommandResortsOnlyByTheChangedColumn) {
  grid->SetSort("PRODUCT_NAME", Qt::DescendingOrder);
  grid->SetColumnFilter("FAMILY_NAME", {QSet<QString>{"Bebidas", "Pratos"}, QString()});
  const Codes shown = ShownCodes();
  ASSERT_EQ(shown, (Codes{102, 202, 103, 201, 203, 101}));
  QSignalSpy resets(grid->GroupingProxy(), &QAbstractItemModel::modelReset);
  const auto command = [&](const std::string& field, const std::function<db::Variant(int)>& value) {
    ui::TGridFieldChange changing(*grid->TableModel(), {field, "MODIFY"});
    products.BeginUpdate();
    for (const int code : ShownCodes()) Store(code, field, value(code));
    products.EndUpdate();
  };
  command("NEW_TABLE_TAX", [](int) { return db::Variant(int32_t(3)); });
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(ShownCodes(), shown);
  EXPECT_EQ(grid->View()->model()->data(Cell(RowOf(202), "NEW_TABLE_TAX")).toString(),
            "Normal 23%");
  EXPECT_EQ(grid->View()->model()->data(Cell(RowOf(202), "MODIFY"), Qt::CheckStateRole).toInt(),
            Qt::Checked);

  grid->SetGroupFields({"NEW_DIRECT_TAX"});
  resets.clear();
  command("PRODUCT_NAME", [](int code) { return db::Variant(code < 200 ? "B" : "A"); });
  EXPECT_EQ(ShownCodes(), (Codes{101, 102, 103, 201, 202, 203}))
      << "equal names keep the table order";
  command("NEW_DIRECT_TAX", [](int code) { return db::Variant(int32_t(code < 200 ? 2 : 1)); });
  EXPECT_EQ(Groups(),
            (std::vector<std::string>{"IVA Directo: Isento (3)", "IVA Directo: Reduzida 6% (3)"}));
  EXPECT_EQ(ShownCodes(), (Codes{201, 202, 203, 101, 102, 103})) << "groups ascending";
  EXPECT_EQ(resets.count(), 0);

  // Without a field named, the end of the suspension is a reset, as for any other command.
  products.BeginUpdate();
  Store(101, "PRODUCT_NAME", db::Variant("C"));
  products.EndUpdate();
  EXPECT_EQ(resets.count(), 1);
}

}  // namespace
}  // namespace uitest

// The banded header: bands painted above their columns in their colours, each band keeping
// its own columns.
#include <QImage>
#include <QSignalSpy>

#include "tests/ui/GridFixture.h"

namespace uitest {
namespace {

// Fixture reading columns back in the order the header shows them.
class HeaderTest : public GridTest {
 protected:
  ui::TBandedHeaderView* header() { return grid->Header(); }
  // Maps each visual position to its column's field name, so moves can be compared as plain lists
  // of fields.
  std::vector<std::string> VisualFields() {
    std::vector<std::string> fields;
    for (int column : grid->VisualColumnOrder()) fields.push_back(grid->Column(column).FieldName());
    return fields;
  }
};

TEST_F(HeaderTest, BandsTakeARowAboveTheColumnCaptions) {
  ASSERT_EQ(grid->BandCount(), 2);
  EXPECT_EQ(grid->Band(0).Caption(), "Actual");
  EXPECT_TRUE(grid->Band(0).Bold());
  EXPECT_TRUE(grid->Band(1).Bold());
  // A one-column grid without bands gives the header height with no band row, so the difference is
  // the band row alone.
  ui::TDataGrid plain;
  plain.AddColumn("PRODUCT_NAME", "Artigo");
  EXPECT_EQ(header()->sizeHint().height(),
            plain.Header()->sizeHint().height() + header()->BandRowHeight());
  EXPECT_GT(header()->BandRowHeight(), 0);
}

TEST_F(HeaderTest, BandRowIsPaintedInTheBandsColourOverItsColumns) {
  // Grabs the header as painted; coordinates are scaled by the device pixel ratio so the pixel
  // checks hold on high-density screens.
  const QImage image = header()->grab().toImage();
  // Middle of the band row, above the captions.
  const int y = header()->BandRowHeight() / 2;
  const int actualX =
      header()->sectionViewportPosition(grid->ColumnByField("PRODUCT_NAME")->Index()) + 4;
  const int novoX = header()->sectionViewportPosition(grid->ColumnByField("MODIFY")->Index()) + 4;
  const qreal ratio = image.devicePixelRatio();
  EXPECT_EQ(image.pixelColor(int(actualX * ratio), int(y * ratio)), QColor(192, 220, 192));
  // MODIFY sits in the second band, whose colour differs from the first band's green.
  EXPECT_NE(image.pixelColor(int(novoX * ratio), int(y * ratio)), QColor(192, 220, 192));
}

TEST_F(HeaderTest, AColumnMovedIntoAnotherBandGoesBack) {
  const std::vector<std::string> before = VisualFields();
  // Counts refused moves; each refusal must also leave the visual order as it was.
  QSignalSpy refused(header(), &ui::TBandedHeaderView::MoveRefused);
  const int modify = header()->visualIndex(grid->ColumnByField("MODIFY")->Index());
  // Position 1 lies among the first band's columns, which MODIFY does not belong to.
  header()->moveSection(modify, 1);  // into Actual
  EXPECT_EQ(VisualFields(), before);
  EXPECT_EQ(refused.count(), 1);
  // The reverse direction, a first-band column dropped at MODIFY's place, is refused too.
  header()->moveSection(1, modify);  // Actual's name to the end, into Novo
  EXPECT_EQ(VisualFields(), before);
  EXPECT_EQ(refused.count(), 2);
}

TEST_F(HeaderTest, AColumnMovesFreelyInsideItsBand) {
  const int price = header()->visualIndex(grid->ColumnByField("PRICE")->Index());
  header()->moveSection(price, 1);
  // PRICE and PRODUCT_NAME share the first band, so the move stands.
  EXPECT_EQ(VisualFields(),
            (std::vector<std::string>{"PRODUCT_CODE", "PRICE", "PRODUCT_NAME", "FAMILY_NAME",
                                      "NEW_TABLE_TAX", "NEW_DIRECT_TAX", "MODIFY"}));
  EXPECT_TRUE(header()->BandsKeepTheirColumns());
}

TEST_F(HeaderTest, AColumnAddedLaterJoinsTheEndOfItsBand) {
  // Adds a second column bound to NEW_DIRECT_TAX into band 0; with four columns already there it
  // takes visual position 4, ahead of the second band.
  grid->AddColumn("NEW_DIRECT_TAX", "Outra", 0).SetReadOnly(true);
  EXPECT_EQ(VisualFields()[4], "NEW_DIRECT_TAX");
  EXPECT_EQ(grid->Column(grid->VisualColumnOrder()[4]).Caption(), "Outra");
  EXPECT_TRUE(header()->BandsKeepTheirColumns());
  // There is no band 5, so AddColumn throws std::out_of_range.
  EXPECT_THROW(grid->AddColumn("PRICE", "x", 5), std::out_of_range);
}

}  // namespace
}  // namespace uitest

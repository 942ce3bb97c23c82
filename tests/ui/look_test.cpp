// Legible at first sight: captions cut at their end with the whole caption in a tooltip, cut
// cells with their whole text in a tooltip, and widths that fit captions and tax names.
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include "tests/ui/GridFixture.h"
#include "toolkit/ui/GridColumnFit.h"

namespace uitest {
namespace {

// Fixture that asks a widget for its tooltip as a user resting the mouse would, and locates a
// caption in the header.
class GridLookTest : public GridTest {
 protected:
  // The tooltip a user gets resting the mouse at pos of target (empty: none).
  QString ToolTipAt(QWidget* target, const QPoint& pos) {
    // Hides any earlier tooltip first so a stale one cannot be read as this one's result.
    QToolTip::hideText();
    Settle();
    // The tooltip event goes straight to target; QToolTip then reports whether a tip was shown and
    // its text.
    QHelpEvent help(QEvent::ToolTip, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }
  // A point 3 pixels inside the column's left edge, centred in the caption area under the band
  // row, so the caption and not the band is hit.
  QPoint CaptionPoint(int column) {
    ui::TBandedHeaderView* header = grid->Header();
    return QPoint(header->sectionViewportPosition(column) + 3,
                  header->BandRowHeight() + (header->height() - header->BandRowHeight()) / 2);
  }
};

TEST_F(GridLookTest, ANarrowCaptionEndsInAnEllipsisAndShowsWholeInItsTooltip) {
  ui::TBandedHeaderView* header = grid->Header();
  const int family = Col("FAMILY_NAME");
  EXPECT_FALSE(header->CaptionElided(family));
  EXPECT_EQ(ToolTipAt(header->viewport(), CaptionPoint(family)), "");
  // 45 pixels is too narrow for "Família".
  grid->Column(family).SetWidth(45);
  Settle();
  const QString shown = header->ShownCaption(family);
  ASSERT_TRUE(header->CaptionElided(family));
  // U+2026 is the horizontal ellipsis character.
  ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  // chopped(1) drops the ellipsis; what remains must be a prefix of the full caption.
  EXPECT_TRUE(QString::fromUtf8("Família").startsWith(shown.chopped(1))) << "cut at its end only";
  EXPECT_EQ(ToolTipAt(header->viewport(), CaptionPoint(family)), QString::fromUtf8("Família"));
}

TEST_F(GridLookTest, ACutCellShowsItsWholeTextInATooltipAndAWholeOneNone) {
  const int row = RowOf(101);
  const QString name =
      grid->View()->model()->data(grid->ViewIndex(row, Col("PRODUCT_NAME"))).toString();
  ASSERT_FALSE(name.isEmpty());
  EXPECT_EQ(ToolTipAt(grid->View()->viewport(), CellCenter(row, "PRODUCT_NAME")), "");
  // Half the name's width in the view's font forces the cell text to be cut.
  grid->ColumnByField("PRODUCT_NAME")
      ->SetWidth(grid->View()->fontMetrics().horizontalAdvance(name) / 2);
  Settle();
  EXPECT_EQ(ToolTipAt(grid->View()->viewport(), CellCenter(row, "PRODUCT_NAME")), name);
}

TEST_F(GridLookTest, FittedWidthsShowEveryCaptionAndTaxNameWhole) {
  // Every column starts at 20 pixels so fitting has to widen them.
  for (int column = 0; column < grid->ColumnCount(); ++column) grid->Column(column).SetWidth(20);
  ui::FitColumnWidths(*grid);
  Settle();
  ui::TBandedHeaderView* header = grid->Header();
  const QFontMetrics metrics = grid->View()->fontMetrics();
  for (int column = 0; column < grid->ColumnCount(); ++column) {
    if (grid->View()->isColumnHidden(column)) continue;
    EXPECT_FALSE(header->CaptionElided(column)) << grid->Column(column).FieldName();
    // Lookup columns must also fit every name in their list, not only their caption.
    ui::TLookupList* taxes = grid->Column(column).Lookup();
    if (!taxes) continue;
    for (const ui::TLookupList::TItem& tax : taxes->Items())
      EXPECT_LT(metrics.horizontalAdvance(tax.Text), header->sectionSize(column))
          << tax.Text.toStdString();
  }
}

TEST_F(GridLookTest, ACaptionsFitWidthIsTheNarrowestThatShowsItWhole) {
  ui::TBandedHeaderView* header = grid->Header();
  for (int column = 0; column < grid->ColumnCount(); ++column) {
    if (grid->View()->isColumnHidden(column)) continue;
    // The fit width shows the caption whole while one pixel less cuts it, so it is the narrowest
    // such width.
    const int fit = header->CaptionFitWidth(column);
    grid->Column(column).SetWidth(fit);
    EXPECT_FALSE(header->CaptionElided(column)) << grid->Column(column).FieldName();
    // An empty caption cannot be cut, so the narrower check is skipped.
    if (header->ShownCaption(column).isEmpty()) continue;
    grid->Column(column).SetWidth(fit - 1);
    EXPECT_TRUE(header->CaptionElided(column)) << grid->Column(column).FieldName();
  }
}

TEST_F(GridLookTest, ShrinkingToAWidthNeverCutsACaption) {
  for (int column = 0; column < grid->ColumnCount(); ++column) grid->Column(column).SetWidth(300);
  // All columns at 300 pixels give a wide total to shrink from.
  const int wide = ui::ShownColumnsWidth(*grid);
  // Giving up 400 pixels must be met exactly or better, since the captions leave that much to
  // give.
  ui::ShrinkColumnsTo(*grid, wide - 400);
  EXPECT_LE(ui::ShownColumnsWidth(*grid), wide - 400);
  ui::ShrinkColumnsTo(*grid, 50);  // more than the captions can give
  // Even when the target is below what the captions need, no caption is cut, so the total may stay
  // above the target.
  for (int column = 0; column < grid->ColumnCount(); ++column) {
    if (grid->View()->isColumnHidden(column)) continue;
    EXPECT_FALSE(grid->Header()->CaptionElided(column)) << grid->Column(column).FieldName();
  }
}

}  // namespace
}  // namespace uitest

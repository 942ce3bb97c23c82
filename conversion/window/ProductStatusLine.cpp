/*
 * A plain-text label of a grid's mark counts: the grid's change notice calls Refresh, which
 * recounts the given field's marks, keeps them for Counts and shows their translated text, first
 * from the constructor.
 */
#include "conversion/window/ProductStatusLine.h"

#include "QuenTranslate/QuenDictionary.h"
#include "toolkit/ui/GridChangeNotice.h"

namespace conversion {

TProductStatusLine::TProductStatusLine(ui::TDataGrid& grid, std::string markField, QWidget* parent)
    : QLabel(parent), grid_(grid), markField_(std::move(markField)) {
  setObjectName("LBL_Status");
  setTextFormat(Qt::PlainText);
  setContentsMargins(6, 2, 6, 2);
  connect(new ui::TGridChangeNotice(&grid), &ui::TGridChangeNotice::Changed, this,
          &TProductStatusLine::Refresh);
  Refresh();
}

void TProductStatusLine::Refresh() {
  counts_ = CountMarks(grid_, markField_);
  setText(QString::fromStdString(::Translate(MarkCountsText(counts_))));
}

}  // namespace conversion

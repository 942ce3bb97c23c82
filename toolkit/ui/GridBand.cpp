/*
 * Each setter stores its value, then tells the owning header through BandChanged when a header is
 * set.
 */
#include "toolkit/ui/GridBand.h"

#include "toolkit/ui/BandedHeaderView.h"

namespace ui {

void TGridBand::SetColor(const QColor& color) {
  color_ = color;
  Changed();
}

void TGridBand::SetBold(bool bold) {
  bold_ = bold;
  Changed();
}

void TGridBand::Changed() {
  if (header_) header_->BandChanged();
}

}  // namespace ui

#pragma once
// A band of the banded header: a caption painted above a run of columns that always stay
// together, with its own colour and font weight.
#include <QColor>
#include <QString>

namespace ui {

class TBandedHeaderView;

class TGridBand {
 public:
  TGridBand(TBandedHeaderView* header, int index, const QString& caption)
      : header_(header), index_(index), caption_(caption) {}
  TGridBand(const TGridBand&) = delete;
  TGridBand& operator=(const TGridBand&) = delete;

  int Index() const { return index_; }
  const QString& Caption() const { return caption_; }
  // The colour of the band's header and of its editable cells; invalid: the style's.
  const QColor& Color() const { return color_; }
  void SetColor(const QColor& color);
  bool Bold() const { return bold_; }
  void SetBold(bool bold);

 private:
  void Changed();

  TBandedHeaderView* header_;
  int index_;
  QString caption_;
  QColor color_;
  bool bold_ = false;
};

}  // namespace ui

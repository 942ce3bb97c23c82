#pragma once
// The grid's header: column captions with a filter button each, and, when the grid has
// bands, a band row painted above them (each band's caption centred over its columns, in the
// band's colour and font). Each band keeps its own columns: a section dragged into another
// band goes back where it was.
#include <QHeaderView>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/ui/GridBand.h"

namespace ui {

class TBandedHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  explicit TBandedHeaderView(QWidget* parent = nullptr);
  ~TBandedHeaderView() override;

  TGridBand& AddBand(const QString& caption);
  int BandCount() const { return static_cast<int>(bands_.size()); }
  TGridBand& Band(int index) const { return *bands_.at(static_cast<size_t>(index)); }
  // The band of a section (from the model's header data); -1 without one.
  int BandOfSection(int logicalIndex) const;
  // Whether every band's sections stand together, bands in their order.
  bool BandsKeepTheirColumns() const;
  // Puts the sections in this visual order (logical indexes), without the band check.
  void ArrangeSections(const std::vector<int>& logicalOrder);

  int BandRowHeight() const;
  // Where a click opens a section's filter (the button cell at its right end, below the band
  // row, short of the resize handle), in viewport coordinates.
  QRect FilterButtonRect(int logicalIndex) const;
  // Whether a section's column is filtered (its button is highlighted); may be empty.
  std::function<bool(int logicalIndex)> IsFiltered;

  QSize sizeHint() const override;
  // The caption as painted: elided at its end when the section is too narrow (the whole
  // caption then shows in the section's tooltip).
  QString ShownCaption(int logicalIndex) const;
  bool CaptionElided(int logicalIndex) const {
    return ShownCaption(logicalIndex) != CaptionOf(logicalIndex);
  }
  // The section width that shows the whole caption beside the filter button (a sorted
  // section's mark may then cut it; its tooltip shows it whole).
  int CaptionFitWidth(int logicalIndex) const;

 signals:
  void FilterButtonClicked(int logicalIndex);
  // A band's caption, colour or font changed.
  void BandsChanged();
  // A move that would have taken a section out of its band was undone.
  void MoveRefused(int logicalIndex);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  friend class TGridBand;
  void BandChanged();
  void SectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
  int BandRank(int logicalIndex) const;
  QRect BandRect(int logicalIndex, const QRect& sectionRect) const;
  void PaintBand(QPainter* painter, const QRect& sectionRect, int logicalIndex) const;
  void PaintFilterButton(QPainter* painter, const QRect& cell, int logicalIndex) const;
  bool InOwnArea(const QPoint& pos) const;
  QString CaptionOf(int logicalIndex) const;
  // Room for the caption's text: the section less its filter button, margins and sort mark.
  int CaptionRoom(int sectionWidth, bool sorted) const;

  std::vector<std::unique_ptr<TGridBand>> bands_;
  bool arranging_ = false;
  bool ownPress_ = false;
};

}  // namespace ui

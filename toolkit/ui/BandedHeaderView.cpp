/*
 * A horizontal header view that draws a band row above the usual captions when any band exists,
 * and gives each section a filter button at its right end. A section's band comes from the model's
 * header data under BandRole, and columns without a valid band rank after all bands. A move that
 * would split a band is undone at once and reported through MoveRefused, and arranging_ marks
 * moves the view makes itself so SectionMoved leaves them alone. A press in the band row or on a
 * filter button is kept from QHeaderView through ownPress_ until its release, so it neither sorts
 * nor drags.
 */
#include "toolkit/ui/BandedHeaderView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "toolkit/ui/GridTypes.h"

namespace ui {
namespace {

// Side of the button's arrow box; its cell is two pixels wider but never more than half the
// section.
constexpr int kButtonWidth = 14;

}  // namespace

TBandedHeaderView::TBandedHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsMovable(true);
  setSectionsClickable(true);
  setSortIndicatorShown(true);
  setHighlightSections(false);
  // Every move comes to SectionMoved, whether the user or code made it.
  connect(this, &QHeaderView::sectionMoved, this, &TBandedHeaderView::SectionMoved);
}

TBandedHeaderView::~TBandedHeaderView() = default;

TGridBand& TBandedHeaderView::AddBand(const QString& caption) {
  // The new band takes the next index, which is the value BandRole must give for its columns.
  bands_.push_back(std::make_unique<TGridBand>(this, BandCount(), caption));
  BandChanged();
  return *bands_.back();
}

void TBandedHeaderView::BandChanged() {
  updateGeometry();
  if (auto* view = qobject_cast<QAbstractScrollArea*>(parentWidget())) view->viewport()->update();
  viewport()->update();
  emit BandsChanged();
}

int TBandedHeaderView::BandOfSection(int logicalIndex) const {
  // With no model or no bands, every section is unbanded (-1).
  if (!model() || bands_.empty()) return -1;
  const QVariant band = model()->headerData(logicalIndex, Qt::Horizontal, BandRole);
  return band.isValid() ? band.toInt() : -1;
}

// Columns without a band stand after every band.
int TBandedHeaderView::BandRank(int logicalIndex) const {
  const int band = BandOfSection(logicalIndex);
  // Example: with 2 bands, a column whose band is 5, or which has none, ranks 2, after both bands.
  return band >= 0 && band < BandCount() ? band : BandCount();
}

bool TBandedHeaderView::BandsKeepTheirColumns() const {
  int last = 0;
  // Ranks must never fall from left to right in visual order: 0 0 1 2 2 passes, while 0 1 0 splits
  // band 0.
  for (int visual = 0; visual < count(); ++visual) {
    const int rank = BandRank(logicalIndex(visual));
    if (rank < last) return false;
    last = rank;
  }
  return true;
}

void TBandedHeaderView::ArrangeSections(const std::vector<int>& logicalOrder) {
  arranging_ = true;
  // Each pass puts one section into its slot; because it moves a section from a later slot to an
  // earlier one, slots already filled stay in place.
  for (int visual = 0; visual < static_cast<int>(logicalOrder.size()); ++visual) {
    const int from = visualIndex(logicalOrder[static_cast<size_t>(visual)]);
    if (from >= 0 && from != visual) moveSection(from, visual);
  }
  arranging_ = false;
}

void TBandedHeaderView::SectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex) {
  // Moves from ArrangeSections, or from the undo below, are not judged.
  if (arranging_ || BandsKeepTheirColumns()) return;
  arranging_ = true;
  // The section moves back under arranging_, so the sectionMoved this raises is ignored.
  moveSection(newVisualIndex, oldVisualIndex);
  arranging_ = false;
  emit MoveRefused(logicalIndex);
}

// ---------------------------------------------------------------- geometry

int TBandedHeaderView::BandRowHeight() const {
  if (bands_.empty()) return 0;
  QFont bold = font();
  bold.setBold(true);
  // Bold text height plus 8 pixels of padding, whether or not a band's caption is bold.
  return QFontMetrics(bold).height() + 8;
}

QSize TBandedHeaderView::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  size.setHeight(size.height() + BandRowHeight());
  return size;
}

QRect TBandedHeaderView::FilterButtonRect(int logicalIndex) const {
  const int top = BandRowHeight();
  const int x = sectionViewportPosition(logicalIndex);
  const int width = sectionSize(logicalIndex);
  // A hidden or zero-width section has no button.
  if (width <= 0) return QRect();
  const int height = this->height() - top;
  const int buttonWidth = std::min(kButtonWidth + 2, width / 2);
  // The section's edge stays the handle that resizes it.
  const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this) + 1;
  // Example: with width 100 the slot is 16 wide; if the style's grip margin is 4, its right 5
  // pixels stay for resizing and the button is 11 wide.
  return QRect(x + width - buttonWidth, top, buttonWidth - grip, height);
}

QRect TBandedHeaderView::BandRect(int logicalIndex, const QRect& sectionRect) const {
  const int rank = BandRank(logicalIndex);
  const int visual = visualIndex(logicalIndex);
  int first = visual, last = visual;
  // The band widens over visual neighbours of the same rank and stops at the first other rank;
  // hidden neighbours are passed over but never become its ends.
  for (int v = visual - 1; v >= 0 && BandRank(this->logicalIndex(v)) == rank; --v)
    if (!isSectionHidden(this->logicalIndex(v))) first = v;
  for (int v = visual + 1; v < count() && BandRank(this->logicalIndex(v)) == rank; ++v)
    if (!isSectionHidden(this->logicalIndex(v))) last = v;
  const int left = sectionViewportPosition(this->logicalIndex(first));
  const int lastLogical = this->logicalIndex(last);
  const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
  // The band covers its whole visible run; each section paints only its own slice of it.
  return QRect(left, sectionRect.top(), right - left, BandRowHeight());
}

// ---------------------------------------------------------------- captions

QString TBandedHeaderView::CaptionOf(int logicalIndex) const {
  return model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                 : QString();
}

// A sorted section gives its mark the room the style takes for it (half the caption row's
// height and two margins).
int TBandedHeaderView::CaptionRoom(int sectionWidth, bool sorted) const {
  const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
  const int mark = sorted ? QHeaderView::sizeHint().height() / 2 + 2 * margin : 0;
  const int button = std::min(kButtonWidth + 2, sectionWidth / 2);
  // Example: width 100, margin 4, not sorted: 100 - 16 - 12 - 0 - 2 = 70 pixels for the caption.
  return sectionWidth - button - 3 * margin - mark - 2;
}

QString TBandedHeaderView::ShownCaption(int logicalIndex) const {
  const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
  return fontMetrics().elidedText(CaptionOf(logicalIndex), Qt::ElideRight,
                                  std::max(CaptionRoom(sectionSize(logicalIndex), sorted), 0));
}

int TBandedHeaderView::CaptionFitWidth(int logicalIndex) const {
  const QString caption = CaptionOf(logicalIndex);
  // The painting elides a caption wider than its room, unrounded: the room it needs is its
  // exact width's next whole pixel.
  const int needed = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(caption)));
  int width = needed;
  while (CaptionRoom(width, false) < needed) ++width;
  // Checked as the painting measures, in case the two measures ever differ.
  while (fontMetrics().elidedText(caption, Qt::ElideRight,
                                  std::max(CaptionRoom(width, false), 0)) != caption)
    ++width;
  return width;
}

void TBandedHeaderView::initStyleOptionForIndex(QStyleOptionHeader* option,
                                                int logicalIndex) const {
  QHeaderView::initStyleOptionForIndex(option, logicalIndex);
  option->text = ShownCaption(logicalIndex);
  // An elided caption starts at the section's left, so that its end is what goes.
  if (option->text != CaptionOf(logicalIndex))
    option->textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
}

bool TBandedHeaderView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  // The band row shows no tooltip, and a caption that fits hides any tooltip already shown.
  const int logical = help->pos().y() < BandRowHeight() ? -1 : logicalIndexAt(help->pos());
  if (logical >= 0 && CaptionElided(logical))
    QToolTip::showText(help->globalPos(), CaptionOf(logical), viewport());
  else
    QToolTip::hideText();
  // True is returned for every tooltip event, so QHeaderView never shows its own.
  return true;
}

// ---------------------------------------------------------------- painting

void TBandedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const int bandHeight = BandRowHeight();
  const QRect captionRect = rect.adjusted(0, bandHeight, 0, 0);
  if (bandHeight > 0) PaintBand(painter, rect, logicalIndex);
  // The caption (and sort mark) beside the filter button, which has a cell of its own.
  const int buttonWidth = std::min(kButtonWidth + 2, captionRect.width() / 2);
  painter->save();
  // The base painting gets a rect narrowed by the button cell, so the caption and sort mark stay
  // clear of it; save and restore keep its painter changes away from the band and button.
  QHeaderView::paintSection(painter, captionRect.adjusted(0, 0, -buttonWidth, 0), logicalIndex);
  painter->restore();
  PaintFilterButton(painter,
                    QRect(captionRect.right() - buttonWidth + 1, captionRect.top(), buttonWidth,
                          captionRect.height()),
                    logicalIndex);
}

void TBandedHeaderView::PaintBand(QPainter* painter, const QRect& sectionRect,
                                  int logicalIndex) const {
  const QRect bandRect = BandRect(logicalIndex, sectionRect);
  const int band = BandOfSection(logicalIndex);
  const TGridBand* info =
      band >= 0 && band < BandCount() ? bands_[static_cast<size_t>(band)].get() : nullptr;
  painter->save();
  // Clipped to this section's slice, so the band drawn once per section joins into one piece.
  painter->setClipRect(
      QRect(sectionRect.left(), sectionRect.top(), sectionRect.width(), bandRect.height()));
  QStyleOptionHeader option;
  initStyleOption(&option);
  option.rect = bandRect;
  option.section = 0;
  // Section 0 and the Middle position make the band draw as a plain section wherever it stands.
  option.position = QStyleOptionHeader::Middle;
  style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
  // A band without a valid colour keeps the style's background.
  if (info && info->Color().isValid())
    painter->fillRect(bandRect.adjusted(1, 1, -1, -1), info->Color());
  if (info) {
    QFont font = painter->font();
    font.setBold(info->Bold());
    painter->setFont(font);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(bandRect, Qt::AlignCenter | Qt::TextSingleLine, info->Caption());
  }
  painter->restore();
}

void TBandedHeaderView::PaintFilterButton(QPainter* painter, const QRect& cell,
                                          int logicalIndex) const {
  painter->save();
  QStyleOptionHeader section;
  initStyleOption(&section);
  section.rect = cell;
  style()->drawControl(QStyle::CE_HeaderSection, &section, painter, this);
  const QRect button(cell.center().x() - kButtonWidth / 2 + 1,
                     cell.center().y() - kButtonWidth / 2 + 1, kButtonWidth - 2, kButtonWidth - 2);
  // IsFiltered may be unset; when it is set and answers true, the button is filled with the
  // highlight colour.
  if (IsFiltered && IsFiltered(logicalIndex))
    painter->fillRect(button, palette().color(QPalette::Highlight));
  QStyleOption arrow;
  arrow.initFrom(this);
  arrow.rect = button.adjusted(2, 2, -2, -2);
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, this);
  painter->restore();
}

// ---------------------------------------------------------------- mouse

bool TBandedHeaderView::InOwnArea(const QPoint& pos) const {
  // The whole band row belongs to the view.
  if (pos.y() < BandRowHeight()) return true;
  const int logical = logicalIndexAt(pos);
  return logical >= 0 && FilterButtonRect(logical).contains(pos);
}

void TBandedHeaderView::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Presses elsewhere go to QHeaderView for sorting, moving and resizing.
  if (!InOwnArea(pos)) return QHeaderView::mousePressEvent(event);
  ownPress_ = true;
  const int logical = logicalIndexAt(pos);
  // Only a left press on the button emits; other presses in the band row or on a button are
  // swallowed.
  if (event->button() == Qt::LeftButton && logical >= 0 && FilterButtonRect(logical).contains(pos))
    emit FilterButtonClicked(logical);
  event->accept();
}

void TBandedHeaderView::mouseMoveEvent(QMouseEvent* event) {
  // Moves during the view's own press are swallowed, so no drag starts.
  if (ownPress_) return event->accept();
  QHeaderView::mouseMoveEvent(event);
}

void TBandedHeaderView::mouseReleaseEvent(QMouseEvent* event) {
  if (ownPress_) {
    // Cleared on release, so the next press is judged afresh.
    ownPress_ = false;
    return event->accept();
  }
  QHeaderView::mouseReleaseEvent(event);
}

void TBandedHeaderView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click on the band row or a button never reaches QHeaderView.
  if (InOwnArea(event->position().toPoint())) return event->accept();
  QHeaderView::mouseDoubleClickEvent(event);
}

}  // namespace ui

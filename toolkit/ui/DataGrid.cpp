// The data grid: its parts, binding, columns and the view's state across resets.
#include "toolkit/ui/DataGrid.h"

#include <QMessageBox>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "toolkit/db/DataSet.h"
#include "toolkit/ui/GridClearKey.h"
#include "toolkit/ui/GridDelegate.h"

namespace ui {

TDataGrid::TDataGrid(QWidget* parent) : QWidget(parent) {
  table_ = new TGridTableModel(this);
  sortFilter_ = new TGridSortFilterProxy(this);
  sortFilter_->setSourceModel(table_);
  grouping_ = new TGridGroupingProxy(this);
  grouping_->SetSourceProxy(sortFilter_);
  view_ = new TGridView(this);
  view_->setObjectName("GridView");
  header_ = new TBandedHeaderView(view_);
  header_->setObjectName("GridHeader");
  view_->setHeader(header_);
  view_->setModel(grouping_);
  delegate_ = new TGridDelegate(table_, view_);
  view_->setItemDelegate(delegate_);
  new TGridClearKey(this);
  // With the indicator cleared to -1 first, turning sorting on at the next line does not sort the
  // rows by the header's default indicator section, 0.
  header_->setSortIndicator(-1, Qt::AscendingOrder);
  view_->setSortingEnabled(true);
  popupMenu_ = new QMenu(this);
  setFocusProxy(view_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  // The view may ask about any section. An index outside the grid's columns counts as not
  // focusable, instead of reaching Column() with a bad index.
  view_->IsFocusable = [this](int column) {
    return column >= 0 && column < ColumnCount() && Column(column).Focusable();
  };
  table_->OnEditError = [this](const std::string& message) { ReportError(message); };
  // Band -1 means the column has no band. It and any out-of-range band get an invalid QColor.
  table_->BandColor = [this](int band) {
    return band >= 0 && band < BandCount() ? Band(band).Color() : QColor();
  };
  // FieldOf gives an empty name for an index outside the columns. The proxy is then asked about
  // that empty field.
  header_->IsFiltered = [this](int column) {
    return sortFilter_->ColumnFilter(FieldOf(column)).Active();
  };
  header_->setContextMenuPolicy(Qt::CustomContextMenu);

  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TDataGrid::CurrentChanged);
  connect(table_, &TGridTableModel::ActiveRecordChanged, this, &TDataGrid::FollowActiveRecord);
  // Saving and restoring are paired around every reset of the grouping proxy. This keeps expanded
  // groups and the focused column across regrouping and refiltering.
  connect(grouping_, &QAbstractItemModel::modelAboutToBeReset, this, &TDataGrid::SaveViewState);
  connect(grouping_, &QAbstractItemModel::modelReset, this, &TDataGrid::RestoreViewState);
  connect(header_, &TBandedHeaderView::FilterButtonClicked, this,
          [this](int column) { ShowFilterPopup(column); });
  connect(header_, &QWidget::customContextMenuRequested, this, &TDataGrid::ShowHeaderMenu);
  connect(header_, &TBandedHeaderView::BandsChanged, view_->viewport(),
          qOverload<>(&QWidget::update));
  // A user's resize is written into the column's own width. Sizes of 0 and hidden sections are
  // ignored, so a hidden column keeps its last width for when ApplyColumnLook shows it again.
  connect(header_, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
    if (column < ColumnCount() && size > 0 && !header_->isSectionHidden(column))
      Column(column).width_ = size;
  });
  connect(view_, &TGridView::ContextMenuRequested, this, &TDataGrid::ShowPopupMenu);
}

TDataGrid::~TDataGrid() {
  // The view goes first, so that no model signal reaches a half-destroyed grid.
  disconnect(table_, nullptr, this, nullptr);
  disconnect(grouping_, nullptr, this, nullptr);
  delete view_;
  view_ = nullptr;
}

// A null source, or one without a dataset, is accepted and unbinds the grid. Only a dataset that
// is not an in-memory table throws, and it throws before the table model changes.
void TDataGrid::SetDataSource(db::TDataSource* source) {
  if (source && source->DataSet() && !dynamic_cast<db::TMemTable*>(source->DataSet()))
    throw std::invalid_argument("The data grid shows in-memory tables only");
  table_->SetDataSource(source);
}

// ---------------------------------------------------------------- bands and columns

TGridBand& TDataGrid::AddBand(const QString& caption) { return header_->AddBand(caption); }

// bandIndex -1 puts the column in no band. An unknown band throws before any column is made. The
// reference taken before the move stays valid because the unique_ptr still owns the same object.
// The column is appended, so its index is the last one.
TGridColumn& TDataGrid::AddColumn(const std::string& fieldName, const QString& caption,
                                  int bandIndex) {
  if (bandIndex < -1 || bandIndex >= BandCount())
    throw std::out_of_range("No band " + std::to_string(bandIndex));
  auto column = std::make_unique<TGridColumn>(this, fieldName, caption, bandIndex);
  TGridColumn& added = *column;
  table_->AddColumn(std::move(column));
  const int index = ColumnCount() - 1;
  PlaceInBand(index);
  ApplyColumnLook(index);
  return added;
}

TGridColumn* TDataGrid::ColumnByField(const std::string& fieldName) const {
  // The table model answers -1 when no column has the field, and that becomes null here.
  const int index = table_->ColumnOfField(fieldName);
  return index < 0 ? nullptr : &Column(index);
}

std::vector<int> TDataGrid::VisualColumnOrder() const {
  std::vector<int> order;
  // count() includes hidden sections, so hidden columns appear at their visual places.
  for (int visual = 0; visual < header_->count(); ++visual)
    order.push_back(header_->logicalIndex(visual));
  return order;
}

QString TDataGrid::FieldOf(int column) const {
  return column >= 0 && column < ColumnCount() ? QString::fromStdString(Column(column).FieldName())
                                               : QString();
}

// A new column goes after the last column of its band (or of an earlier band).
void TDataGrid::PlaceInBand(int index) {
  // Without bands, the new column stays at the end, where the header put it.
  if (BandCount() == 0) return;
  std::vector<int> order = VisualColumnOrder();
  // The header already lists the new section, so it is taken out before being reinserted.
  order.erase(std::remove(order.begin(), order.end(), index), order.end());
  // Columns without a band rank after every band. Example: bands 0 and 1, order [A(band 0), B(band
  // 1), C(no band)], new D in band 0. Only A ranks 0 or lower, so D lands after A, giving [A, D,
  // B, C]. If no column qualifies, D goes first.
  const auto rank = [this](int column) {
    const int band = Column(column).BandIndex();
    return band >= 0 ? band : BandCount();
  };
  auto at = order.begin();
  for (auto it = order.begin(); it != order.end(); ++it)
    if (rank(*it) <= rank(index)) at = it + 1;
  order.insert(at, index);
  // ArrangeSections sets this order without the band check; the order already keeps bands
  // together.
  header_->ArrangeSections(order);
}

void TDataGrid::ApplyColumnLook(int index) {
  const TGridColumn& column = Column(index);
  // A hidden column is not resized. A width of 0 or less falls back to the header's default
  // section size.
  view_->setColumnHidden(index, !column.Visible());
  if (column.Visible())
    header_->resizeSection(index,
                           column.Width() > 0 ? column.Width() : header_->defaultSectionSize());
}

// A change can make the focused column hidden or unfocusable. The focus then moves to the view's
// chosen target, but only on data rows and only when the target is in another column.
void TDataGrid::ColumnChanged(TGridColumn& column) {
  const int index = column.Index();
  ApplyColumnLook(index);
  table_->ColumnChanged(index);
  const QModelIndex current = view_->currentIndex();
  if (current.isValid() && !view_->IsGroupRow(current) &&
      (!column.Focusable() || !column.Visible()) && current.column() == index) {
    const QModelIndex target = view_->FocusTarget(current);
    if (target.column() != index) view_->setCurrentIndex(target);
  }
}

// ---------------------------------------------------------------- view state across resets

void TDataGrid::SaveViewState() {
  // The grouping tree is walked with an explicit stack from the invisible root. Group rows come
  // first under each parent, so the first data row ends that parent's scan. Group paths are kept
  // instead of indexes because indexes do not survive the reset.
  expandedGroups_.clear();
  std::vector<QModelIndex> pending{QModelIndex()};
  while (!pending.empty()) {
    const QModelIndex parent = pending.back();
    pending.pop_back();
    for (int row = 0; row < grouping_->rowCount(parent); ++row) {
      const QModelIndex index = grouping_->index(row, 0, parent);
      if (!grouping_->IsGroup(index)) break;
      if (view_->isExpanded(index)) expandedGroups_.push_back(grouping_->GroupPath(index));
      pending.push_back(index);
    }
  }
  // The focused column is kept for FollowActiveRecord, since the current index is invalid after
  // the reset.
  savedColumn_ = view_->currentIndex().column();
}

void TDataGrid::RestoreViewState() {
  // Paths that no longer exist after the reset give invalid indexes and are skipped. The list is
  // then cleared so a later reset cannot reapply them.
  for (const QStringList& path : expandedGroups_)
    if (const QModelIndex index = grouping_->GroupIndex(path); index.isValid())
      view_->expand(index);
  expandedGroups_.clear();
  FollowActiveRecord();
}

// ---------------------------------------------------------------- redrawing and errors

void TDataGrid::BeginUpdate() {
  // Only the first call disables painting; nested calls only count. Example: Begin, Begin, End
  // leaves painting off, and the second End resumes it.
  if (updateCount_++ == 0) view_->setUpdatesEnabled(false);
}

void TDataGrid::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below 0.
  if (updateCount_ == 0 || --updateCount_ > 0) return;
  view_->setUpdatesEnabled(true);
  view_->viewport()->update();
  emit UpdatesResumed();
}

void TDataGrid::ReportError(const std::string& message) {
  // When a handler is set, it alone gets the message and no box is shown.
  if (OnEditError) return OnEditError(message);
  QMessageBox::critical(window(), QString(), QString::fromStdString(message));
}

}  // namespace ui

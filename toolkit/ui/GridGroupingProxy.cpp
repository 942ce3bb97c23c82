/*
 * Builds a tree of group rows over a TGridSortFilterProxy. Rebuild walks every row of the source,
 * descends one node per grouping column by the cell's FilterTextRole text, and records where each
 * row ended up as a leaf. An index's internal pointer is the node that holds it, so a row is a
 * group when that node has groups below it and a leaf otherwise. Row changes in the source become
 * layout changes: BeginLayout records persistent indexes as group paths or source indexes, and
 * EndLayout rebuilds the tree and maps them back. resetting_ and inLayout_ stop the source's own
 * signals from nesting resets or layout changes.
 */
#include "toolkit/ui/GridGroupingProxy.h"

#include <QFont>
#include <algorithm>

#include "toolkit/ui/GridTexts.h"
#include "toolkit/ui/GridTypes.h"

namespace ui {

// root_ is always set, even with no source, so NodeOf and rowCount always have a node to read.
TGridGroupingProxy::TGridGroupingProxy(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<TNode>()) {}

TGridGroupingProxy::~TGridGroupingProxy() = default;

void TGridGroupingProxy::SetSourceProxy(TGridSortFilterProxy* source) {
  beginResetModel();
  // Only this proxy's connections to the old source are dropped, so each signal comes from one
  // source only.
  if (source_) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  if (source_) {
    auto* s = source_;
    // While SetGroupFields has already begun its own reset, resetting_ swallows the source's reset
    // so that begin and end stay paired.
    connect(s, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
      if (!resetting_) beginResetModel();
    });
    connect(s, &QAbstractItemModel::modelReset, this, [this] {
      if (resetting_) return;
      Rebuild();
      endResetModel();
    });
    // Insertions, removals and moves can change which group holds a row, so each one becomes a
    // single layout change that rebuilds the tree.
    connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this, &TGridGroupingProxy::BeginLayout);
    connect(s, &QAbstractItemModel::rowsInserted, this, &TGridGroupingProxy::EndLayout);
    connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TGridGroupingProxy::BeginLayout);
    connect(s, &QAbstractItemModel::rowsRemoved, this, &TGridGroupingProxy::EndLayout);
    connect(s, &QAbstractItemModel::rowsAboutToBeMoved, this, &TGridGroupingProxy::BeginLayout);
    connect(s, &QAbstractItemModel::rowsMoved, this, &TGridGroupingProxy::EndLayout);
    connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this, &TGridGroupingProxy::BeginLayout);
    connect(s, &QAbstractItemModel::layoutChanged, this, &TGridGroupingProxy::EndLayout);
    connect(s, &QAbstractItemModel::dataChanged, this, &TGridGroupingProxy::SourceDataChanged);
    // The headers are the source's, section for section, so their notices pass straight on.
    connect(s, &QAbstractItemModel::headerDataChanged, this,
            &QAbstractItemModel::headerDataChanged);
    // Every level has the same columns. The base class moves only the persistent indexes under the
    // parent given here, which is the top level, so ShiftChildColumns later moves those inside
    // groups.
    connect(s, &QAbstractItemModel::columnsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
              if (!resetting_) beginInsertColumns(QModelIndex(), first, last);
            });
    connect(s, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) {
              if (resetting_) return;
              endInsertColumns();
              ShiftChildColumns(first, last, true);
            });
    connect(s, &QAbstractItemModel::columnsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
              if (!resetting_) beginRemoveColumns(QModelIndex(), first, last);
            });
    connect(s, &QAbstractItemModel::columnsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
              if (resetting_) return;
              endRemoveColumns();
              ShiftChildColumns(first, last, false);
            });
  }
  // Ends the reset begun at the top once the tree is built; with a null source the tree is an
  // empty root.
  Rebuild();
  endResetModel();
}

void TGridGroupingProxy::SetGroupFields(const QStringList& fields) {
  if (!source_) return;
  beginResetModel();
  // resetting_ stays raised while the source re-sorts, so the reset or layout signals it sends are
  // ignored; the tree is rebuilt once, inside this proxy's own reset.
  resetting_ = true;
  source_->SetGroupFields(fields);
  resetting_ = false;
  Rebuild();
  endResetModel();
}

// ---------------------------------------------------------------- the tree

void TGridGroupingProxy::Rebuild() {
  root_ = std::make_unique<TNode>();
  groupColumns_.clear();
  const int rows = source_ ? source_->rowCount() : 0;
  if (source_)
    for (const QString& field : source_->GroupFields())
      if (const int column = source_->SourceColumnOfField(field); column >= 0)
        groupColumns_.push_back(column);
  // Grouping fields with no source column are skipped, so levels_ counts only the columns found.
  levels_ = static_cast<int>(groupColumns_.size());
  // Indexed by source row, these two vectors answer MapFromSource without a search.
  leafParent_.assign(static_cast<size_t>(rows), nullptr);
  leafRow_.assign(static_cast<size_t>(rows), 0);
  // Example: one grouping column with texts A, B, A gives root groups A (row 0, leaves 0 and 2,
  // count 2) and B (row 1, leaf 1), and leafRow_ becomes 0, 0, 1.
  for (int row = 0; row < rows; ++row) {
    TNode* node = root_.get();
    // count grows on every node along the row's path, the root included, so a group's count covers
    // all rows in its subgroups.
    ++node->count;
    for (int level = 0; level < levels_; ++level) {
      const QString text = source_->index(row, groupColumns_[static_cast<size_t>(level)])
                               .data(FilterTextRole)
                               .toString();
      // A new group takes the next row under its parent, so groups appear in the order of their
      // first row in the source.
      TNode* child = node->groupOfText.value(text, nullptr);
      if (!child) {
        auto created = std::make_unique<TNode>();
        created->parent = node;
        created->row = static_cast<int>(node->groups.size());
        created->level = level;
        created->text = text;
        child = created.get();
        node->groups.push_back(std::move(created));
        node->groupOfText.insert(text, child);
      }
      node = child;
      ++node->count;
    }
    // Leaves sit on the deepest node; with no levels that is the root.
    leafParent_[static_cast<size_t>(row)] = node;
    leafRow_[static_cast<size_t>(row)] = static_cast<int>(node->leaves.size());
    node->leaves.push_back(row);
  }
}

TGridGroupingProxy::TNode* TGridGroupingProxy::NodeOf(const QModelIndex& index) const {
  // The invalid index is the root; for a group row it is the parent node's groups entry at that
  // row; leaf rows and rows out of range give null.
  if (!index.isValid()) return root_.get();
  TNode* parent = ParentNode(index);
  if (!HasGroupChildren(parent) || index.row() >= static_cast<int>(parent->groups.size()))
    return nullptr;
  return parent->groups[static_cast<size_t>(index.row())].get();
}

bool TGridGroupingProxy::IsGroup(const QModelIndex& index) const {
  // HasGroupChildren holds when level + 1 < levels_. With two levels, the root (level -1) and
  // level 0 hold groups and level 1 holds leaves; with none, the root holds leaves and nothing is
  // a group.
  return index.isValid() && index.model() == this && HasGroupChildren(ParentNode(index));
}

QModelIndex TGridGroupingProxy::MapToSource(const QModelIndex& index) const {
  if (!source_ || !index.isValid() || IsGroup(index)) return QModelIndex();
  const TNode* parent = ParentNode(index);
  if (index.row() >= static_cast<int>(parent->leaves.size())) return QModelIndex();
  // Leaves keep the source's columns unchanged; only the row is translated.
  return source_->index(parent->leaves[static_cast<size_t>(index.row())], index.column());
}

QModelIndex TGridGroupingProxy::MapFromSource(const QModelIndex& sourceIndex) const {
  // Rows beyond the last rebuild map to an invalid index.
  if (!sourceIndex.isValid() || sourceIndex.row() >= static_cast<int>(leafParent_.size()))
    return QModelIndex();
  const size_t row = static_cast<size_t>(sourceIndex.row());
  return createIndex(leafRow_[row], sourceIndex.column(), leafParent_[row]);
}

QStringList TGridGroupingProxy::GroupPath(const QModelIndex& index) const {
  QStringList path;
  // The root has no parent, so its empty text is never added; a leaf gives an empty path.
  for (const TNode* node = IsGroup(index) ? NodeOf(index) : nullptr; node && node->parent;
       node = node->parent)
    path.prepend(node->text);
  return path;
}

QModelIndex TGridGroupingProxy::GroupIndex(const QStringList& path, int column) const {
  const TNode* node = root_.get();
  for (const QString& text : path) {
    if (!HasGroupChildren(node)) return QModelIndex();
    node = node->groupOfText.value(text, nullptr);
    if (!node) return QModelIndex();
  }
  // A path longer than the levels, or one whose group no longer exists after a rebuild, gives an
  // invalid index, as does the empty path.
  return node == root_.get() ? QModelIndex() : createIndex(node->row, column, node->parent);
}

QString TGridGroupingProxy::GroupCaption(const TNode* node) const {
  const int column = groupColumns_[static_cast<size_t>(node->level)];
  const QString caption = source_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  const QString value = node->text.isEmpty() ? QString::fromUtf8(texts::kBlankValue) : node->text;
  // Example: header Cidade, text Lisboa and 12 rows below gives "Cidade: Lisboa (12)"; an empty
  // text shows kBlankValue.
  return QStringLiteral("%1: %2 (%3)").arg(caption, value).arg(node->count);
}

// ---------------------------------------------------------------- source changes

void TGridGroupingProxy::BeginLayout() {
  // inLayout_ stops a second begin before the matching end from recording anchors again or
  // emitting a second layoutAboutToBeChanged.
  if (resetting_ || inLayout_) return;
  inLayout_ = true;
  emit layoutAboutToBeChanged();
  anchors_.clear();
  // The list is read after the signal, so it includes indexes created while the signal was being
  // handled.
  for (const QModelIndex& index : persistentIndexList()) {
    TAnchor anchor;
    anchor.from = index;
    anchor.group = IsGroup(index);
    if (anchor.group)
      anchor.path = GroupPath(index);
    else if (const QModelIndex source = MapToSource(index); source.isValid())
      anchor.source = source;
    anchors_.push_back(anchor);
  }
}

void TGridGroupingProxy::EndLayout() {
  if (resetting_ || !inLayout_) return;
  // Rebuild replaces every node, so the anchors are the only link from old indexes to new ones. A
  // vanished group, or a leaf whose source row was removed, maps to an invalid index.
  Rebuild();
  QModelIndexList from, to;
  for (const TAnchor& anchor : anchors_) {
    from.append(anchor.from);
    if (anchor.group)
      to.append(GroupIndex(anchor.path, anchor.from.column()));
    else
      to.append(anchor.source.isValid() ? MapFromSource(anchor.source) : QModelIndex());
  }
  anchors_.clear();
  changePersistentIndexList(from, to);
  inLayout_ = false;
  emit layoutChanged();
}

bool TGridGroupingProxy::GroupsStillHold(int firstRow, int lastRow) const {
  for (int row = firstRow; row <= lastRow && row < static_cast<int>(leafParent_.size()); ++row) {
    const TNode* node = leafParent_[static_cast<size_t>(row)];
    // Each group above the leaf, up to but not including the root, is compared with the cell in
    // its own level's column; one mismatch means the row now belongs to another group.
    for (; node && node->parent; node = node->parent) {
      const int column = groupColumns_[static_cast<size_t>(node->level)];
      if (source_->index(row, column).data(FilterTextRole).toString() != node->text) return false;
    }
  }
  return true;
}

void TGridGroupingProxy::SourceDataChanged(const QModelIndex& topLeft,
                                           const QModelIndex& bottomRight,
                                           const QList<int>& roles) {
  if (resetting_ || inLayout_) return;
  const bool groupColumnChanged = std::any_of(
      groupColumns_.begin(), groupColumns_.end(),
      [&](int column) { return column >= topLeft.column() && column <= bottomRight.column(); });
  // A row that moves to another group changes the tree's shape, so it goes through a full layout
  // change rather than a data notice.
  if (levels_ > 0 && groupColumnChanged && !GroupsStillHold(topLeft.row(), bottomRight.row())) {
    BeginLayout();
    EndLayout();
    return;
  }
  if (levels_ == 0) {  // flat: the same rows at the top level
    emit dataChanged(MapFromSource(topLeft), MapFromSource(bottomRight), roles);
    return;
  }
  // One notice per run of rows that follow each other in one group, not one per row.
  const int last = std::min(bottomRight.row(), static_cast<int>(leafParent_.size()) - 1);
  for (int first = topLeft.row(); first <= last;) {
    int end = first;
    while (end < last &&
           leafParent_[static_cast<size_t>(end + 1)] == leafParent_[static_cast<size_t>(first)] &&
           leafRow_[static_cast<size_t>(end + 1)] == leafRow_[static_cast<size_t>(end)] + 1)
      ++end;
    const QModelIndex from = MapFromSource(source_->index(first, topLeft.column()));
    const QModelIndex to = MapFromSource(source_->index(end, bottomRight.column()));
    if (from.isValid() && to.isValid()) emit dataChanged(from, to, roles);
    first = end + 1;
  }
}

// Example: inserting columns 2–3 moves a persistent index inside a group from column 4 to 6;
// removing them moves it back, and indexes in columns 2–3 become invalid.
void TGridGroupingProxy::ShiftChildColumns(int first, int last, bool inserted) {
  const int count = last - first + 1;
  QModelIndexList from, to;
  for (const QModelIndex& index : persistentIndexList()) {
    // Top-level indexes are skipped because the column signals on the root have already moved
    // them.
    if (!index.parent().isValid() || index.column() < first) continue;
    from.append(index);
    if (inserted)
      to.append(createIndex(index.row(), index.column() + count, index.internalPointer()));
    else if (index.column() > last)
      to.append(createIndex(index.row(), index.column() - count, index.internalPointer()));
    else
      to.append(QModelIndex());
  }
  changePersistentIndexList(from, to);
}

// ---------------------------------------------------------------- the model

QModelIndex TGridGroupingProxy::index(int row, int column, const QModelIndex& parent) const {
  // hasIndex checks row and column against rowCount and columnCount under parent, so a leaf parent
  // yields no index here.
  if (!hasIndex(row, column, parent)) return QModelIndex();
  return createIndex(row, column, NodeOf(parent));
}

QModelIndex TGridGroupingProxy::parent(const QModelIndex& child) const {
  if (!child.isValid()) return QModelIndex();
  const TNode* parent = ParentNode(child);
  // Top-level rows hang under the root and have no parent index; a group's own index is given in
  // column 0, where its children hang.
  if (!parent || parent == root_.get()) return QModelIndex();
  return createIndex(parent->row, 0, parent->parent);
}

int TGridGroupingProxy::rowCount(const QModelIndex& parent) const {
  // Only column 0 of a group row has children; leaves and the other columns have none.
  if (parent.isValid() && (parent.column() != 0 || !IsGroup(parent))) return 0;
  const TNode* node = NodeOf(parent);
  if (!node) return 0;
  return static_cast<int>(HasGroupChildren(node) ? node->groups.size() : node->leaves.size());
}

int TGridGroupingProxy::columnCount(const QModelIndex&) const {
  return source_ ? source_->columnCount() : 0;
}

QVariant TGridGroupingProxy::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  if (!IsGroup(index)) return MapToSource(index).data(role);
  const TNode* node = NodeOf(index);
  if (!node) return QVariant();
  switch (role) {
    // Every column of a group row shows the same caption.
    case Qt::DisplayRole: return GroupCaption(node);
    case GroupRowRole: return true;
    case Qt::FontRole: {
      QFont font;
      font.setBold(true);
      return font;
    }
    default: return QVariant();
  }
}

bool TGridGroupingProxy::setData(const QModelIndex& index, const QVariant& value, int role) {
  const QModelIndex source = MapToSource(index);
  // Group rows map to an invalid index, so editing them returns false.
  return source.isValid() && source_->setData(source, value, role);
}

Qt::ItemFlags TGridGroupingProxy::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (IsGroup(index)) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return source_->flags(MapToSource(index));
}

QVariant TGridGroupingProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  return source_ ? source_->headerData(section, orientation, role) : QVariant();
}

void TGridGroupingProxy::sort(int column, Qt::SortOrder order) {
  // The source's re-sort comes back as a layout change, and BeginLayout and EndLayout keep
  // expanded groups and the current row on the same rows.
  if (source_) source_->sort(column, order);
}

}  // namespace ui

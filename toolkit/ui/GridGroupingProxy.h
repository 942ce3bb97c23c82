#pragma once
// The grouping proxy: turns the sorted and filtered rows into group rows (one level per
// grouping field, each group's rows as its children), for a tree view with the same header.
// Without grouping fields it is a flat copy of its source. Changes of the source's rows come
// through as layout changes that keep persistent indexes (the view's current row and its
// expanded groups) on the same rows and groups.
#include <QAbstractItemModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QStringList>
#include <memory>
#include <vector>

#include "toolkit/ui/GridSortFilterProxy.h"

namespace ui {

class TGridGroupingProxy : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TGridGroupingProxy(QObject* parent = nullptr);
  ~TGridGroupingProxy() override;

  void SetSourceProxy(TGridSortFilterProxy* source);
  TGridSortFilterProxy* SourceProxy() const { return source_; }
  // Sets the source's grouping fields and rebuilds the groups (a model reset).
  void SetGroupFields(const QStringList& fields);

  bool IsGroup(const QModelIndex& index) const;
  // A row of the source for a row of this model; invalid for group rows.
  QModelIndex MapToSource(const QModelIndex& index) const;
  QModelIndex MapFromSource(const QModelIndex& sourceIndex) const;
  // The texts of a group row and of the groups above it, outermost first.
  QStringList GroupPath(const QModelIndex& index) const;
  QModelIndex GroupIndex(const QStringList& path, int column = 0) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  struct TNode {
    TNode* parent = nullptr;
    int row = 0;
    int level = -1;
    QString text;
    int count = 0;
    std::vector<std::unique_ptr<TNode>> groups;
    std::vector<int> leaves;  // source rows
    QHash<QString, TNode*> groupOfText;
  };
  // Where a persistent index points, in terms that survive a rebuild.
  struct TAnchor {
    QModelIndex from;
    QStringList path;              // a group
    QPersistentModelIndex source;  // a leaf
    bool group = false;
  };

  bool HasGroupChildren(const TNode* node) const { return node->level + 1 < levels_; }
  TNode* NodeOf(const QModelIndex& index) const;
  TNode* ParentNode(const QModelIndex& index) const {
    return static_cast<TNode*>(index.internalPointer());
  }
  void Rebuild();
  void BeginLayout();
  void EndLayout();
  void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                         const QList<int>& roles);
  bool GroupsStillHold(int firstRow, int lastRow) const;
  void ShiftChildColumns(int first, int last, bool inserted);
  QString GroupCaption(const TNode* node) const;

  TGridSortFilterProxy* source_ = nullptr;
  std::unique_ptr<TNode> root_;
  std::vector<int> groupColumns_;
  int levels_ = 0;
  std::vector<TNode*> leafParent_;  // by source row
  std::vector<int> leafRow_;        // by source row
  std::vector<TAnchor> anchors_;
  bool inLayout_ = false;
  bool resetting_ = false;
};

}  // namespace ui

#pragma once
// The grid's table model: one row per row of an open in-memory table, one column per grid
// column (each binds one field). It hears the table through its row notices (a suspended
// table sends one reset at the end) and the dataset's state through a data link. Edits go
// through the dataset (Edit, field set, Post), so that its before-post event runs; with
// immediate posting each edit is posted at once, otherwise it stays pending until the row
// is left.
#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/db/DataLink.h"
#include "toolkit/db/MemTable.h"
#include "toolkit/ui/GridColumn.h"
#include "toolkit/ui/GridTypes.h"

namespace ui {

class TGridTableModel : public QAbstractTableModel, private db::TMemTableObserver {
  Q_OBJECT

 public:
  explicit TGridTableModel(QObject* parent = nullptr);
  ~TGridTableModel() override;

  // The source whose dataset the rows come from; only an in-memory table shows rows.
  void SetDataSource(db::TDataSource* source);
  db::TDataSource* DataSource() const { return link_.DataSource(); }
  // The open table shown; null when there is none.
  db::TMemTable* Table() const { return table_; }

  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TGridColumn& Column(int index) const { return *columns_.at(static_cast<size_t>(index)); }
  int IndexOfColumn(const TGridColumn* column) const;
  // The first column bound to the field (names without regard to case); -1 when none.
  int ColumnOfField(const std::string& fieldName) const;
  void AddColumn(std::unique_ptr<TGridColumn> column);
  void RemoveColumn(int index);
  // Caption, read-only setting or editor of a column changed.
  void ColumnChanged(int index);

  bool ImmediatePost() const { return immediatePost_; }
  void SetImmediatePost(bool value) { immediatePost_ = value; }
  // Told the message of an edit that failed (the edit is cancelled); may be empty.
  std::function<void(const std::string&)> OnEditError;
  // The colour of a band's editable cells (invalid: none); may be empty.
  std::function<QColor(int band)> BandColor;
  // A colour for a whole table row (over the read-only silver); invalid: none.
  std::function<QColor(int row)> RowColor;

  // The value of a cell as stored (a row being edited gives its pending value).
  db::Variant Value(int row, int column) const;
  // The values of the named fields in a row (";"-separated names).
  TRowKey RowValues(int row, const std::string& fieldNames) const;
  // Makes row the dataset's active record, posting a pending edit of another row first.
  void MoveToRow(int row);
  // Between these, a command changes only these fields in rows of the suspended table: the
  // reset that ends the suspension, when it keeps the rows, comes through as those columns'
  // cells changed, so that the proxies keep their order unless they sort, filter or group by
  // one of them.
  void BeginFieldChange(std::vector<std::string> fieldNames) {
    changingFields_ = std::move(fieldNames);
  }
  void EndFieldChange() { changingFields_.clear(); }

  // QAbstractTableModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 signals:
  // The dataset's active record moved or its rows were read again.
  void ActiveRecordChanged();

 private:
  class TLink : public db::TDataLink {
   public:
    explicit TLink(TGridTableModel& model) : model_(model) {}

   protected:
    void ActiveChanged() override { model_.Rebind(); }
    void EditingChanged() override { model_.ActiveRowChanged(); }
    void DataSetChanged() override { model_.ActiveRecordMoved(); }
    void DataSetScrolled(int) override { model_.ActiveRecordMoved(); }
    void RecordChanged(db::TField*) override { model_.ActiveRowChanged(); }
    void LayoutChanged() override { model_.Rebind(); }

   private:
    TGridTableModel& model_;
  };

  // TMemTableObserver
  void RowsInserted(int first, int count) override;
  void RowsRemoved(int first, int count) override;
  void RowChanged(int row) override;
  void TableReset() override;

  void Rebind();
  void ResolveFields();
  void ActiveRowChanged();
  void ActiveRecordMoved();
  void LookupChanged(const TLookupList* lookup);
  bool Editable(int column) const;
  bool Checked(const db::Variant& value) const;
  QString DisplayText(int row, int column) const;
  bool Store(int row, int column, const db::Variant& value);

  TLink link_{*this};
  db::TMemTable* table_ = nullptr;
  int rowCount_ = 0;
  std::vector<std::unique_ptr<TGridColumn>> columns_;
  std::vector<int> fieldIndex_;  // by column; -1 when the table lacks the field
  bool immediatePost_ = true;
  std::vector<std::string> changingFields_;
};

// A field change of a command, for a scope.
class TGridFieldChange {
 public:
  TGridFieldChange(TGridTableModel& model, std::vector<std::string> fieldNames) : model_(model) {
    model_.BeginFieldChange(std::move(fieldNames));
  }
  ~TGridFieldChange() { model_.EndFieldChange(); }
  TGridFieldChange(const TGridFieldChange&) = delete;
  TGridFieldChange& operator=(const TGridFieldChange&) = delete;

 private:
  TGridTableModel& model_;
};

}  // namespace ui

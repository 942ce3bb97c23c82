#pragma once
// The rows of a lookup dataset as (key, shown text) pairs, for the grid's lookup columns: the
// stored code of a cell is shown as the text of the row whose key equals it, and the
// drop-down lists the texts in the dataset's order. Any open dataset will do: the rows are
// read by walking it (its position is kept). The list listens to the dataset through a data
// source and reads it again after it opened, closed or changed.
#include <QObject>
#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/db/DataLink.h"
#include "toolkit/db/Variant.h"

namespace ui {

class TLookupList : public QObject, private db::TDataLink {
  Q_OBJECT

 public:
  struct TItem {
    db::Variant Key;
    QString Text;
  };

  TLookupList(db::TDataSource* source, std::string keyField, std::string listField,
              QObject* parent = nullptr);

  db::TDataSource* ListSource() const { return DataSource(); }
  const std::string& KeyField() const { return keyField_; }
  const std::string& ListField() const { return listField_; }

  // The rows, read again when the dataset changed since the last reading. Empty while the
  // dataset is closed, is being edited, or lacks one of the two fields.
  const std::vector<TItem>& Items();
  // The position of the row whose key equals key; -1 when none (an empty key never matches).
  int IndexOf(const db::Variant& key);
  // The text of that row; empty when none.
  QString TextOf(const db::Variant& key);

 signals:
  // The rows may have changed: shown texts need to be read again.
  void Changed();

 private:
  void ActiveChanged() override { Invalidate(); }
  void DataSetChanged() override { Invalidate(); }
  void DataSetScrolled(int) override {}
  void RecordChanged(db::TField* field) override;
  void LayoutChanged() override { Invalidate(); }
  void Invalidate();
  void Read();

  std::string keyField_;
  std::string listField_;
  std::vector<TItem> items_;
  std::unordered_map<std::string, int> indexOfKey_;
  bool stale_ = true;
  bool reading_ = false;
};

}  // namespace ui

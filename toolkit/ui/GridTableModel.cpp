/*
 * Presents an in-memory table as a Qt table: rows mirror the table's rows, columns are grid
 * columns mapped to field indices by ResolveFields, and data answers Qt's roles plus the grid's
 * sort and filter roles from cell values. Table observer notices become row inserts, removals,
 * changes or resets, while the data link's notices rebind or repaint the active row. Writes go
 * through Store, which moves to the row, edits the field and posts when immediate posting is on,
 * cancelling and reporting on failure.
 */
#include "toolkit/ui/GridTableModel.h"

#include <exception>

#include "toolkit/db/DataSet.h"
#include "toolkit/db/TextUtils.h"
#include "toolkit/db/VariantConvert.h"
#include "toolkit/ui/GridTexts.h"
#include "toolkit/ui/VariantQt.h"

namespace ui {
namespace {

// Background of read-only cells whose band has no colour.
const QColor kReadOnlyColor(192, 192, 192);

// Fields of these types are right-aligned in plain text columns.
bool IsNumeric(db::TFieldType type) {
  switch (type) {
    case db::ftSmallint:
    case db::ftInteger:
    case db::ftWord:
    case db::ftAutoInc:
    case db::ftLargeint:
    case db::ftFloat:
    case db::ftCurrency:
    case db::ftBCD:
    case db::ftFMTBcd: return true;
    default: return false;
  }
}

}  // namespace

TGridTableModel::TGridTableModel(QObject* parent) : QAbstractTableModel(parent) {}

TGridTableModel::~TGridTableModel() {
  // Unregisters so the table does not call back into a destroyed model.
  if (table_) table_->RemoveObserver(this);
  link_.SetDataSource(nullptr);
}

// ---------------------------------------------------------------- binding

void TGridTableModel::SetDataSource(db::TDataSource* source) {
  link_.SetDataSource(source);
  Rebind();
}

void TGridTableModel::Rebind() {
  // Any dataset that is not an in-memory table, or an inactive link, gives no table and so no
  // rows.
  db::TMemTable* table = link_.Active() ? dynamic_cast<db::TMemTable*>(link_.DataSet()) : nullptr;
  // The observer swap sits inside the reset so views never read rows of one table counted against
  // another.
  beginResetModel();
  if (table != table_) {
    if (table_) table_->RemoveObserver(this);
    table_ = table;
    if (table_) table_->AddObserver(this);
  }
  // A bound but closed table still shows zero rows.
  rowCount_ = table_ && table_->Active() ? table_->RowCount() : 0;
  ResolveFields();
  endResetModel();
  emit ActiveRecordChanged();
}

void TGridTableModel::ResolveFields() {
  // Every column starts at -1 so a column whose field the table lacks, or all columns when there
  // is no table, read as null and are not editable.
  fieldIndex_.assign(columns_.size(), -1);
  if (!table_) return;
  for (size_t i = 0; i < columns_.size(); ++i)
    if (db::TField* field = table_->FindField(columns_[i]->FieldName()))
      fieldIndex_[i] = field->Index();
}

void TGridTableModel::RowsInserted(int first, int count) {
  // Rows [first, first + count - 1]; first 4 and count 2 announce rows 4 and 5.
  beginInsertRows(QModelIndex(), first, first + count - 1);
  rowCount_ += count;
  endInsertRows();
}

void TGridTableModel::RowsRemoved(int first, int count) {
  beginRemoveRows(QModelIndex(), first, first + count - 1);
  rowCount_ -= count;
  endRemoveRows();
}

void TGridTableModel::RowChanged(int row) {
  // Rows outside the model, such as an active row of -1, are ignored.
  if (row < 0 || row >= rowCount_ || columns_.empty()) return;
  emit dataChanged(index(row, 0), index(row, ColumnCount() - 1));
}

void TGridTableModel::TableReset() {
  const int rows = table_ && table_->Active() ? table_->RowCount() : 0;
  // When a field change is declared and the row count held (and is nonzero), only the columns
  // bound to those fields are signalled over all rows; the break gives each column one signal even
  // if several names match. Otherwise the whole model resets.
  if (!changingFields_.empty() && rows == rowCount_ && rows > 0) {
    for (int c = 0; c < ColumnCount(); ++c)
      for (const std::string& field : changingFields_)
        if (db::SameName(columns_[static_cast<size_t>(c)]->FieldName(), field)) {
          emit dataChanged(index(0, c), index(rows - 1, c));
          break;
        }
    return;
  }
  beginResetModel();
  rowCount_ = table_ && table_->Active() ? table_->RowCount() : 0;
  ResolveFields();
  endResetModel();
}

void TGridTableModel::ActiveRowChanged() {
  // Repaints the active row so its pending edit value or edit state shows.
  if (table_) RowChanged(table_->ActiveRow());
}

void TGridTableModel::ActiveRecordMoved() { emit ActiveRecordChanged(); }

void TGridTableModel::LookupChanged(const TLookupList* lookup) {
  // Repaints every column that uses this lookup, across all rows.
  for (int c = 0; c < ColumnCount(); ++c)
    if (columns_[static_cast<size_t>(c)]->Lookup() == lookup && rowCount_ > 0)
      emit dataChanged(index(0, c), index(rowCount_ - 1, c));
}

// ---------------------------------------------------------------- columns

int TGridTableModel::IndexOfColumn(const TGridColumn* column) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].get() == column) return static_cast<int>(i);
  return -1;
}

int TGridTableModel::ColumnOfField(const std::string& fieldName) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (db::SameName(columns_[i]->FieldName(), fieldName)) return static_cast<int>(i);
  return -1;
}

void TGridTableModel::AddColumn(std::unique_ptr<TGridColumn> column) {
  const int at = ColumnCount();
  // The field index is resolved before endInsertColumns so views never read the new column without
  // one.
  beginInsertColumns(QModelIndex(), at, at);
  columns_.push_back(std::move(column));
  ResolveFields();
  endInsertColumns();
}

void TGridTableModel::RemoveColumn(int index) {
  beginRemoveColumns(QModelIndex(), index, index);
  columns_.erase(columns_.begin() + index);
  // Keeps fieldIndex_ aligned with columns_ after the erase.
  ResolveFields();
  endRemoveColumns();
}

void TGridTableModel::ColumnChanged(int index) {
  TGridColumn& column = Column(index);
  if (TLookupList* lookup = column.Lookup()) {
    // Dropping the earlier connection first keeps repeated calls from stacking connections, so one
    // lookup change repaints once.
    disconnect(lookup, &TLookupList::Changed, this, nullptr);
    connect(lookup, &TLookupList::Changed, this, [this, lookup] { LookupChanged(lookup); });
  }
  emit headerDataChanged(Qt::Horizontal, index, index);
  // Guarded because with no rows index(-1, ...) would be invalid.
  if (rowCount_ > 0) emit dataChanged(this->index(0, index), this->index(rowCount_ - 1, index));
}

// ---------------------------------------------------------------- reading

db::Variant TGridTableModel::Value(int row, int column) const {
  // at throws for a column outside the model.
  const int field = fieldIndex_.at(static_cast<size_t>(column));
  if (!table_ || !table_->Active() || field < 0 || row < 0 || row >= table_->RowCount())
    return db::Variant::Null();
  // While editing, the active row's field buffer holds the pending value, so it shows before it is
  // posted.
  if (table_->State() == db::dsEdit && row == table_->ActiveRow())
    return table_->Fields()[field].AsVariant();
  return table_->CellValue(row, field);
}

TRowKey TGridTableModel::RowValues(int row, const std::string& fieldNames) const {
  TRowKey values;
  if (!table_ || !table_->Active() || row < 0 || row >= table_->RowCount()) return values;
  size_t start = 0;
  // Splits on ';' and skips empty names: "A;B" gives A (start 0, end 1), then B (start 2, end 3),
  // then start 4 ends the loop; "" and "A;" add nothing beyond A.
  while (start <= fieldNames.size()) {
    const size_t end = std::min(fieldNames.find(';', start), fieldNames.size());
    const std::string name = fieldNames.substr(start, end - start);
    if (!name.empty()) values.push_back(table_->CellValue(row, table_->FieldByName(name).Index()));
    start = end + 1;
  }
  return values;
}

bool TGridTableModel::Checked(const db::Variant& value) const {
  // Null or empty is unchecked; a nonzero number is checked; a value whose conversion throws
  // counts as unchecked.
  if (value.IsNullOrEmpty()) return false;
  try {
    return db::VarToFloat(value) != 0;
  } catch (const std::exception&) {
    return false;
  }
}

QString TGridTableModel::DisplayText(int row, int column) const {
  const TGridColumn& col = Column(column);
  const db::Variant value = Value(row, column);
  // OnGetText wins over a lookup, which wins over the plain value text.
  if (col.OnGetText) return col.OnGetText(value);
  if (TLookupList* lookup = col.Lookup()) return lookup->TextOf(value);
  return ValueText(value);
}

int TGridTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rowCount_;
}

int TGridTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount();
}

QVariant TGridTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !table_ || !table_->Active() || index.row() >= table_->RowCount())
    return QVariant();
  const int row = index.row(), c = index.column();
  const TGridColumn& column = Column(c);
  const bool checkBox = column.Editor() == TColumnEditor::CheckBox;
  switch (role) {
    // Check-box cells show only their check state, no text.
    case Qt::DisplayRole: return checkBox ? QVariant() : QVariant(DisplayText(row, c));
    case Qt::EditRole: return ToQVariant(Value(row, c));
    case Qt::CheckStateRole:
      if (!checkBox) return QVariant();
      return Checked(Value(row, c)) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole: {
      // A valid row colour wins over both band and read-only colours.
      if (RowColor) {
        const QColor rowColor = RowColor(row);
        if (rowColor.isValid()) return rowColor;
      }
      const QColor color = BandColor ? BandColor(column.BandIndex()) : QColor();
      // A band's colour shows through its read-only cells, a shade darker.
      if (column.ReadOnly()) return color.isValid() ? color.darker(110) : kReadOnlyColor;
      return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::TextAlignmentRole: {
      // An explicit column alignment wins; numeric alignment applies only to text-edited columns
      // without a text function.
      if (column.Alignment()) return QVariant(column.Alignment());
      const int field = fieldIndex_[static_cast<size_t>(c)];
      const bool numeric = field >= 0 && IsNumeric(table_->Fields()[field].DataType());
      if (numeric && column.Editor() == TColumnEditor::Text && !column.OnGetText)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant();
    }
    case SortValueRole:
      // Check boxes sort as the doubles 1.0 and 0.0, which the sort keys rank as numbers; shown
      // texts sort by the text, an empty one as invalid so it ranks as empty.
      if (checkBox) return Checked(Value(row, c)) ? 1.0 : 0.0;
      if (column.Lookup() || column.OnGetText) {
        const QString text = DisplayText(row, c);
        return text.isEmpty() ? QVariant() : QVariant(text);
      }
      return SortValue(Value(row, c));
    case FilterTextRole:
      // The filter pop-up thus lists check-box states by these names rather than by stored values.
      if (checkBox)
        return QString::fromUtf8(Checked(Value(row, c)) ? texts::kChecked : texts::kUnchecked);
      return DisplayText(row, c);
    default: return QVariant();
  }
}

QVariant TGridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and out-of-range sections fall back to the base class.
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount())
    return QAbstractTableModel::headerData(section, orientation, role);
  const TGridColumn& column = Column(section);
  switch (role) {
    case Qt::DisplayRole: return column.Caption();
    case FieldNameRole: return QString::fromStdString(column.FieldName());
    case BandRole: return column.BandIndex();
    default: return QVariant();
  }
}

// ---------------------------------------------------------------- editing

bool TGridTableModel::Editable(int column) const {
  const int field = fieldIndex_.at(static_cast<size_t>(column));
  // Needs an open table, a found field, neither column nor field read-only, and a table that
  // allows changes.
  return table_ && table_->Active() && field >= 0 && !Column(column).ReadOnly() &&
         table_->CanModify() && !table_->Fields()[field].ReadOnly();
}

Qt::ItemFlags TGridTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // Cells that cannot be edited stay selectable.
  if (!Editable(index.column())) return flags;
  return flags |
         (Column(index.column()).Editor() == TColumnEditor::CheckBox ? Qt::ItemIsUserCheckable
                                                                     : Qt::ItemIsEditable);
}

bool TGridTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount_ || !Editable(index.column())) return false;
  const bool checkBox = Column(index.column()).Editor() == TColumnEditor::CheckBox;
  // A check box is written only through its check state, stored as int32 1 or 0; other cells only
  // through EditRole; any other pairing is refused.
  if (checkBox && role == Qt::CheckStateRole)
    return Store(index.row(), index.column(),
                 db::Variant(int32_t(value.toInt() == Qt::Checked ? 1 : 0)));
  if (!checkBox && role == Qt::EditRole)
    return Store(index.row(), index.column(), FromQVariant(value));
  return false;
}

void TGridTableModel::MoveToRow(int row) {
  if (!table_ || !table_->Active() || row < 0 || row >= table_->RowCount()) return;
  // Staying on the same row keeps its pending edit open.
  if (table_->ActiveRow() == row) return;
  table_->CheckBrowseMode();
  // Record numbers count from 1: row 0 is record 1.
  table_->SetRecNo(row + 1);
}

bool TGridTableModel::Store(int row, int column, const db::Variant& value) {
  try {
    MoveToRow(row);  // a pending edit of another row that fails to post stays pending
  } catch (const std::exception& error) {
    if (OnEditError) OnEditError(error.what());
    return false;
  }
  // Edit, set, then post when immediate; any throw cancels the edit and reports the first error.
  try {
    table_->Edit();
    table_->Fields()[fieldIndex_[static_cast<size_t>(column)]].SetAsVariant(value);
    // Without immediate posting the edit stays pending until MoveToRow leaves the row.
    if (immediatePost_) table_->Post();
    return true;
  } catch (const std::exception& error) {
    try {
      table_->Cancel();
    } catch (const std::exception&) {
      // The edit could not even be dropped; the first error is the one to tell.
    }
    if (OnEditError) OnEditError(error.what());
    return false;
  }
}

}  // namespace ui

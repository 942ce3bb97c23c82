/*
 * Each setter stores its value and then calls Changed. Changed reports the column to its grid only
 * when it has a grid and the table model finds it (Index not -1), so a column not yet in the model
 * reports nothing.
 */
#include "toolkit/ui/GridColumn.h"

#include "toolkit/ui/DataGrid.h"

namespace ui {

TGridColumn::TGridColumn(TDataGrid* grid, std::string fieldName, const QString& caption,
                         int bandIndex)
    : grid_(grid), fieldName_(std::move(fieldName)), caption_(caption), bandIndex_(bandIndex) {}

int TGridColumn::Index() const { return grid_ ? grid_->TableModel()->IndexOfColumn(this) : -1; }

void TGridColumn::SetWidth(int width) {
  // Negative widths become 0, which Width reads as the grid's default.
  width_ = std::max(width, 0);
  Changed();
}

void TGridColumn::SetVisible(bool visible) {
  visible_ = visible;
  Changed();
}

void TGridColumn::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  Changed();
}

void TGridColumn::SetCheckBox() {
  editor_ = TColumnEditor::CheckBox;
  // A check box drops any lookup rows, so Lookup returns null again.
  lookup_.reset();
  Changed();
}

void TGridColumn::SetLookup(db::TDataSource* listSource, const std::string& keyField,
                            const std::string& listField) {
  editor_ = TColumnEditor::Lookup;
  // A second call replaces the earlier lookup rows.
  lookup_ = std::make_unique<TLookupList>(listSource, keyField, listField);
  Changed();
}

void TGridColumn::Changed() {
  if (grid_ && Index() >= 0) grid_->ColumnChanged(*this);
}

}  // namespace ui

#pragma once
// A column of the data grid: the one field it binds, its caption, band, width, visibility,
// read-only setting and cell editor. Changes show at once in the grid that owns it.
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/db/Variant.h"
#include "toolkit/ui/GridTypes.h"
#include "toolkit/ui/LookupList.h"

namespace db {
class TDataSource;
}

namespace ui {

class TDataGrid;

class TGridColumn {
 public:
  TGridColumn(TDataGrid* grid, std::string fieldName, const QString& caption, int bandIndex);
  TGridColumn(const TGridColumn&) = delete;
  TGridColumn& operator=(const TGridColumn&) = delete;

  const std::string& FieldName() const { return fieldName_; }
  // The band the column belongs to for its whole life; -1 in a grid without bands.
  int BandIndex() const { return bandIndex_; }
  // Position among the grid's columns (the model's column).
  int Index() const;

  const QString& Caption() const { return caption_; }
  // The column's name in the column list where the caption alone would not tell it from
  // another column of its band (a code beside its name); the caption when not set.
  const QString& ListCaption() const { return listCaption_.isEmpty() ? caption_ : listCaption_; }
  void SetListCaption(const QString& caption) { listCaption_ = caption; }
  // Pixels; 0 is the grid's default width.
  int Width() const { return width_; }
  void SetWidth(int width);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // A read-only column is never edited, never takes the focus and has a silver background.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  bool Focusable() const { return !readOnly_; }

  TColumnEditor Editor() const { return editor_; }
  // Check box: checked stores 1, unchecked 0; an empty value shows unchecked.
  void SetCheckBox();
  // The cell stores the key field's value of a row of listSource's dataset and shows that
  // row's list field; it is edited through a drop-down of the list texts without header.
  void SetLookup(db::TDataSource* listSource, const std::string& keyField,
                 const std::string& listField);
  // The lookup rows; null unless the editor is a lookup.
  TLookupList* Lookup() const { return lookup_.get(); }

  // The text shown for a stored value instead of the field's own text (may be empty).
  std::function<QString(const db::Variant&)> OnGetText;
  // How the cells' text is aligned; empty: numbers shown as the field's text to the right.
  Qt::Alignment Alignment() const { return alignment_; }
  void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }

 private:
  friend class TDataGrid;
  void Changed();

  TDataGrid* grid_;
  std::string fieldName_;
  QString caption_;
  QString listCaption_;
  int bandIndex_;
  int width_ = 0;
  bool visible_ = true;
  bool readOnly_ = false;
  TColumnEditor editor_ = TColumnEditor::Text;
  std::unique_ptr<TLookupList> lookup_;
  Qt::Alignment alignment_;
};

}  // namespace ui

#pragma once
// The main grid as "Aplicar a todos" sees it: the keys of the rows it shows, its focus.
#include "conversion/ShownRows.h"
#include "toolkit/ui/DataGrid.h"

namespace conversion {

class TGridShownRows : public TShownRows {
 public:
  explicit TGridShownRows(const ui::TDataGrid& grid) : grid_(grid) {}

  std::vector<db::Variant> ShownKeys() const override {
    std::vector<db::Variant> keys;
    for (const ui::TRowKey& key : grid_.ShownRowKeys())
      if (!key.empty()) keys.push_back(key.front());
    return keys;
  }
  db::Variant FocusedKey() const override {
    const ui::TRowKey key = grid_.FocusedRowKey();
    return key.empty() ? db::Variant::Null() : key.front();
  }
  std::string FocusedFieldName() const override { return grid_.FocusedFieldName(); }

 private:
  const ui::TDataGrid& grid_;
};

}  // namespace conversion

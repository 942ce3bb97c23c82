#pragma once
// What "Aplicar a todos" needs of the main grid: the rows it shows and where its focus is.
#include <string>
#include <vector>

#include "toolkit/db/Variant.h"

namespace conversion {

class TShownRows {
 public:
  virtual ~TShownRows() = default;
  // The key (PRODUCT_CODE) of every row that passes the grid's current filter, in the grid's
  // current order, rows inside collapsed groups included.
  virtual std::vector<db::Variant> ShownKeys() const = 0;
  // The key of the focused row; null when no row has the focus.
  virtual db::Variant FocusedKey() const = 0;
  // The field bound to the focused column; empty when no column has the focus.
  virtual std::string FocusedFieldName() const = 0;
};

}  // namespace conversion

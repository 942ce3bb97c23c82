#pragma once
// Tax percentages per fiscal region as the two lists of fiscalregion_tax hold them, read
// once per apply: the lists do not change while they stay open.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/db/DataSet.h"

namespace conversion {

struct TRegionTax {
  int32_t Region;
  double Value;
};

class TRegionTaxes {
 public:
  // Walks an open list of TAX_CODE, TAXVALUE, FISCALREGION_CODE from its first row.
  explicit TRegionTaxes(db::TDataSet& list);

  // The regions where the tax has a value, in the list's order.
  const std::vector<TRegionTax>& RegionsOf(int32_t taxCode) const;
  // The tax's percentage in a region; none when the list holds no value for it there.
  std::optional<double> ValueIn(int32_t taxCode, int32_t region) const;

 private:
  std::map<int32_t, std::vector<TRegionTax>> byTax_;
  std::map<std::pair<int32_t, int32_t>, double> byTaxAndRegion_;
};

}  // namespace conversion

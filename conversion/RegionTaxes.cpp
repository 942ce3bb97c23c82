#include "conversion/RegionTaxes.h"

namespace conversion {

TRegionTaxes::TRegionTaxes(db::TDataSet& list) {
  db::TField& taxCode = list.FieldByName("TAX_CODE");
  db::TField& taxValue = list.FieldByName("TAXVALUE");
  db::TField& region = list.FieldByName("FISCALREGION_CODE");
  for (list.First(); !list.Eof(); list.Next()) {
    // A percentage that is not there cannot convert a price.
    if (taxValue.IsNull()) continue;
    const int32_t code = taxCode.AsInteger();
    const TRegionTax entry{region.AsInteger(), taxValue.AsFloat()};
    byTax_[code].push_back(entry);
    // The first row of a tax and region wins, as a search from the first row finds it.
    byTaxAndRegion_.emplace(std::make_pair(code, entry.Region), entry.Value);
  }
}

const std::vector<TRegionTax>& TRegionTaxes::RegionsOf(int32_t taxCode) const {
  static const std::vector<TRegionTax> none;
  auto found = byTax_.find(taxCode);
  return found == byTax_.end() ? none : found->second;
}

std::optional<double> TRegionTaxes::ValueIn(int32_t taxCode, int32_t region) const {
  auto found = byTaxAndRegion_.find({taxCode, region});
  if (found == byTaxAndRegion_.end()) return std::nullopt;
  return found->second;
}

}  // namespace conversion

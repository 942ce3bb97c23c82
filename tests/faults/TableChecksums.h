#pragma once
// What the conversion writes, in three numbers: a checksum of every row of product,
// productprice and familyprice in key order, read on a connection of its own.
#include <cstdint>
#include <string>
#include <vector>

namespace faults {

struct TTableChecksums {
  uint64_t Product = 0, ProductPrice = 0, FamilyPrice = 0;
  bool operator==(const TTableChecksums&) const = default;
  std::string Text() const;
};

TTableChecksums ReadChecksums(const std::vector<std::string>& params);

}  // namespace faults

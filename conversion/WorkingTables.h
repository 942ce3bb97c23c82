#pragma once
// The fields of the conversion's two in-memory tables: MDProducts, one row per product with
// its current and chosen tax codes, and MDModified, the log of applied rows.
#include "toolkit/db/MemTable.h"

namespace conversion {

// Width in characters of the product user code and of every name field.
constexpr int kUserCodeWidth = 20;
constexpr int kNameWidth = 40;

// Defines the fields on a closed table, in their order, with their display labels.
void DefineProductFields(db::TMemTable& table);
void DefineModifiedFields(db::TMemTable& table);

// The fields that an applied row hands to its log row, in the order they are copied.
const std::vector<const char*>& LoggedFieldNames();

}  // namespace conversion

#pragma once
// The fields of the conversion's two in-memory tables: MDProducts, one row per product with
// its current and chosen tax codes, and MDModified, the log of applied rows.
#include <vector>

#include "toolkit/db/MemTable.h"

namespace conversion {

// The field names, each written here once. MDProducts has every field but ID and
// TIME_MODIFIED; MDModified has ID, the product's identity, the current and new codes (no tax
// names, no mark) and TIME_MODIFIED.
namespace fields {
inline constexpr const char* kId = "ID";
inline constexpr const char* kProductCode = "PRODUCT_CODE";
inline constexpr const char* kProductUserCode = "PRODUCT_USERCODE";
inline constexpr const char* kProductName = "PRODUCT_NAME";
inline constexpr const char* kCategoryCode = "CATEGORY_CODE";
inline constexpr const char* kSubcategoryCode = "SUBCATEGORY_CODE";
inline constexpr const char* kFamilyCode = "FAMILY_CODE";
inline constexpr const char* kSubfamilyCode = "SUBFAMILY_CODE";
inline constexpr const char* kCategoryName = "CATEGORY_NAME";
inline constexpr const char* kSubcategoryName = "SUBCATEGORY_NAME";
inline constexpr const char* kFamilyName = "FAMILY_NAME";
inline constexpr const char* kSubfamilyName = "SUBFAMILY_NAME";
inline constexpr const char* kActTableTax = "ACT_TABLE_TAX";
inline constexpr const char* kActDirectTax = "ACT_DIRECT_TAX";
inline constexpr const char* kActPurchaseTax = "ACT_PURCHASE_TAX";
inline constexpr const char* kActTableTaxName = "ACT_TABLE_TAX_NAME";
inline constexpr const char* kActDirectTaxName = "ACT_DIRECT_TAX_NAME";
inline constexpr const char* kActPurchaseTaxName = "ACT_PURCHASE_TAX_NAME";
inline constexpr const char* kNewTableTax = "NEW_TABLE_TAX";
inline constexpr const char* kNewDirectTax = "NEW_DIRECT_TAX";
inline constexpr const char* kNewPurchaseTax = "NEW_PURCHASE_TAX";
inline constexpr const char* kModify = "MODIFY";
inline constexpr const char* kTimeModified = "TIME_MODIFIED";

// The three taxes of a product, each list in the order table service, direct sale, purchase.
inline constexpr const char* kActTaxes[] = {kActTableTax, kActDirectTax, kActPurchaseTax};
inline constexpr const char* kActTaxNames[] = {kActTableTaxName, kActDirectTaxName,
                                               kActPurchaseTaxName};
inline constexpr const char* kNewTaxes[] = {kNewTableTax, kNewDirectTax, kNewPurchaseTax};
}  // namespace fields

// Width in characters of the product user code and of every name field.
constexpr int kUserCodeWidth = 20;
constexpr int kNameWidth = 40;

// Defines the fields on a closed table, in their order, with their display labels.
void DefineProductFields(db::TMemTable& table);
void DefineModifiedFields(db::TMemTable& table);

// The fields that an applied row hands to its log row, in the order they are copied.
const std::vector<const char*>& LoggedFieldNames();

}  // namespace conversion

/*
 * Builds the fields of the two in-memory tables from shared layout arrays, so the identity and
 * new-tax fields are defined once and come in the same order in both tables. The product table
 * adds the current tax names and the MODIFY mark. The log table starts with an auto-increment ID,
 * has no tax names and ends with the modification time. LoggedFieldNames gives the fields copied
 * from a product row to its log row.
 */
#include "conversion/WorkingTables.h"

namespace conversion {

namespace {

// Size matters only for the ftString entries here; the others pass 0.
struct TFieldLayout {
  const char* name;
  db::TFieldType type;
  int size;
  const char* label;
};

using db::ftInteger;
using db::ftString;

// Shared by both tables; its order is their field order.
const TFieldLayout kProductIdentity[] = {
    {fields::kProductCode, ftInteger, 0, "Cód. Artigo"},
    {fields::kProductUserCode, ftString, kUserCodeWidth, "Cód. Artigo"},
    {fields::kProductName, ftString, kNameWidth, "Artigo"},
    {fields::kCategoryCode, ftInteger, 0, "Cód. Categoria"},
    {fields::kSubcategoryCode, ftInteger, 0, "Cód. Sub-Categoria"},
    {fields::kFamilyCode, ftInteger, 0, "Cód. Família"},
    {fields::kSubfamilyCode, ftInteger, 0, "Cód. Sub-Família"},
    {fields::kCategoryName, ftString, kNameWidth, "Categoria"},
    {fields::kSubcategoryName, ftString, kNameWidth, "Sub-Categoria"},
    {fields::kFamilyName, ftString, kNameWidth, "Família"},
    {fields::kSubfamilyName, ftString, kNameWidth, "Sub-Família"},
    {fields::kActTableTax, ftInteger, 0, "IVA Mesa"},
    {fields::kActDirectTax, ftInteger, 0, "IVA Directo"},
    {fields::kActPurchaseTax, ftInteger, 0, "IVA Compra"},
};

const TFieldLayout kCurrentTaxNames[] = {
    {fields::kActTableTaxName, ftString, kNameWidth, "IVA Mesa"},
    {fields::kActDirectTaxName, ftString, kNameWidth, "IVA Directo"},
    {fields::kActPurchaseTaxName, ftString, kNameWidth, "IVA Compra"},
};

const TFieldLayout kNewTaxes[] = {
    {fields::kNewTableTax, ftInteger, 0, "Novo IVA Mesa"},
    {fields::kNewDirectTax, ftInteger, 0, "Novo IVA Directo"},
    {fields::kNewPurchaseTax, ftInteger, 0, "Novo IVA Compra"},
};

// Takes the array by reference, so N is deduced and layouts of any length need no separate count.
template <size_t N>
void AddFields(db::TMemTable& table, const TFieldLayout (&fields)[N]) {
  for (const TFieldLayout& field : fields)
    table.AddField(field.name, field.type, field.size).SetDisplayLabel(field.label);
}

}  // namespace

void DefineProductFields(db::TMemTable& table) {
  AddFields(table, kProductIdentity);
  AddFields(table, kCurrentTaxNames);
  AddFields(table, kNewTaxes);
  // The mark exists only in the product table, as a small integer.
  table.AddField(fields::kModify, db::ftSmallint).SetDisplayLabel("Modificar");
}

void DefineModifiedFields(db::TMemTable& table) {
  // ID comes first and is filled by the table itself as an auto-increment.
  table.AddField(fields::kId, db::ftAutoInc);
  AddFields(table, kProductIdentity);
  AddFields(table, kNewTaxes);
  table.AddField(fields::kTimeModified, db::ftDateTime).SetDisplayLabel("Hora Modificação");
}

// Built once on first call. It excludes ID, the tax names, MODIFY and TIME_MODIFIED, and its order
// sets only the copy order, not the tables' field order.
const std::vector<const char*>& LoggedFieldNames() {
  static const std::vector<const char*> names = {
      fields::kProductCode,     fields::kProductUserCode, fields::kProductName,
      fields::kCategoryCode,    fields::kCategoryName,    fields::kSubcategoryCode,
      fields::kSubcategoryName, fields::kFamilyCode,      fields::kFamilyName,
      fields::kSubfamilyCode,   fields::kSubfamilyName,   fields::kActTableTax,
      fields::kActDirectTax,    fields::kActPurchaseTax,  fields::kNewTableTax,
      fields::kNewDirectTax,    fields::kNewPurchaseTax};
  return names;
}

}  // namespace conversion

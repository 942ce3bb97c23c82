#include "conversion/WorkingTables.h"

namespace conversion {

namespace {

struct TFieldLayout {
  const char* name;
  db::TFieldType type;
  int size;
  const char* label;
};

using db::ftInteger;
using db::ftString;

const TFieldLayout kProductIdentity[] = {
    {"PRODUCT_CODE", ftInteger, 0, "Cód. Artigo"},
    {"PRODUCT_USERCODE", ftString, kUserCodeWidth, "Cód. Artigo"},
    {"PRODUCT_NAME", ftString, kNameWidth, "Artigo"},
    {"CATEGORY_CODE", ftInteger, 0, "Cód. Categoria"},
    {"SUBCATEGORY_CODE", ftInteger, 0, "Cód. Sub-Categoria"},
    {"FAMILY_CODE", ftInteger, 0, "Cód. Família"},
    {"SUBFAMILY_CODE", ftInteger, 0, "Cód. Sub-Família"},
    {"CATEGORY_NAME", ftString, kNameWidth, "Categoria"},
    {"SUBCATEGORY_NAME", ftString, kNameWidth, "Sub-Categoria"},
    {"FAMILY_NAME", ftString, kNameWidth, "Família"},
    {"SUBFAMILY_NAME", ftString, kNameWidth, "Sub-Família"},
    {"ACT_TABLE_TAX", ftInteger, 0, "IVA Mesa"},
    {"ACT_DIRECT_TAX", ftInteger, 0, "IVA Directo"},
    {"ACT_PURCHASE_TAX", ftInteger, 0, "IVA Compra"},
};

const TFieldLayout kCurrentTaxNames[] = {
    {"ACT_TABLE_TAX_NAME", ftString, kNameWidth, "IVA Mesa"},
    {"ACT_DIRECT_TAX_NAME", ftString, kNameWidth, "IVA Directo"},
    {"ACT_PURCHASE_TAX_NAME", ftString, kNameWidth, "IVA Compra"},
};

const TFieldLayout kNewTaxes[] = {
    {"NEW_TABLE_TAX", ftInteger, 0, "Novo IVA Mesa"},
    {"NEW_DIRECT_TAX", ftInteger, 0, "Novo IVA Directo"},
    {"NEW_PURCHASE_TAX", ftInteger, 0, "Novo IVA Compra"},
};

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
  table.AddField("MODIFY", db::ftSmallint).SetDisplayLabel("Modificar");
}

void DefineModifiedFields(db::TMemTable& table) {
  table.AddField("ID", db::ftAutoInc);
  AddFields(table, kProductIdentity);
  AddFields(table, kNewTaxes);
  table.AddField("TIME_MODIFIED", db::ftDateTime).SetDisplayLabel("Hora Modificação");
}

const std::vector<const char*>& LoggedFieldNames() {
  static const std::vector<const char*> names = {
      "PRODUCT_CODE",     "PRODUCT_USERCODE", "PRODUCT_NAME",     "CATEGORY_CODE",
      "CATEGORY_NAME",    "SUBCATEGORY_CODE", "SUBCATEGORY_NAME", "FAMILY_CODE",
      "FAMILY_NAME",      "SUBFAMILY_CODE",   "SUBFAMILY_NAME",   "ACT_TABLE_TAX",
      "ACT_DIRECT_TAX",   "ACT_PURCHASE_TAX", "NEW_TABLE_TAX",    "NEW_DIRECT_TAX",
      "NEW_PURCHASE_TAX"};
  return names;
}

}  // namespace conversion

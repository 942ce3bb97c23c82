/*
 * Each statement's lines live in a function-local static built on the first call, so every caller
 * shares one vector per statement and gets it by const reference.
 */
#include "conversion/ConversionSQL.h"

namespace conversion {

const TSQLLines& LkIvasSQL() {
  static const TSQLLines lines = {"SELECT code, Description name", "FROM Tax",
                                  "ORDER BY Description"};
  return lines;
}

const TSQLLines& AuxIvasSQL() {
  static const TSQLLines lines = {"SELECT tax_code, taxvalue,  fiscalregion_code ",
                                  "FROM fiscalregion_tax"};
  return lines;
}

const TSQLLines& UpdateProdsSQL() {
  // A null or 0 new code leaves its column as it is, so a plan may change one code of the three.
  // IS NOT DISTINCT FROM lets a null loaded code match a null column, which = never does.
  static const TSQLLines lines = {"UPDATE product",
                                  "SET table_tax = case when coalesce(:NEW_TABLE_TAX, 0) <> 0 then "
                                  ":NEW_TABLE_TAX else table_tax end,",
                                  "       direct_tax = case when coalesce(:NEW_DIRECT_TAX, 0) <> 0 "
                                  "then :NEW_DIRECT_TAX else direct_tax end,",
                                  "       purchase_tax = case when coalesce(:NEW_PURCHASE_TAX, 0) "
                                  "<> 0 then :NEW_PURCHASE_TAX else purchase_tax end",
                                  "WHERE code = :PRODUCT_CODE",
                                  "  AND table_tax IS NOT DISTINCT FROM :LOADED_TABLE_TAX",
                                  "  AND direct_tax IS NOT DISTINCT FROM :LOADED_DIRECT_TAX",
                                  "  AND purchase_tax IS NOT DISTINCT FROM :LOADED_PURCHASE_TAX",
                                  ""};
  return lines;
}

const TSQLLines& UpdatePricesSQL() {
  // Multiplying by 1 + old/100 gives the price with tax, and dividing by 1 + new/100 takes the new
  // tax off, so the price with tax holds. For example, 100 at 23% is 123 with tax, and at 13% it
  // becomes 123 / 1.13 ≈ 108.85.
  static const TSQLLines lines = {
      "UPDATE productprice SET price_wo_tax = (price_wo_tax * (1 + (:old_taxvalue/100)) ) / (1 + "
      "(:new_taxvalue/100))",
      "WHERE fiscalregion_code = :fiscalregion", "AND productprice.product_code = :product_code"};
  return lines;
}

const TSQLLines& UpdateFamPricesSQL() {
  static const TSQLLines lines = {
      "UPDATE familyprice SET price_wo_tax = (price_wo_tax * (1 + (:old_taxvalue/100)) ) / (1 + "
      "(:new_taxvalue/100))",
      "WHERE fiscalregion_code = :fiscalregion", "AND family_code = :family_code",
      "AND family_subcode = :family_subcode"};
  return lines;
}

}  // namespace conversion

/*
 * Builds the dry-run report as one text with CR LF line ends. It holds a heading line, the count
 * of products marked for applying, and the preview's notes when there are any. Then come a CSV
 * header and one CSV line per price change, with prices before and after, without and with tax,
 * written with a decimal comma.
 */
#include "convert/DryRunText.h"

#include <cstdio>

#include "conversion/CsvText.h"
#include "conversion/WorkingTables.h"
#include "toolkit/db/VariantConvert.h"

namespace convert {

namespace {

// Prices without tax to the columns' four decimals, with tax to the cent.
std::string Amount(double value, int decimals) {
  char text[64];
  // printf rounds to the given decimals, and the point then becomes a comma: 3.5 with 4 decimals
  // gives "3,5000".
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string written = text;
  for (char& c : written)
    if (c == '.') c = ',';
  return written;
}

int MarkedRows(const db::TMemTable& products) {
  const int modify = products.FieldByName(conversion::fields::kModify).Index();
  int marked = 0;
  for (int row = 0; row < products.RowCount(); ++row) {
    const db::Variant mark = products.CellValue(row, modify);
    // A row counts only when its modify cell holds a value that converts to 1; null or empty
    // cells, and any other number, are not counted.
    marked += !mark.IsNullOrEmpty() && db::VarToInt(mark) == 1;
  }
  return marked;
}

std::string Subject(const conversion::TPriceChange& change) {
  // A family-level change is named by its family and subfamily codes and names, a product change
  // by its user code and name.
  if (!change.IsFamily) return change.UserCode + " - " + change.Name;
  return "Família " + std::to_string(change.FamilyCode) + "/" +
         std::to_string(change.SubfamilyCode) + " - " + change.FamilyName + " / " +
         change.SubfamilyName;
}

}  // namespace

std::string DryRunText(conversion::TConversion& engine, const conversion::TPricePreview& preview) {
  std::string text = "Simulação: nada foi escrito na base de dados.\r\n";
  text += "Artigos a aplicar: " + std::to_string(MarkedRows(engine.MDProducts)) + ".\r\n";
  const std::string notes = conversion::PreviewNotesText(preview.Notes);
  if (!notes.empty()) text += notes + "\r\n";
  text += conversion::CsvLine({"Artigo", "Região", "Preço sem IVA antes", "Preço sem IVA depois",
                               "Preço com IVA antes", "Preço com IVA depois"});
  for (const conversion::TPriceChange& change : preview.Changes)
    text += conversion::CsvLine({conversion::CsvTextCell(Subject(change)),
                                 std::to_string(change.Region), Amount(change.PriceBefore, 4),
                                 Amount(change.PriceAfter, 4), Amount(change.WithTaxBefore(), 2),
                                 Amount(change.WithTaxAfter(), 2)});
  return text;
}

}  // namespace convert

#pragma once
// The words a generated host database is made of: a shop's families with their
// sub-families, products and packs, the qualifiers that vary product names, the taxes and
// the fiscal regions with their rates.
#include <string>
#include <vector>

namespace hostgen {

struct TFamilyTheme {
  const char* Name;
  std::vector<const char*> SubFamilies;
  std::vector<const char*> Products;
  // Sizes and packs that may end a product's name ("0,33 L", "Caixa de 6").
  std::vector<const char*> Packs;
};

// The families a shop sells from, in code order; later families repeat them.
const std::vector<TFamilyTheme>& FamilyThemes();
// Words that follow a product's name ("da Casa", "Biológico"); the first is none.
const std::vector<const char*>& Qualifiers();

struct TTaxTheme {
  int Code;
  const char* Description;
  // Percentages on the mainland, in Madeira and in the Azores; below 0: no value there.
  double Rates[3];
};

// The taxes of the host, by code.
const std::vector<TTaxTheme>& TaxThemes();
// "Continente", "Madeira", "Açores", then "Região Fiscal 4" and on (regions count from 1).
std::string RegionName(int region);
// A tax's percentage in a region; below 0 when it has none there. Regions past the three
// real ones take the rates of one of them, a point lower for each round.
double TaxRate(const TTaxTheme& tax, int region);

}  // namespace hostgen

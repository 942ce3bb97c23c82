/*
 * Supplies the fixed word lists that generated host data is built from: families with their
 * sub-families, products and packs, qualifiers for product names, and taxes with a rate per fiscal
 * region. Each list is a function-local static, built once on first call, and returned by
 * reference so callers can index it freely. RegionName and TaxRate stretch the three real regions
 * to any number of regions, so every list stays usable whatever the shape asks for.
 */
#include "tools/hostgen/HostNames.h"

#include <algorithm>

namespace hostgen {

// Returns a reference to a static built once (thread-safe under C++11), valid until the program
// ends; callers repeat these eight themes for families beyond them.
const std::vector<TFamilyTheme>& FamilyThemes() {
  static const std::vector<TFamilyTheme> themes = {
      {"Bebidas",
       {"Águas e Refrigerantes", "Cafetaria", "Vinhos", "Cervejas", "Sumos Naturais",
        "Licores e Aguardentes"},
       {"Água Mineral", "Água com Gás", "Refrigerante de Laranja", "Ice Tea de Pêssego",
        "Café Expresso", "Galão", "Meia de Leite", "Abatanado", "Vinho Tinto do Douro",
        "Vinho Verde Branco", "Vinho do Porto Tawny", "Cerveja Imperial", "Sumo de Laranja Natural",
        "Licor Beirão", "Aguardente Velha", "Ginjinha de Óbidos"},
       {"0,25 L", "0,33 L", "0,5 L", "0,75 L", "1 L", "1,5 L"}},
      {"Pastelaria",
       {"Bolos", "Pão", "Salgados", "Doçaria Conventual"},
       {"Pastel de Nata", "Bola de Berlim", "Pão de Ló de Ovar", "Queijada de Sintra",
        "Travesseiro de Sintra", "Pão de Água", "Broa de Milho", "Papo-Seco", "Rissol de Camarão",
        "Pastel de Bacalhau", "Croquete de Carne", "Ovos Moles de Aveiro", "Toucinho do Céu",
        "Pudim Abade de Priscos"},
       {"Unidade", "Caixa de 6", "Caixa de 12"}},
      {"Refeições",
       {"Pratos do Dia", "Sopas", "Grelhados", "Peixe", "Sobremesas"},
       {"Bacalhau à Brás", "Bacalhau com Natas", "Frango Assado com Batata Frita",
        "Polvo à Lagareiro", "Caldo Verde", "Sopa de Legumes da Época", "Canja de Galinha",
        "Bitoque com Ovo Estrelado", "Febras Grelhadas", "Sardinhas Assadas", "Dourada Grelhada",
        "Arroz de Pato", "Feijoada à Transmontana", "Cozido à Portuguesa", "Arroz Doce",
        "Mousse de Chocolate", "Leite-Creme Queimado"},
       {"Meia Dose", "Dose", "Dose Grande"}},
      {"Mercearia",
       {"Conservas", "Azeites e Vinagres", "Enchidos", "Queijos"},
       {"Atum em Azeite", "Sardinhas em Tomate", "Cavala em Azeite", "Azeite Virgem Extra",
        "Vinagre de Vinho Tinto", "Chouriço de Porco Preto", "Alheira de Mirandela",
        "Paio do Alentejo", "Queijo da Serra da Estrela", "Queijo de São Jorge",
        "Queijo Fresco de Cabra"},
       {"120 g", "250 g", "500 g", "1 kg", "Lata 125 g", "Garrafa 0,75 L"}},
      {"Petiscos",
       {"Tapas", "Sandes", "Tostas"},
       {"Prego no Pão", "Bifana à Moda de Vendas Novas", "Tosta Mista", "Sandes de Presunto",
        "Pica-Pau de Novilho", "Moelas Estufadas", "Amêijoas à Bulhão Pato", "Camarão ao Alho",
        "Pataniscas de Bacalhau", "Cachorro Especial"},
       {"Meia Dose", "Dose", "para Partilhar"}},
      {"Gelados e Fruta",
       {"Gelados Artesanais", "Taças", "Fruta da Época"},
       {"Gelado Artesanal de Baunilha", "Gelado de Nata com Ginja", "Sorvete de Limão",
        "Taça de Morangos com Natas", "Salada de Fruta da Época", "Ananás dos Açores",
        "Banana da Madeira"},
       {"Uma Bola", "Duas Bolas", "Taça Grande", "Embalagem 0,5 L"}},
      {"Padaria Regional",
       {"Pão Regional", "Bolos Regionais"},
       {"Bolo do Caco", "Bolo Lêvedo das Furnas", "Massa Sovada", "Pão de Centeio",
        "Folar de Olhão", "Regueifa"},
       {"Unidade", "Meio Quilo", "1 kg"}},
      {"Take-Away",
       {"Menus", "Embalagens"},
       {"Menu Executivo", "Menu Infantil", "Caixa de Pastéis Sortidos", "Embalagem Térmica",
        "Saco de Papel Reciclado"},
       {"Individual", "Familiar", "Emb. 12 un."}},
  };
  return themes;
}

// The order matters to callers that pick a word by index, so new words belong at the end if
// existing output should stay the same.
const std::vector<const char*>& Qualifiers() {
  static const std::vector<const char*> words = {
      "",        "Regional", "da Casa",         "Tradicional", "Biológico",
      "Caseiro", "Especial", "à Moda do Chefe", "Premium",     "sem Glúten",
      "do Dia",  "Gourmet",  "Artesanal",       "dos Açores",  "da Madeira"};
  return words;
}

// Rates are listed in region order (mainland, Madeira, Azores); tax 5 has -1 on the mainland, so
// it gets no value there, while tax 4 is 0 everywhere, a real exempt rate.
const std::vector<TTaxTheme>& TaxThemes() {
  static const std::vector<TTaxTheme> taxes = {
      {1, "Taxa Reduzida", {6, 5, 4}},
      {2, "Taxa Intermédia", {13, 12, 9}},
      {3, "Taxa Normal", {23, 22, 16}},
      {4, "Isento", {0, 0, 0}},
      {5, "Taxa Especial Regiões Autónomas", {-1, 18, 18}},
      {6, "Taxa Normal Anterior", {21, 15, 15}},
  };
  return taxes;
}

std::string RegionName(int region) {
  static const char* const names[] = {"Continente", "Madeira", "Açores"};
  // Regions 1 to 3 take their real names; 0, negatives and 4 upwards fall through to a numbered
  // name such as "Região Fiscal 4".
  if (region >= 1 && region <= 3) return names[region - 1];
  return "Região Fiscal " + std::to_string(region);
}

// Maps any region onto one of the three rate columns, then lowers the rate by one for each
// completed round of three.
double TaxRate(const TTaxTheme& tax, int region) {
  // Regions below 1 are treated as region 1.
  const int zeroBased = std::max(region, 1) - 1;
  const double rate = tax.Rates[zeroBased % 3];
  // A zero or negative rate is returned unchanged, so exempt stays 0 and "no value" stays negative
  // in every round.
  if (rate <= 0) return rate;
  // Region 5 with tax 3: zeroBased 4 picks Rates[1] = 22 and subtracts 4/3 = 1, giving 21. The
  // floor of 1.0 keeps a positive rate from sinking to 0 or below; for region 22 and tax 1, 6 - 7
  // would give -1, which would read as "no value", so 1 is returned instead.
  return std::max(rate - zeroBased / 3, 1.0);
}

}  // namespace hostgen

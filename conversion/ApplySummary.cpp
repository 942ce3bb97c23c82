/*
 * Builds the Portuguese texts shown after an apply and before it, in the price preview, with lines
 * joined by CR LF. Shared helpers append each kind of entry (refused products, products with
 * skipped regions, families with mixed rates), so both texts word them alike. The longer lists are
 * cut at kListedAtMost and end with a count of the rest.
 */
#include "conversion/ApplySummary.h"

#include <algorithm>
#include <cstdio>

namespace conversion {

namespace {

// A message box lists this many entries of a kind and counts the rest: a conversion of
// thousands of products must still fit on the screen.
constexpr size_t kListedAtMost = 20;

const char kNetPricesKept[] =
    "\r\nPreços sem IVA mantidos: mudaram só os códigos; os preços com IVA seguem as novas "
    "taxas.";

// Adds the tail only when entries were cut: for example, 25 skipped products with 20 listed gives
// "… e mais 5 artigos."
void AddMore(std::string& text, size_t listed, size_t total, const char* what) {
  if (total > listed) text += "\r\n  … e mais " + std::to_string(total - listed) + " " + what + ".";
}

std::string Percent(double value) {
  char text[64];
  // %g drops trailing zeros, so a rate of 23.0 shows as "23 %" and 6.5 as "6.5 %".
  std::snprintf(text, sizeof text, "%g %%", value);
  return text;
}

std::string RegionList(const std::vector<int32_t>& regions) {
  std::string text;
  for (int32_t region : regions) text += (text.empty() ? "" : ", ") + std::to_string(region);
  return text;
}

std::string FamilyText(int32_t family, int32_t subfamily) {
  return std::to_string(family) + "/" + std::to_string(subfamily);
}

void AddSkipped(std::string& text, const std::vector<TSkippedProduct>& skipped) {
  if (skipped.empty()) return;
  text +=
      "\r\nArtigos cujo IVA actual não tem taxa numa região (recebem o novo código; os "
      "preços dessa região não são convertidos):";
  const size_t listed = std::min(skipped.size(), kListedAtMost);
  for (size_t i = 0; i < listed; ++i)
    text += "\r\n  " + skipped[i].Product + ": região " + RegionList(skipped[i].Regions);
  AddMore(text, listed, skipped.size(), "artigos");
}

void AddMixed(std::string& text, const std::vector<TMixedFamily>& families) {
  if (families.empty()) return;
  text +=
      "\r\nFamílias cujos artigos mudam entre taxas diferentes (o preço da família segue a "
      "primeira, confirme-o):";
  const size_t listed = std::min(families.size(), kListedAtMost);
  for (size_t f = 0; f < listed; ++f) {
    const TMixedFamily& family = families[f];
    text += "\r\n  família " + FamilyText(family.Family, family.Subfamily) + ", região " +
            std::to_string(family.Region) + ":";
    // Every old-to-new pair follows the region, comma separated after the first, for example ": 23
    // % -> 22 %, 13 % -> 12 %".
    for (size_t i = 0; i < family.Rates.size(); ++i)
      text += std::string(i ? "," : "") + " " + Percent(family.Rates[i].Old) + " -> " +
              Percent(family.Rates[i].New);
  }
  AddMore(text, listed, families.size(), "famílias");
}

void AddRefused(std::string& text, const std::vector<TRefusedProduct>& refused,
                const char* heading) {
  // Unlike the other lists, these are never cut short. Each entry gets its own heading line, with
  // the cause indented on the next line.
  for (const TRefusedProduct& product : refused)
    text += std::string("\r\n") + heading + product.Product + ":\r\n  " + product.Cause;
}

}  // namespace

std::string ApplySummaryText(const TApplySummary& summary) {
  std::string text = "Foram aplicados " + std::to_string(summary.Applied) + " artigos.";
  // One hidden product takes the singular wording; zero adds nothing.
  if (summary.AppliedHidden == 1)
    text += "\r\nDestes, 1 estava escondido pelo filtro da lista.";
  else if (summary.AppliedHidden > 1)
    text += "\r\nDestes, " + std::to_string(summary.AppliedHidden) +
            " estavam escondidos pelo filtro da lista.";
  if (summary.NetPricesKept) text += kNetPricesKept;
  if (summary.StoppedByUser)
    text += "\r\nAplicação interrompida: os restantes artigos mantêm a marca.";
  AddRefused(text, summary.StoppedAt,
             "A aplicação parou no artigo (nada dele foi escrito; mantém a marca) ");
  AddSkipped(text, summary.Skipped);
  // The family-price count is always written, even when it is zero.
  text += "\r\nPreços de família convertidos (família e região): " +
          std::to_string(summary.FamilyPricesConverted) + ".";
  if (!summary.FamiliesLeft.empty()) {
    text +=
        "\r\nFamílias cujos preços não foram convertidos por terem artigos alterados por "
        "outro utilizador desde o carregamento:";
    const size_t listed = std::min(summary.FamiliesLeft.size(), kListedAtMost);
    // These families share the heading's line, separated by spaces, each as family/subfamily.
    for (size_t i = 0; i < listed; ++i)
      text += " " + FamilyText(summary.FamiliesLeft[i].first, summary.FamiliesLeft[i].second);
    AddMore(text, listed, summary.FamiliesLeft.size(), "famílias");
  }
  AddMixed(text, summary.MixedFamilies);
  if (!summary.RevertText.empty()) text += "\r\n" + summary.RevertText;
  return text;
}

std::string PreviewNotesText(const TPreviewNotes& notes) {
  std::string text;
  if (notes.NetPricesKept) text += kNetPricesKept;
  AddRefused(text, notes.Refused, "A aplicação vai parar no artigo ");
  AddSkipped(text, notes.Skipped);
  AddMixed(text, notes.MixedFamilies);
  // Every part begins with CR LF, so dropping the first two characters removes only the leading
  // line break.
  return text.empty() ? text : text.substr(2);
}

}  // namespace conversion

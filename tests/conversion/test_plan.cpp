// Plans against a loaded list on the real databases: what keeps a plan out, what giving one
// changes, and the database as a second connection sees it after the plan is applied.
#include <gtest/gtest.h>

#include "conversion/Plan.h"
#include "tests/support/ConversionFixture.h"

using conversion::TPlanProblem;
using conversion::TPlanRow;
using convtest::ConversionTest;

namespace {

bool SameProblems(const std::vector<TPlanProblem>& a, const std::vector<TPlanProblem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Line != b[i].Line || a[i].UserCode != b[i].UserCode || a[i].Cause != b[i].Cause)
      return false;
  return true;
}

class Plans : public ConversionTest {
 protected:
  // Product 7 takes product 2's user code: a code two listed products share.
  void PrepareHost() override { host->Exec("UPDATE product SET user_code = 'A02' WHERE code = 7"); }

  // Every product's new codes and mark, as one text ("A01 3/-/- 1; ...": "-" is empty).
  std::string Choices() {
    std::string text;
    for (int code = 1; code <= 8; ++code) {
      if (code == 4) continue;  // deleted, not listed
      text += CellText(code, "PRODUCT_USERCODE") + " ";
      for (const char* field : {"NEW_TABLE_TAX", "NEW_DIRECT_TAX", "NEW_PURCHASE_TAX"})
        text += (CellNull(code, field) ? "-" : CellText(code, field)) + "/";
      text += CellText(code, "MODIFY") + "; ";
    }
    return text;
  }
};

TEST_P(Plans, ProblemsListEveryRowThatCannotBeGivenInLineOrder) {
  engine->LoadProducts();
  const std::vector<TPlanRow> plan = {{2, "A99", {3, 0, 0}},   {3, "A04", {3, 0, 0}},
                                      {4, "A01", {3, 7, 9}},   {5, "A02", {1, 0, 0}},
                                      {6, " A01 ", {0, 0, 1}}, {7, "A05", {0, 0, 0}}};
  const std::vector<TPlanProblem> expected = {
      {2, "A99", "artigo desconhecido ou apagado."},
      {3, "A04", "artigo desconhecido ou apagado."},
      {4, "A01", "Novo IVA Directo: IVA 7 desconhecido."},
      {4, "A01", "Novo IVA Compra: IVA 9 desconhecido."},
      {5, "A02", "código partilhado por 2 artigos da lista."},
      {6, " A01 ", "artigo repetido no plano (já na linha 4)."}};
  const std::vector<TPlanProblem> problems = conversion::CheckPlan(*engine, plan);
  EXPECT_TRUE(SameProblems(problems, expected)) << conversion::PlanProblemsText(problems);
  const std::string opening =
      "Linha 2: A99: artigo desconhecido ou apagado.\r\n"
      "Linha 3: A04: artigo desconhecido ou apagado.\r\n";
  EXPECT_EQ(conversion::PlanProblemsText(problems).rfind(opening, 0), 0u);

  // Refused whole: nothing of the good rows is given either.
  Choose(5, 0, 2);
  const std::string before = Choices();
  EXPECT_THROW(conversion::GivePlan(*engine, plan), conversion::EPlanError);
  EXPECT_EQ(Choices(), before);
}

TEST_P(Plans, GivingAPlanSetsItsCodesMarksThroughTheRuleAndLeavesTheRest) {
  engine->LoadProducts();
  Choose(3, 1);     // not in the plan: keeps its choice
  Choose(5, 0, 2);  // in the plan without codes: left as it is
  Choose(8, 2, 1);  // in the plan: its direct choice is cleared
  SetMark(6, db::Variant(int32_t(1)));
  conversion::GivePlan(
      *engine,
      {{2, "A01", {3, 0, 2}}, {3, "A05", {0, 0, 0}}, {4, "A08", {0, 0, 4}}, {5, "A06", {0, 0, 0}}});
  EXPECT_EQ(Choices(),
            "A01 3/-/2/1; A02 -/-/-/; A03 1/-/-/1; A05 -/2/-/1; A06 -/-/-/1; A02 -/-/-/; "
            "A08 -/-/4/1; ");

  // Applied and committed, the database holds the plan's codes and keeps the others.
  engine->ApplyConversion();
  engine->CommitChanges();
  EXPECT_EQ(ProductTaxes(1), "3/1/2");
  EXPECT_EQ(ProductTaxes(3), "1/1/1");
  EXPECT_EQ(ProductTaxes(5), "5/2/5");
  EXPECT_EQ(ProductTaxes(8), "3/3/4");
}

TEST_P(Plans, SavedChoicesGivenToAFreshListMatchWhatWasChosen) {
  engine->LoadProducts();
  Choose(1, 3, 0, 2);
  Choose(8, 0, 1);
  SetMark(6, db::Variant(int32_t(1)));
  const std::vector<TPlanRow> saved = conversion::MarkedChoices(engine->MDProducts);
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[0].UserCode, "A01");
  EXPECT_EQ(saved[0].Line, 2);
  EXPECT_EQ(saved[2].UserCode, "A08");
  EXPECT_EQ(saved[2].Taxes, (std::array<int32_t, 3>{0, 1, 0}));
  const std::string chosen = Choices();
  engine->LoadProducts();
  EXPECT_NE(Choices(), chosen);
  // Product 6, marked without a code, comes back unmarked: a plan carries codes, not marks.
  EXPECT_TRUE(conversion::CheckPlan(*engine, saved).empty());
  conversion::GivePlan(*engine, saved);
  EXPECT_EQ(Choices(),
            "A01 3/-/2/1; A02 -/-/-/; A03 -/-/-/; A05 -/-/-/; A06 -/-/-/; A02 -/-/-/; "
            "A08 -/1/-/1; ");
}

TEST_P(Plans, AListNotLoadedRefusesThePlan) {
  EXPECT_THROW(conversion::CheckPlan(*engine, {{2, "A01", {3, 0, 0}}}), conversion::EPlanError);
  EXPECT_THROW(conversion::GivePlan(*engine, {{2, "A01", {3, 0, 0}}}), conversion::EPlanError);
}

INSTANTIATE_ON_BOTH_DATABASES(Plans);

}  // namespace

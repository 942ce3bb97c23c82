// After a rollback of applied work (a refused commit, a transaction the database ended by
// itself, a lost connection) the list and the log show what the database holds again: the
// undone rows leave the log, the list is read again in a new transaction, and the unapplied
// choices of products the database did not change come back.
#include <iterator>
#include <set>
#include <unordered_map>
#include <utility>

#include "conversion/Conversion.h"
#include "conversion/ViewSuspension.h"
#include "conversion/WorkingTables.h"
#include "dac/odbc/ODBCError.h"
#include "toolkit/db/VariantConvert.h"

namespace conversion {

namespace {

constexpr size_t kTaxes = std::size(fields::kActTaxes);

int32_t IntOf(const db::Variant& value) { return value.IsNullOrEmpty() ? 0 : db::VarToInt(value); }

// The columns of MDProducts a choice lives in, by index.
struct TChoiceColumns {
  explicit TChoiceColumns(const db::TMemTable& products)
      : product(products.FieldByName(fields::kProductCode).Index()),
        mark(products.FieldByName(fields::kModify).Index()) {
    for (size_t i = 0; i < kTaxes; ++i) {
      current[i] = products.FieldByName(fields::kActTaxes[i]).Index();
      chosen[i] = products.FieldByName(fields::kNewTaxes[i]).Index();
    }
  }
  int product, mark, current[kTaxes], chosen[kTaxes];
};

// A choice the user made and did not apply, with the current codes it was made against.
struct TChoice {
  int32_t current[kTaxes];
  db::Variant chosen[kTaxes];
  db::Variant mark;
};

bool HasChoice(const db::TMemTable& products, const TChoiceColumns& columns, int row) {
  if (IntOf(products.CellValue(row, columns.mark)) == 1) return true;
  for (int column : columns.chosen)
    if (IntOf(products.CellValue(row, column)) != 0) return true;
  return false;
}

// The choices of every product that was not applied in the undone transaction.
std::unordered_map<int32_t, TChoice> UnappliedChoices(const db::TMemTable& products,
                                                      const std::set<int32_t>& applied) {
  std::unordered_map<int32_t, TChoice> choices;
  if (!products.Active()) return choices;
  const TChoiceColumns columns(products);
  for (int row = 0; row < products.RowCount(); ++row) {
    const int32_t product = IntOf(products.CellValue(row, columns.product));
    if (applied.count(product) || !HasChoice(products, columns, row)) continue;
    TChoice& choice = choices[product];
    for (size_t i = 0; i < kTaxes; ++i) {
      choice.current[i] = IntOf(products.CellValue(row, columns.current[i]));
      choice.chosen[i] = products.CellValue(row, columns.chosen[i]);
    }
    choice.mark = products.CellValue(row, columns.mark);
  }
  return choices;
}

// Puts back each choice whose product still has the current codes it was made against;
// answers how many could not be put back.
int PutChoicesBack(db::TMemTable& products, std::unordered_map<int32_t, TChoice> choices) {
  const TChoiceColumns columns(products);
  for (int row = 0; row < products.RowCount() && !choices.empty(); ++row) {
    const auto found = choices.find(IntOf(products.CellValue(row, columns.product)));
    if (found == choices.end()) continue;
    const TChoice& choice = found->second;
    bool unchanged = true;
    for (size_t i = 0; i < kTaxes; ++i)
      unchanged =
          unchanged && IntOf(products.CellValue(row, columns.current[i])) == choice.current[i];
    if (!unchanged) continue;
    for (size_t i = 0; i < kTaxes; ++i)
      products.SetCellValue(row, columns.chosen[i], choice.chosen[i]);
    products.SetCellValue(row, columns.mark, choice.mark);
    choices.erase(found);
  }
  return int(choices.size());
}

// The reload after a rollback is part of the command that failed: it reports no progress and
// cannot be stopped half-way.
class TProgressSilenced {
 public:
  explicit TProgressSilenced(TConversion& owner)
      : owner_(owner), saved_(std::exchange(owner.OnProgress, nullptr)) {}
  ~TProgressSilenced() { owner_.OnProgress = std::move(saved_); }
  TProgressSilenced(const TProgressSilenced&) = delete;
  TProgressSilenced& operator=(const TProgressSilenced&) = delete;

 private:
  TConversion& owner_;
  std::function<bool(int, int)> saved_;
};

}  // namespace

TUndoneWork TConversion::TakeUndone() { return std::exchange(undone_, TUndoneWork{}); }

void TConversion::UndoWhenTransactionEnded() {
  bool held = false;
  try {
    held = TheTransaction.StillHeld();
  } catch (...) {
  }
  if (!held) UndoTransaction();
}

// Writing into a transaction the database no longer holds would commit every statement on
// its own.
void TConversion::RequireHeldTransaction() {
  if (TheTransaction.StillHeld()) return;
  UndoTransaction();
  throw db::EDatabaseError("A base de dados já não tinha a transacção aberta: nada foi aplicado.");
}

// Never raises: the error that led here is the one reported.
void TConversion::UndoTransaction() {
  TUndoneWork undone;
  undone.Happened = true;
  const std::set<int32_t> applied = UndoneLogProducts();
  undone.Products = int(applied.size());
  bool rolledBack = true;
  try {
    TheTransaction.Rollback();
  } catch (...) {
    rolledBack = false;
  }
  families_.Clear();
  DropUndoneLogRows();
  try {
    undone.ConnectionLost = dac::IsConnectionDead(TheTransaction.GetConnection()->Handle());
  } catch (...) {
    undone.ConnectionLost = true;
  }
  // Read again inside a transaction the driver failed to end, the list would show it.
  if (rolledBack && !undone.ConnectionLost && MDProducts.Active()) {
    try {
      undone.DroppedChoices = ReloadKeepingChoices(applied);
      undone.ListReloaded = true;
    } catch (const dac::EODBCError& error) {
      undone.ConnectionLost = error.ConnectionLost();
    } catch (...) {
    }
  }
  if (!undone.ListReloaded) MDProducts.Close();
  if (!undone.ConnectionLost) ReopenTaxList();
  undone_ = undone;
}

std::set<int32_t> TConversion::UndoneLogProducts() const {
  std::set<int32_t> products;
  if (!MDModified.Active()) return products;
  const int product = MDModified.FieldByName(fields::kProductCode).Index();
  for (int row = committedLogRows_; row < MDModified.RowCount(); ++row)
    products.insert(IntOf(MDModified.CellValue(row, product)));
  return products;
}

void TConversion::DropUndoneLogRows() {
  if (!MDModified.Active()) return;
  TViewSuspension suspended(MDModified);
  MDModified.CheckBrowseMode();
  while (MDModified.RecordCount() > committedLogRows_) {
    MDModified.Last();
    MDModified.Delete();
  }
}

int TConversion::ReloadKeepingChoices(const std::set<int32_t>& applied) {
  MDProducts.CheckBrowseMode();
  const std::unordered_map<int32_t, TChoice> choices = UnappliedChoices(MDProducts, applied);
  TProgressSilenced silenced(*this);
  LoadProducts();
  TViewSuspension suspended(MDProducts);
  return PutChoicesBack(MDProducts, choices);
}

}  // namespace conversion

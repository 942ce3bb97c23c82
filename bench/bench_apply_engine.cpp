// The engine's side of the apply benchmark: load, mark as the grid would, apply; and the
// statements it executes, as the layer's SQL monitor sees them.
#include <cmath>

#include "bench_conversion_apply.h"
#include "bench_measure.h"
#include "conversion/Conversion.h"
#include "dac/statements/SQLMonitor.h"

namespace benchconv {

void ConnectLoadAndMark(conversion::TConversion& engine, const std::vector<std::string>& params) {
  engine.Database.SetParams(params);
  engine.Database.SetConnected(true);
  engine.LoadProducts();
  db::TMemTable& products = engine.MDProducts;
  db::TField& current = products.FieldByName("ACT_TABLE_TAX");
  db::TField& chosen = products.FieldByName("NEW_TABLE_TAX");
  int marked = 0;
  for (products.First(); !products.Eof() && marked < kMarkedProducts; products.Next()) {
    const int newTax = NewTableTaxFor(current.AsInteger());
    if (newTax == 0) continue;
    products.Edit();
    chosen.SetAsInteger(newTax);
    products.Post();  // the before-post rule marks the row
    ++marked;
  }
}

namespace {

// Removes its hook however the apply ends.
class TMonitorHook {
 public:
  TMonitorHook(dac::TSQLMonitor::THookProc hook, uint8_t categories)
      : id_(dac::SQLMonitor().AddHook(std::move(hook), categories)) {}
  ~TMonitorHook() { dac::SQLMonitor().RemoveHook(id_); }
  TMonitorHook(const TMonitorHook&) = delete;
  TMonitorHook& operator=(const TMonitorHook&) = delete;

 private:
  int id_;
};

constexpr int kBeforeExecution = 1;

}  // namespace

int NewTableTaxFor(int currentTableTax) {
  return currentTableTax == 2 ? 3 : currentTableTax == 3 ? 2 : 0;
}

std::vector<TExecution> EngineExecutions(const std::vector<std::string>& params,
                                         TStatementCounts& counts) {
  conversion::TConversion engine;
  ConnectLoadAndMark(engine, params);
  // Parameter arrays reach the monitor once per array, not once per row.
  engine.SetApplyChunkSize(1);
  dac::TDACSQL* const statements[3] = {&engine.QUpdateProds, &engine.QUpdatePrices,
                                       &engine.QUpdateFamPrices};
  std::vector<TExecution> executions;
  counts = TStatementCounts();
  {
    TMonitorHook hook(
        [&](const void* sender, int, const std::string&, const std::string&) {
          for (int i = 0; i < 3; ++i) {
            if (sender != static_cast<const dac::TODBCCustomStatement*>(statements[i])) continue;
            TExecution execution{i, {}, {}};
            dac::TODBCParams& values = statements[i]->Params();
            for (size_t n = 0; n < values.Count(); ++n)
              execution.Values.push_back(values.Items(n).IsNull() ? NAN
                                                                  : values.Items(n).AsFloat());
            executions.push_back(std::move(execution));
            ++counts.ByStatement[i];
            return;
          }
          ++counts.Others;
        },
        uint8_t(1u << kBeforeExecution));
    engine.ApplyConversion();
  }
  engine.CloseAll();
  return executions;
}

TTimes EngineApply(const std::vector<std::string>& params, TEngineWrites writes) {
  using Writes = conversion::TConversion::TChunkWrites;
  conversion::TConversion engine;
  ConnectLoadAndMark(engine, params);
  engine.SetApplyChunkSize(writes == TEngineWrites::RowByRow ? 1
                           : writes == TEngineWrites::Sets
                               ? conversion::TConversion::kSetApplyChunkSize
                               : conversion::TConversion::kServerApplyChunkSize);
  engine.SetApplyChunkWrites(writes == TEngineWrites::Arrays ? Writes::Arrays
                             : writes == TEngineWrites::Sets ? Writes::Sets
                                                             : Writes::Statements);
  const TTimes times = TimesOf([&] { engine.ApplyConversion(); });
  engine.CloseAll();  // rolls the transaction back
  return times;
}

TStatementCounts CountsOf(const std::vector<TExecution>& executions) {
  TStatementCounts counts;
  for (const TExecution& execution : executions) ++counts.ByStatement[execution.Statement];
  return counts;
}

std::string FirstDifference(const std::vector<TExecution>& engine,
                            const std::vector<TExecution>& plain) {
  for (size_t i = 0; i < std::min(engine.size(), plain.size()); ++i) {
    bool same = engine[i].Statement == plain[i].Statement &&
                engine[i].Values.size() == plain[i].Values.size();
    for (size_t n = 0; same && n < engine[i].Values.size(); ++n)
      same = std::fabs(engine[i].Values[n] - plain[i].Values[n]) <=
             1e-9 * std::max(1.0, std::fabs(plain[i].Values[n]));
    if (!same) return "execution " + std::to_string(i + 1) + " differs";
  }
  if (engine.size() != plain.size())
    return "the engine executes " + std::to_string(engine.size()) + " statements, the plain loop " +
           std::to_string(plain.size());
  return "";
}

}  // namespace benchconv

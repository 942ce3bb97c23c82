#pragma once
// Applying the conversion: ApplyConversion over marked products against a plain ODBC loop
// that executes the same statements (the engine's SQL with "?" for the named markers, on
// PostgreSQL cast to the bound type as the layer casts them; prepared once, bound once) in
// the same order with the same values.
#include <string>
#include <vector>

#include "bench_measure.h"

namespace conversion {
class TConversion;
}

namespace benchconv {

// The products marked: the first ones in the load's order whose table-service tax is the
// intermediate or the normal rate, each given the other one, so that every marked product
// runs the product statement and the price statement in every region.
constexpr int kMarkedProducts = 10000;
int NewTableTaxFor(int currentTableTax);

// One execution: which statement (0 product taxes, 1 product price, 2 family price) and its
// parameter values in marker order.
struct TExecution {
  int Statement;
  std::vector<double> Values;
  std::vector<bool> Nulls;  // by value; recorded by the plain side only
};

struct TStatementCounts {
  long ByStatement[3] = {0, 0, 0};
  long Others = 0;  // other statements executed during the apply (the tax value lists)
  long Total() const { return ByStatement[0] + ByStatement[1] + ByStatement[2]; }
};

// The engine's executions of one apply row by row, as the layer's SQL monitor sees them.
std::vector<TExecution> EngineExecutions(const std::vector<std::string>& params,
                                         TStatementCounts& counts);
// What the plain loop would execute, without executing it.
std::vector<TExecution> PlainExecutions(const std::vector<std::string>& params);
// The three statements as the plain loop prepares them (statement 0, 1, 2 of TExecution), with
// "?" markers, typed as PostgreSQL needs them when postgres.
std::vector<std::string> PlainStatementTexts(bool postgres);
// Counts of a list of executions.
TStatementCounts CountsOf(const std::vector<TExecution>& executions);
// Where two lists first differ; empty when they are the same.
std::string FirstDifference(const std::vector<TExecution>& engine,
                            const std::vector<TExecution>& plain);

// Connects the engine, loads the products and marks kMarkedProducts of them as the grid would.
void ConnectLoadAndMark(conversion::TConversion& engine, const std::vector<std::string>& params);

// Times of one apply, rolled back afterwards.
TTimes PlainApply(const std::vector<std::string>& params);
// The set-based floor (PostgreSQL): the same writes as one statement per table over every
// marked row, executed directly, rolled back afterwards.
TTimes PlainSetApply(const std::vector<std::string>& params);
// How the engine writes the marked rows: row by row (a savepoint each), or in chunks of the
// server's default size after a savepoint each, statement by statement, through parameter arrays
// or set-based.
enum class TEngineWrites { RowByRow, Statements, Arrays, Sets };
TTimes EngineApply(const std::vector<std::string>& params, TEngineWrites writes);

}  // namespace benchconv

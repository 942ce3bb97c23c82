/*
 * Times the executions that PlainExecutions gives, sent through libpq's pipeline mode. Statements
 * are prepared by name inside a transaction, and each execution's values are sent as text. After
 * each group of kPipelineExecutionsPerSync sends, a sync is issued and every result is read before
 * the next group starts. The transaction is then rolled back. Without native floors the function
 * returns zero times.
 */
#include "bench_native_apply.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "bench_conversion_apply.h"
#include "bench_libpq.h"

namespace benchconv {

#ifdef MORVEL_NATIVE_FLOORS

namespace {

// "?" markers numbered as libpq wants them.
std::string Numbered(const std::string& text) {
  // Each ? becomes the next $n, with no regard for quotes: "a = ? AND b = ?" becomes "a = $1 AND b
  // = $2".
  std::string numbered;
  int marker = 0;
  for (char c : text) {
    if (c == '?')
      numbered += "$" + std::to_string(++marker);
    else
      numbered += c;
  }
  return numbered;
}

std::string StatementName(int statement) { return "floor_" + std::to_string(statement); }

void Send(const TLibpqConnection& connection, const TExecution& execution) {
  std::vector<std::string> texts;
  std::vector<const char*> values;
  for (size_t i = 0; i < execution.Values.size(); ++i) {
    char text[32];
    // %.17g gives enough digits to read back the same double, so 0.1 is sent as
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", execution.Values[i]);
    texts.emplace_back(text);
  }
  for (size_t i = 0; i < texts.size(); ++i)
    values.push_back(i < execution.Nulls.size() && execution.Nulls[i] ? nullptr : texts[i].c_str());
  if (!PQsendQueryPrepared(connection.Get(), StatementName(execution.Statement).c_str(),
                           int(values.size()), values.data(), nullptr, nullptr, 0))
    throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(connection.Get()));
}

// Each execution's result, then the sync's. Every product update must change its product, as
// the engine's does, or the floor would time less work than the engine.
void TakeResults(const TLibpqConnection& connection, const TExecution* executions, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    PGresult* result = connection.Checked(PQgetResult(connection.Get()), PGRES_COMMAND_OK);
    const bool changed = std::string(PQcmdTuples(result)) == "1";
    PQclear(result);
    // Reads the result that ends this query's output, so the next PQgetResult belongs to the next
    // execution.
    if (PGresult* end = PQgetResult(connection.Get())) PQclear(end);
    if (executions[i].Statement == 0 && !changed)
      throw std::runtime_error("libpq pipeline: a product update changed no row");
  }
  PQclear(connection.Checked(PQgetResult(connection.Get()), PGRES_PIPELINE_SYNC));
}

void SendInPipeline(const TLibpqConnection& connection, const std::vector<TExecution>& executions) {
  if (PQenterPipelineMode(connection.Get()) != 1)
    throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(connection.Get()));
  for (size_t from = 0; from < executions.size(); from += kPipelineExecutionsPerSync) {
    const size_t to = std::min(executions.size(), from + kPipelineExecutionsPerSync);
    for (size_t i = from; i < to; ++i) Send(connection, executions[i]);
    if (PQpipelineSync(connection.Get()) != 1)
      throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(connection.Get()));
    TakeResults(connection, &executions[from], to - from);
  }
  PQexitPipelineMode(connection.Get());
}

}  // namespace

TTimes LibpqPipelineApply(const std::vector<std::string>& params) {
  const std::vector<TExecution> executions = PlainExecutions(params);
  const TLibpqConnection connection(params);
  connection.Run("BEGIN");
  const std::vector<std::string> texts = PlainStatementTexts(true);
  for (size_t i = 0; i < texts.size(); ++i)
    PQclear(connection.Checked(PQprepare(connection.Get(), StatementName(int(i)).c_str(),
                                         Numbered(texts[i]).c_str(), 0, nullptr),
                               PGRES_COMMAND_OK));
  // Only the pipelined sending and reading is timed; building executions, connecting and preparing
  // happen before it.
  const TTimes times = TimesOf([&] { SendInPipeline(connection, executions); });
  connection.Run("ROLLBACK");
  return times;
}

#else

TTimes LibpqPipelineApply(const std::vector<std::string>&) { return {}; }

#endif

}  // namespace benchconv

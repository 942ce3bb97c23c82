#include "conversion/BlockRead.h"

#include <atomic>

#include "dac/statements/DACSQL.h"

namespace conversion {

namespace {

void Execute(dac::TDACDatabase& database, dac::TDACTransaction& transaction,
             const std::string& sql) {
  dac::TDACSQL statement;
  statement.SetDatabase(&database);
  statement.SetTransaction(&transaction);
  statement.SetParamCheck(false);
  statement.SetSQLText(sql);
  statement.ExecQuery();
}

// A cursor of the transaction over a query, closed on every way out; a cursor that cannot be
// closed (its transaction failed) ends with the transaction.
class TCursor {
 public:
  TCursor(dac::TDACDatabase& database, dac::TDACTransaction& transaction, const std::string& sql)
      : database_(database), transaction_(transaction), name_(NewName()) {
    Execute(database_, transaction_, "DECLARE " + name_ + " NO SCROLL CURSOR FOR " + sql);
  }
  ~TCursor() {
    try {
      Execute(database_, transaction_, "CLOSE " + name_);
    } catch (...) {
    }
  }
  TCursor(const TCursor&) = delete;
  TCursor& operator=(const TCursor&) = delete;
  const std::string& Name() const { return name_; }

 private:
  // A name of its own for each reading, so that one left open by a failure stands in no one's
  // way.
  static std::string NewName() {
    static std::atomic<unsigned> readings{0};
    return "morvel_rows_" + std::to_string(++readings);
  }

  dac::TDACDatabase& database_;
  dac::TDACTransaction& transaction_;
  std::string name_;
};

void ReadThroughCursor(dac::TDACDatabase& database, dac::TDACTransaction& transaction,
                       const std::string& sql,
                       const std::function<bool(dac::TDACQuery&)>& eachBlock) {
  TCursor cursor(database, transaction, sql);
  dac::TDACQuery block;
  block.SetDatabase(&database);
  block.SetTransaction(&transaction);
  block.SetUniDirectional(true);
  block.SetSQLText("FETCH FORWARD " + std::to_string(kRowsPerBlock) + " FROM " + cursor.Name());
  for (;;) {
    block.Open();
    if (block.Eof() || !eachBlock(block)) return;
    block.Close();
  }
}

}  // namespace

void ReadInBlocks(dac::TDACDatabase& database, dac::TDACTransaction& transaction,
                  const std::string& sql, const std::function<bool(dac::TDACQuery&)>& eachBlock) {
  if (database.DBMSKind() == dac::dbmsPostgreSQL)
    return ReadThroughCursor(database, transaction, sql, eachBlock);
  dac::TDACQuery query;
  query.SetDatabase(&database);
  query.SetTransaction(&transaction);
  // Walked once from first to last: the query keeps no copy of the rows it has passed.
  query.SetUniDirectional(true);
  query.SetSQLText(sql);
  query.Open();
  eachBlock(query);
}

}  // namespace conversion

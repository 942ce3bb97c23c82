#include "conversion/ProductLoad.h"

#include <atomic>
#include <string>

#include "conversion/ProductQuery.h"
#include "dac/datasets/DACQuery.h"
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

std::string QueryText() {
  std::string text;
  for (const std::string& line : ProductQueryLines()) text += line + "\n";
  return text;
}

// A cursor of the transaction over the product query, closed on every way out; a cursor
// that cannot be closed (its transaction failed) ends with the transaction.
class TProductCursor {
 public:
  TProductCursor(dac::TDACDatabase& database, dac::TDACTransaction& transaction)
      : database_(database), transaction_(transaction), name_(NewName()) {
    Execute(database_, transaction_, "DECLARE " + name_ + " NO SCROLL CURSOR FOR " + QueryText());
  }
  ~TProductCursor() {
    try {
      Execute(database_, transaction_, "CLOSE " + name_);
    } catch (...) {
    }
  }
  TProductCursor(const TProductCursor&) = delete;
  TProductCursor& operator=(const TProductCursor&) = delete;
  const std::string& Name() const { return name_; }

 private:
  // A name of its own for each load, so that one left open by a failure stands in no one's
  // way.
  static std::string NewName() {
    static std::atomic<unsigned> loads{0};
    return "morvel_products_" + std::to_string(++loads);
  }

  dac::TDACDatabase& database_;
  dac::TDACTransaction& transaction_;
  std::string name_;
};

void LoadThroughCursor(dac::TDACDatabase& database, dac::TDACTransaction& transaction,
                       db::TMemTable& arriving, const std::function<bool(int)>& onRow) {
  TProductCursor cursor(database, transaction);
  dac::TDACQuery block;
  block.SetDatabase(&database);
  block.SetTransaction(&transaction);
  block.SetUniDirectional(true);
  block.SetSQLText("FETCH FORWARD " + std::to_string(kProductFetchRows) + " FROM " +
                   cursor.Name());
  int before = 0;
  for (;;) {
    int inBlock = 0;
    bool goOn = true;
    block.Open();
    arriving.LoadFromDataSet(block, {}, true, [&](int loaded) {
      inBlock = loaded;
      goOn = !onRow || onRow(before + loaded);
      return goOn;
    });
    block.Close();
    before += inBlock;
    if (!goOn || inBlock < kProductFetchRows) return;
  }
}

}  // namespace

void LoadProductRows(dac::TDACDatabase& database, dac::TDACTransaction& transaction,
                     db::TMemTable& arriving, const std::function<bool(int)>& onRow) {
  if (database.DBMSKind() == dac::dbmsPostgreSQL)
    return LoadThroughCursor(database, transaction, arriving, onRow);
  dac::TDACQuery query;
  query.SetDatabase(&database);
  query.SetTransaction(&transaction);
  // Walked once from first to last: the query keeps no copy of the rows it has passed.
  query.SetUniDirectional(true);
  for (const std::string& line : ProductQueryLines()) query.AddSQL(line);
  query.Open();
  arriving.LoadFromDataSet(query, {}, true, onRow);
}

}  // namespace conversion

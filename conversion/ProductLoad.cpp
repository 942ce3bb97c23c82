/*
 * Runs the product query in blocks, appending each to the arriving table and reporting a running
 * row total to the caller.
 */
#include "conversion/ProductLoad.h"

#include <string>

#include "conversion/BlockRead.h"
#include "conversion/ProductQuery.h"

namespace conversion {

void LoadProductRows(dac::TDACDatabase& database, dac::TDACTransaction& transaction,
                     db::TMemTable& arriving, const std::function<bool(int)>& onRow) {
  std::string sql;
  for (const std::string& line : ProductQueryLines()) sql += line + "\n";
  int before = 0;
  ReadInBlocks(database, transaction, sql, [&](dac::TDACQuery& block) {
    int inBlock = 0;
    bool goOn = true;
    // loaded counts rows within this block, so the earlier blocks' rows are added; false stops
    // this block and the block reader.
    arriving.LoadFromDataSet(block, {}, true, [&](int loaded) {
      inBlock = loaded;
      goOn = !onRow || onRow(before + loaded);
      return goOn;
    });
    before += inBlock;
    return goOn;
  });
}

}  // namespace conversion

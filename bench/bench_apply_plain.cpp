// The plain side of the apply benchmark: the engine's three statements with "?" markers,
// prepared and bound once, executed for the marked products in the engine's order.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "bench_conversion_apply.h"
#include "bench_measure.h"
#include "bench_plain.h"
#include "conversion/ChunkSets.h"
#include "conversion/ConversionSQL.h"
#include "conversion/ProductQuery.h"
#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCHandle.h"
#include "dac/statements/ParamParser.h"
#include "toolkit/db/TextUtils.h"

namespace benchconv {

namespace {

struct TMarked {
  SQLINTEGER Code, Family, SubFamily, ActTable, NewTable;
  // The three codes as loaded, nulls included: the product update is conditional on them.
  SQLINTEGER Loaded[3];
  SQLLEN LoadedIndicators[3];
};

struct TRate {
  SQLINTEGER Tax;
  double Value;
  SQLINTEGER Region;
};

struct TBound {
  SQLINTEGER Integer = 0;
  double Float = 0;
  SQLLEN Indicator = 0;
};

void ExecDirect(SQLHSTMT statement, const std::vector<std::string>& lines) {
  const std::string sql = JoinLines(lines);
  CheckStatement(
      statement,
      odbcapi::SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                             SQL_NTS));
}

// An empty code reads 0, as the engine's fields read it.
SQLINTEGER IntegerOrZero(SQLINTEGER value, SQLLEN indicator) {
  return indicator == SQL_NULL_DATA ? 0 : value;
}

std::vector<TMarked> ReadMarked(SQLHDBC connection) {
  dac::TODBCHandle statement(SQL_HANDLE_STMT);
  statement.Allocate(connection);
  SQLHSTMT handle = statement.Get();
  ExecDirect(handle, conversion::ProductQueryLines());
  // product_code, family_code (the product's fo family), subfamily_code, act_table_tax,
  // act_direct_tax, act_purchase_tax
  const SQLUSMALLINT columns[6] = {1, 6, 7, 12, 13, 14};
  SQLINTEGER values[6] = {};
  SQLLEN indicators[6] = {};
  for (int i = 0; i < 6; ++i)
    CheckStatement(handle, odbcapi::SQLBindCol(handle, columns[i], SQL_C_SLONG, &values[i], 4,
                                               &indicators[i]));
  // Every row is read, as the engine's load reads them, so that both connections have seen
  // the same pages before they write.
  std::vector<TMarked> marked;
  for (SQLRETURN rc; (rc = odbcapi::SQLFetch(handle)) != SQL_NO_DATA;) {
    CheckStatement(handle, rc);
    SQLINTEGER v[4];
    for (int i = 0; i < 4; ++i) v[i] = IntegerOrZero(values[i], indicators[i]);
    const int newTax = NewTableTaxFor(v[3]);
    if (newTax != 0 && marked.size() < size_t(kMarkedProducts))
      marked.push_back({v[0],
                        v[1],
                        v[2],
                        v[3],
                        newTax,
                        {values[3], values[4], values[5]},
                        {indicators[3], indicators[4], indicators[5]}});
  }
  return marked;
}

std::vector<TRate> ReadRates(SQLHDBC connection) {
  dac::TODBCHandle statement(SQL_HANDLE_STMT);
  statement.Allocate(connection);
  SQLHSTMT handle = statement.Get();
  ExecDirect(handle, conversion::AuxIvasSQL());
  TRate row{};
  SQLLEN indicators[3] = {};
  CheckStatement(handle, odbcapi::SQLBindCol(handle, 1, SQL_C_SLONG, &row.Tax, 4, &indicators[0]));
  CheckStatement(handle,
                 odbcapi::SQLBindCol(handle, 2, SQL_C_DOUBLE, &row.Value, 8, &indicators[1]));
  CheckStatement(handle,
                 odbcapi::SQLBindCol(handle, 3, SQL_C_SLONG, &row.Region, 4, &indicators[2]));
  std::vector<TRate> rates;
  for (SQLRETURN rc; (rc = odbcapi::SQLFetch(handle)) != SQL_NO_DATA;) {
    CheckStatement(handle, rc);
    // A rate that is not there converts nothing, as in the engine.
    if (indicators[1] == SQL_NULL_DATA) continue;
    rates.push_back({IntegerOrZero(row.Tax, indicators[0]), row.Value,
                     IntegerOrZero(row.Region, indicators[2])});
  }
  return rates;
}

// What the apply writes for each marked product, in the engine's order: the product's codes,
// then per region its price and, the first time a family's rates change there, the family's.
struct TPlainWrites {
  std::function<void(const TMarked&)> Product;
  std::function<void(const TMarked&, const TRate&target, double oldRate)> Price, Family;
};

void WalkApply(SQLHDBC connection, const std::vector<TMarked>& products,
               const TPlainWrites& writes) {
  const std::vector<TRate> rates = ReadRates(connection);
  std::map<std::pair<SQLINTEGER, SQLINTEGER>, double> oldRates;
  for (const TRate& rate : rates)
    oldRates.emplace(std::make_pair(rate.Tax, rate.Region), rate.Value);
  std::set<std::tuple<SQLINTEGER, SQLINTEGER, SQLINTEGER>> convertedFamilies;
  for (const TMarked& product : products) {
    writes.Product(product);
    for (const TRate& target : rates) {
      if (target.Tax != product.NewTable) continue;
      const auto old = oldRates.find({product.ActTable, target.Region});
      if (old == oldRates.end()) continue;
      writes.Price(product, target, old->second);
      if (convertedFamilies.insert({product.Family, product.SubFamily, target.Region}).second)
        writes.Family(product, target, old->second);
    }
  }
}

bool IsFloatMarker(const std::string& name) {
  return db::SameName(name, "OLD_TAXVALUE") || db::SameName(name, "NEW_TAXVALUE");
}

// "?" for each marker; on PostgreSQL "CAST(? AS type)".
std::string MarkedText(const conversion::TSQLLines& lines, bool postgres,
                       std::vector<std::string>& names) {
  const std::string text = dac::ParseParamMarkers(JoinLines(lines), &names);
  if (!postgres) return text;
  std::string typed;
  size_t marker = 0;
  for (char c : text) {
    if (c != '?' || marker >= names.size()) {
      typed += c;
      continue;
    }
    typed += IsFloatMarker(names[marker++]) ? "CAST(? AS double precision)" : "CAST(? AS integer)";
  }
  return typed;
}

class TPlainApply {
 public:
  // execute false: records what would be executed instead. postgres: the markers carry the
  // types they are bound with, as PostgreSQL prepares a statement before it sees a value.
  TPlainApply(SQLHDBC connection, bool execute, bool postgres)
      : connection_(connection), execute_(execute), postgres_(postgres) {
    Prepare(0, conversion::UpdateProdsSQL());
    Prepare(1, conversion::UpdatePricesSQL());
    Prepare(2, conversion::UpdateFamPricesSQL());
    newTable_ = &Variable("NEW_TABLE_TAX").Integer;
    newDirect_ = &Variable("NEW_DIRECT_TAX").Integer;
    newPurchase_ = &Variable("NEW_PURCHASE_TAX").Integer;
    product_ = &Variable("PRODUCT_CODE").Integer;
    for (int i = 0; i < 3; ++i)
      loaded_[i] = &Variable(std::string("LOADED_") +
                             (i == 0   ? "TABLE"
                              : i == 1 ? "DIRECT"
                                       : "PURCHASE") +
                             "_TAX");
    oldValue_ = &Variable("OLD_TAXVALUE").Float;
    newValue_ = &Variable("NEW_TAXVALUE").Float;
    region_ = &Variable("FISCALREGION").Integer;
    family_ = &Variable("FAMILY_CODE").Integer;
    subFamily_ = &Variable("FAMILY_SUBCODE").Integer;
  }

  void Run(const std::vector<TMarked>& products) {
    WalkApply(connection_, products,
              {[&](const TMarked& product) {
                 *newTable_ = product.NewTable;
                 *newDirect_ = 0;
                 *newPurchase_ = 0;
                 *product_ = product.Code;
                 for (int i = 0; i < 3; ++i) {
                   loaded_[i]->Integer = product.Loaded[i];
                   loaded_[i]->Indicator =
                       product.LoadedIndicators[i] == SQL_NULL_DATA ? SQL_NULL_DATA : 0;
                 }
                 Execute(0);
               },
               [&](const TMarked&, const TRate& target, double old) {
                 *oldValue_ = old;
                 *newValue_ = target.Value;
                 *region_ = target.Region;
                 Execute(1);
               },
               [&](const TMarked& product, const TRate&, double) {
                 *family_ = product.Family;
                 *subFamily_ = product.SubFamily;
                 Execute(2);
               }});
  }

  std::vector<TExecution> Recorded;

 private:
  struct TMarker {
    TBound* Value;
    bool IsFloat;
  };

  TBound& Variable(const std::string& name) {
    for (auto& [known, bound] : variables_)
      if (db::SameName(known, name)) return bound;
    return variables_[name];
  }

  void Prepare(int which, const conversion::TSQLLines& lines) {
    std::vector<std::string> names;
    std::string sql = MarkedText(lines, postgres_, names);
    dac::TODBCHandle& statement = statements_[which];
    statement.Allocate(connection_);
    SQLHSTMT handle = statement.Get();
    CheckStatement(handle,
                   odbcapi::SQLPrepare(handle, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    for (size_t i = 0; i < names.size(); ++i) {
      TBound& bound = Variable(names[i]);
      const bool isFloat = IsFloatMarker(names[i]);
      markers_[which].push_back({&bound, isFloat});
      CheckStatement(
          handle, odbcapi::SQLBindParameter(
                      handle, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT,
                      isFloat ? SQL_C_DOUBLE : SQL_C_SLONG, isFloat ? SQL_DOUBLE : SQL_INTEGER, 0,
                      0, isFloat ? static_cast<SQLPOINTER>(&bound.Float) : &bound.Integer, 0,
                      &bound.Indicator));
    }
  }

  void Execute(int which) {
    if (execute_) {
      CheckStatement(statements_[which].Get(), odbcapi::SQLExecute(statements_[which].Get()));
      return;
    }
    TExecution execution{which, {}, {}};
    for (const TMarker& marker : markers_[which]) {
      execution.Values.push_back(marker.IsFloat ? marker.Value->Float : marker.Value->Integer);
      execution.Nulls.push_back(marker.Value->Indicator == SQL_NULL_DATA);
    }
    Recorded.push_back(std::move(execution));
  }

  SQLHDBC connection_;
  bool execute_;
  bool postgres_;
  // A std::map keeps each bound variable where it is while others are added.
  std::map<std::string, TBound> variables_;
  dac::TODBCHandle statements_[3] = {dac::TODBCHandle(SQL_HANDLE_STMT),
                                     dac::TODBCHandle(SQL_HANDLE_STMT),
                                     dac::TODBCHandle(SQL_HANDLE_STMT)};
  std::vector<TMarker> markers_[3];
  SQLINTEGER *newTable_, *newDirect_, *newPurchase_, *product_, *region_, *family_, *subFamily_;
  TBound* loaded_[3] = {};
  double *oldValue_, *newValue_;
};

// The set-based floor: every marked row in one statement per table, executed directly; on
// SQLite as bare literals, the cheapest text it compiles.
void SetApply(SQLHDBC connection, const std::vector<TMarked>& products, bool postgres) {
  conversion::TChunkSets sets(postgres ? conversion::TSetForm::Values
                                       : conversion::TSetForm::Literals);
  WalkApply(
      connection, products,
      {[&](const TMarked& product) {
         const int32_t chosen[3] = {product.NewTable, 0, 0};
         std::optional<int32_t> loaded[3];
         for (int i = 0; i < 3; ++i)
           if (product.LoadedIndicators[i] != SQL_NULL_DATA) loaded[i] = product.Loaded[i];
         sets.AddProductTaxes(product.Code, chosen, loaded);
       },
       [&](const TMarked& product, const TRate& target, double old) {
         sets.AddProductPrice(product.Code, target.Region, {old, target.Value});
       },
       [&](const TMarked& product, const TRate& target, double old) {
         sets.AddFamilyPrice(product.Family, product.SubFamily, target.Region, {old, target.Value});
       }});
  dac::TODBCHandle statement(SQL_HANDLE_STMT);
  statement.Allocate(connection);
  ExecDirect(statement.Get(), {sets.ProductTaxes().SQL});
  ExecDirect(statement.Get(), {sets.ProductPrices().SQL});
  ExecDirect(statement.Get(), {sets.FamilyPrices().SQL});
}

}  // namespace

TTimes PlainSetApply(const std::vector<std::string>& params) {
  TPlainConnection connection(params);
  connection.Connection().StartTransaction();
  const std::vector<TMarked> marked = ReadMarked(connection.Handle());
  const TTimes times =
      TimesOf([&] { SetApply(connection.Handle(), marked, connection.IsPostgreSQL()); });
  connection.Connection().Rollback();
  return times;
}

std::vector<TExecution> PlainExecutions(const std::vector<std::string>& params) {
  TPlainConnection connection(params);
  TPlainApply apply(connection.Handle(), false, connection.IsPostgreSQL());
  apply.Run(ReadMarked(connection.Handle()));
  return apply.Recorded;
}

std::vector<std::string> PlainStatementTexts(bool postgres) {
  std::vector<std::string> texts;
  for (const conversion::TSQLLines& lines :
       {conversion::UpdateProdsSQL(), conversion::UpdatePricesSQL(),
        conversion::UpdateFamPricesSQL()}) {
    std::vector<std::string> names;
    texts.push_back(MarkedText(lines, postgres, names));
  }
  return texts;
}

TTimes PlainApply(const std::vector<std::string>& params) {
  TPlainConnection connection(params);
  // Read in the transaction, as the engine loads in its own.
  connection.Connection().StartTransaction();
  const std::vector<TMarked> marked = ReadMarked(connection.Handle());
  const TTimes times = TimesOf([&] {
    TPlainApply apply(connection.Handle(), true, connection.IsPostgreSQL());
    apply.Run(marked);
  });
  connection.Connection().Rollback();
  return times;
}

}  // namespace benchconv

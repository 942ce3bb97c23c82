// Provider support: what a resolver asks of the dataset to write changes on its own.
#include <cctype>

#include "dac/connection/ODBCConnection.h"
#include "dac/datasets/ODBCCustomDataset.h"
#include "dac/datasets/ODBCQuery.h"
#include "dac/statements/ODBCStmt.h"

namespace dac {
namespace {

// Characters that may belong to a name: letters, digits, underscore, dot, double quote, dollar and
// any byte at or above 0x80, so a qualified or quoted name such as "s"."t" is taken whole.
bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '"' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// The first name after the word FROM outside quoted literals.
std::string tableNameOf(const std::string& sql) {
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'') {
      quote = c;
      continue;
    }
    // FROM counts only as a whole word: it must start the text or follow a non-name character, and
    // no name character may follow it, so "FROMAGE" or "x.from" is passed over.
    const bool wordStart = i == 0 || !isNameChar(sql[i - 1]);
    if (!wordStart || sql.size() - i < 4) continue;
    std::string word = sql.substr(i, 4);
    for (char& w : word) w = char(std::toupper(static_cast<unsigned char>(w)));
    if (word != "FROM" || (i + 4 < sql.size() && isNameChar(sql[i + 4]))) continue;
    // Spaces after FROM are skipped and the name ends at the first non-name character: "FROM
    // orders o" gives "orders", and a FROM at the very end gives an empty name.
    size_t start = i + 4;
    while (start < sql.size() && std::isspace(static_cast<unsigned char>(sql[start]))) ++start;
    size_t end = start;
    while (end < sql.size() && isNameChar(sql[end])) ++end;
    return sql.substr(start, end - start);
  }
  return {};
}

}  // namespace

std::string TODBCCustomDataSet::PSGetTableName() const {
  return statement_ ? tableNameOf(statement_->SQLText()) : std::string();
}

std::string TODBCCustomDataSet::PSGetQuoteChar() {
  TODBCConnection* connection = Statement().Connection();
  if (!connection) return {};
  const char quote = connection->IdentifierQuoteChar();
  // A blank or zero quote character from the connection is answered as an empty string.
  return quote == ' ' || quote == 0 ? std::string() : std::string(1, quote);
}

// The SQL runs through a query of its own on the dataset's connection, and the count it answers is
// that query's RowsAffected after execution.
int TODBCCustomDataSet::PSExecuteStatement(const std::string& sql) {
  TODBCQuery command;
  command.SetConnection(Statement().Connection());
  command.SetSQLText(sql);
  command.ExecSQL();
  return static_cast<int>(command.RowsAffected());
}

}  // namespace dac

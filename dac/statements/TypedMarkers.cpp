/*
 * Maps ODBC SQL types to PostgreSQL cast type names and rewrites a statement's "?" markers as
 * CAST(? AS type) by those names. WithTypedMarkers copies the text in runs between the markers it
 * casts, so markers without a cast type and all other text pass through unchanged. Any count
 * mismatch, out-of-order offset or offset not on a "?" returns the original text.
 */
#include "dac/statements/TypedMarkers.h"

#include <sqlext.h>

namespace dac {

const char* PostgresCastType(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_DOUBLE:
    case SQL_FLOAT: return "double precision";
    case SQL_REAL: return "real";
    case SQL_INTEGER: return "integer";
    case SQL_SMALLINT:
    case SQL_TINYINT: return "smallint";
    case SQL_BIGINT: return "bigint";
    case SQL_DECIMAL:
    case SQL_NUMERIC: return "numeric";
    case SQL_DATE:
    case SQL_TYPE_DATE: return "date";
    case SQL_TIME:
    case SQL_TYPE_TIME: return "time";
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: return "timestamp";
    default: return nullptr;
  }
}

std::string WithTypedMarkers(const std::string& text, const std::vector<size_t>& markers,
                             const std::vector<SQLSMALLINT>& sqlTypes) {
  if (markers.size() != sqlTypes.size()) return text;
  std::string typed;
  size_t copied = 0;
  for (size_t i = 0; i < markers.size(); ++i) {
    const size_t at = markers[i];
    const char* castType = PostgresCastType(sqlTypes[i]);
    // Offsets must rise past the last cast marker and land on a "?"; markers {10, 5}, with 10
    // cast, fail at 5 and return the whole text untouched.
    if (at < copied || at >= text.size() || text[at] != '?') return text;
    if (!castType) continue;
    // CAST( ... ) rather than "::": it is valid wherever a marker is, LIMIT and OFFSET included.
    typed.append(text, copied, at - copied);
    typed += "CAST(? AS ";
    typed += castType;
    typed += ')';
    // The next run starts just after the "?", which the CAST text has replaced.
    copied = at + 1;
  }
  typed.append(text, copied, std::string::npos);
  return typed;
}

}  // namespace dac

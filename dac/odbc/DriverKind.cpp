/*
 * Maps the names a driver reports, or the Driver connection parameter, onto driver and product
 * kinds through ordered prefix, whole-name and substring tables, each compared after ASCII
 * upper-casing. The first matching row wins, so row order decides overlaps. It also remaps a few
 * driver-specific column types and holds the process-wide kind of the last connected database.
 */
#include "dac/odbc/DriverKind.h"

#include <sqlext.h>

#include <initializer_list>

namespace dac {

namespace {

// ASCII only: the names are ASCII and a locale must not change the match.
std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// rfind starting at position 0 can only match at the start, so this is a prefix test; an empty
// prefix always matches.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool StartsWithAny(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes)
    if (StartsWith(text, prefix)) return true;
  return false;
}

// Names like NTLxxMyy: at least six characters, "NTL" first and the letter sixth.
bool IsNtlDriver(const std::string& name, char letter) {
  // For example, NTLxxMyy has M at index 5 and matches the SQL Server row; the size check keeps
  // index 5 in range.
  return name.size() >= 6 && StartsWith(name, "NTL") && name[5] == letter;
}

struct TPrefixRow {
  std::initializer_list<const char*> prefixes;
  char ntlLetter;  // 0 when the row has no "NTL" test
  TODBCDriverKind kind;
};

}  // namespace

TODBCDriverKind DriverKindFromName(const std::string& driverFileName,
                                   TDBMSKind dbmsKindOfSameConnection) {
  // MYODBC3 must stay above MYODBC, which is also its prefix; otherwise names starting MYODBC3
  // would get dkMyODBC.
  static const TPrefixRow rows[] = {
      {{"C2GUP", "IVGUP"}, 0, dkSQLBase},
      {{"SQLSRV", "IVSS", "SQLNCLI", "IVMSSS"}, 'M', dkMSSQLServer},
      {{"DB2CLI", "LIBDB2"}, 0, dkDB2},
      {{"ODBCJT"}, 0, dkMSJet},
      {{"MYODBC3"}, 0, dkMyODBC3},
      {{"MYODBC"}, 0, dkMyODBC},
      {{"ICLI", "IVINF", "IVIFCL", "PDINF"}, 'I', dkInformix},
      {{"SYODASE"}, 0, dkSybase},
      {{"SQLITEODBC"}, 0, dkSQLite},
      {{"IB6ODBC", "ODBCJDBC", "IB6XTG"}, 0, dkInterBase},
      {{"THINKSQL"}, 0, dkThinkSQL},
      {{"SQORA", "MSORCL", "IVOR", "IVORA"}, 0, dkOracle},
      {{"INOLE"}, 0, dkINOLE},
      {{"W3ODBCCI", "W3ODBCEI"}, 0, dkW3ODBC},
      {{"NXODBCDRIVER"}, 0, dkNXODBC},
      {{"PSQLODBC"}, 0, dkPostgreSQL},
      {{"CACHEODBC"}, 0, dkCache},
      {{"IVDBF"}, 0, dkDBase},
  };
  const std::string name = UpperAscii(driverFileName);
  for (const TPrefixRow& row : rows)
    if (StartsWithAny(name, row.prefixes) || (row.ntlLetter && IsNtlDriver(name, row.ntlLetter)))
      return row.kind;
  // SQLOD is checked only after every row has failed, and it counts as SAP DB only when the
  // product name said so; otherwise the name stays dkUnknown.
  if (dbmsKindOfSameConnection == dbmsSAPDB && StartsWith(name, "SQLOD")) return dkSAPDB;
  // The SQLite3 driver of this platform calls itself sqlite3odbc.so.
  if (StartsWith(name, "SQLITE3ODBC")) return dkSQLite;
  return dkUnknown;
}

TDBMSKind DBMSKindFromName(const std::string& dbmsName) {
  struct TNameRow {
    const char* text;
    bool prefix;  // else the whole name must match
    TDBMSKind kind;
  };
  // Most rows need the whole upper-cased name, while prefix rows also take trailing text, so
  // POSTGRESQL followed by anything gives dbmsPostgreSQL but ORACLE must match exactly.
  static const TNameRow rows[] = {
      {"SQLBASE", false, dbmsSQLBase},
      {"MICROSOFT SQL SERVER", false, dbmsMSSQLServer},
      {"IBMDB2", false, dbmsDB2},
      {"MYSQL", true, dbmsMySQL},
      {"ACCESS", false, dbmsAccess},
      {"EXCEL", false, dbmsExcel},
      {"TEXT", false, dbmsText},
      {"DBASE", true, dbmsDBase},
      {"PARADOX", false, dbmsParadox},
      {"ORACLE", false, dbmsOracle},
      {"INFORMIX", false, dbmsInformix},
      {"INTERBASE", false, dbmsInterBase},
      {"FIREBIRD", true, dbmsInterBase},
      {"SYBASE", false, dbmsSybase},
      {"SQLITE", false, dbmsSQLite},
      {"THINKSQL", true, dbmsThinkSQL},
      {"SAP DB", false, dbmsSAPDB},
      {"PERVASIVE.SQL", false, dbmsPervasive},
      {"TURBOPOWER FLASHFILER 2", false, dbmsFlashFiler},
      {"POSTGRESQL", true, dbmsPostgreSQL},
      {"INTERSYSTEMS CACHE", false, dbmsCache},
  };
  const std::string name = UpperAscii(dbmsName);
  for (const TNameRow& row : rows)
    if (row.prefix ? StartsWith(name, row.text) : name == row.text) return row.kind;
  return dbmsUnknown;
}

TDBMSKind DBMSKindFromDriverParam(const std::string& driverValue) {
  struct TDriverRow {
    const char* text;  // upper case
    TDBMSKind kind;
  };
  // Each text is searched anywhere in the value, first row first; for example {PostgreSQL Unicode}
  // upper-cases to a value containing POSTGRESQL and gives dbmsPostgreSQL.
  static const TDriverRow rows[] = {
      {"FIREBIRD", dbmsInterBase},
      {"SQL NATIVE CLIENT", dbmsMSSQLServer},
      {"SQL SERVER NATIVE CLIENT", dbmsMSSQLServer},
      {"SQL SERVER", dbmsMSSQLServer},
      {"IBM DB2 ODBC", dbmsDB2},
      {"ORACLE", dbmsOracle},
      // The databases of this platform's tests and demo.
      {"SQLITE", dbmsSQLite},
      {"POSTGRESQL", dbmsPostgreSQL},
      // A driver's file (psqlodbcw.so, psqlodbca.so), which odbcinst accepts as the value.
      {"PSQLODBC", dbmsPostgreSQL},
  };
  const std::string value = UpperAscii(driverValue);
  for (const TDriverRow& row : rows)
    if (value.find(row.text) != std::string::npos) return row.kind;
  return dbmsUnknown;
}

void RemapDriverSQLType(TODBCDriverKind kind, SQLSMALLINT& sqlType) {
  if (kind == dkMSSQLServer && sqlType == -150) {  // SQL_SS_VARIANT
    sqlType = SQL_BINARY;
  } else if (kind == dkInformix && sqlType >= -109 && sqlType <= -100) {
    // Within -109 to -100, -102 becomes SQL_LONGVARBINARY and every other code becomes
    // SQL_LONGVARCHAR; the types of other drivers pass through unchanged.
    sqlType = sqlType == -102 ? SQL_LONGVARBINARY : SQL_LONGVARCHAR;
  }
}

namespace {
// Starts as dkUnknown and changes only through SetCurrentDriverKind.
TODBCDriverKind currentDriverKind = dkUnknown;
}  // namespace

TODBCDriverKind CurrentDriverKind() { return currentDriverKind; }
void SetCurrentDriverKind(TODBCDriverKind kind) { currentDriverKind = kind; }

}  // namespace dac

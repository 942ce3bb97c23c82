/*
 * Reduces the three tables the conversion writes to one checksum each, so that runs can be
 * compared. ReadChecksums opens a connection of its own from params, with no login prompt, and
 * runs one ordered SELECT per table. RowsChecksum fetches every column of every row as text and
 * feeds it to a TDigest, with separators between columns and rows. Text prints the three sums.
 */
#include "tests/faults/TableChecksums.h"

#include <cstdio>
#include <cstring>

#include "dac/connection/DACDatabase.h"
#include "dac/odbc/ODBCApi.h"
#include "dac/odbc/ODBCError.h"
#include "dac/odbc/ODBCHandle.h"

namespace faults {

namespace {

// FNV-1a over every value as the driver gives it in text, with separators, so that a moved
// boundary or a null changes the sum.
class TDigest {
 public:
  void Add(const char* data, size_t size) {
    // Each byte is XORed in and then multiplied, with wrap modulo 2^64.
    for (size_t i = 0; i < size; ++i) sum_ = (sum_ ^ uint8_t(data[i])) * 1099511628211ull;
  }
  void Add(char separator) { Add(&separator, 1); }
  uint64_t Sum() const { return sum_; }

 private:
  uint64_t sum_ = 14695981039346656037ull;
};

// Returns rc unchanged so that a call can be checked inline.
SQLRETURN Check(SQLHSTMT statement, SQLRETURN rc) {
  dac::ODBCCheck(SQL_HANDLE_STMT, statement, rc);
  return rc;
}

uint64_t RowsChecksum(dac::TODBCConnection& connection, const std::string& sql) {
  dac::TODBCHandle statement(SQL_HANDLE_STMT);
  statement.Allocate(connection.Handle());
  SQLHSTMT handle = statement.Get();
  Check(handle, odbcapi::SQLExecDirect(
                    handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS));
  SQLSMALLINT columns = 0;
  Check(handle, odbcapi::SQLNumResultCols(handle, &columns));
  TDigest digest;
  SQLRETURN rc;
  // Only SQL_NO_DATA ends the fetch; every other return code passes through Check.
  while ((rc = odbcapi::SQLFetch(handle)) != SQL_NO_DATA) {
    Check(handle, rc);
    for (SQLUSMALLINT column = 1; column <= SQLUSMALLINT(columns); ++column) {
      char value[512] = {};
      SQLLEN indicator = 0;
      Check(handle,
            odbcapi::SQLGetData(handle, column, SQL_C_CHAR, value, sizeof value, &indicator));
      // A null adds a zero byte while an empty text adds nothing, so the two hash differently.
      if (indicator == SQL_NULL_DATA)
        digest.Add('\0');
      else
        digest.Add(value, std::strlen(value));
      digest.Add('|');
    }
    digest.Add('\n');
  }
  return digest.Sum();
}

}  // namespace

std::string TTableChecksums::Text() const {
  char text[128];
  // Each sum is printed as 16 zero-padded hex digits, so the text always fits in 128 bytes.
  std::snprintf(text, sizeof text, "product %016llx productprice %016llx familyprice %016llx",
                static_cast<unsigned long long>(Product),
                static_cast<unsigned long long>(ProductPrice),
                static_cast<unsigned long long>(FamilyPrice));
  return text;
}

TTableChecksums ReadChecksums(const std::vector<std::string>& params) {
  dac::TDACDatabase connection;
  connection.SetLoginPrompt(false);
  connection.SetParams(params);
  connection.Open();
  TTableChecksums sums;
  // Each ORDER BY on the key makes the sum independent of the order in which the database would
  // return the rows.
  sums.Product = RowsChecksum(connection, "SELECT * FROM product ORDER BY code");
  sums.ProductPrice = RowsChecksum(
      connection, "SELECT * FROM productprice ORDER BY product_code, fiscalregion_code");
  sums.FamilyPrice = RowsChecksum(
      connection,
      "SELECT * FROM familyprice ORDER BY family_code, family_subcode, fiscalregion_code");
  return sums;
}

}  // namespace faults

/*
 * Checks the pure functions that classify ODBC drivers and database products, with no driver or
 * database involved. DriverKindFromName maps a driver file name plus the reported product to a
 * driver kind. DBMSKindFromName maps a product name, and DBMSKindFromDriverParam maps a Driver=
 * value or a driver file path. RemapDriverSQLType rewrites SQL type codes in place. Each function
 * runs over a table of cases, and two coverage tests require every enumerator in a range to come
 * out of some row, so a new kind needs a row.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dac/odbc/DriverKind.h"

namespace {

using namespace dac;

// One row of the driver-name table: the file name, the product the connection reported, and the
// kind expected for that pair.
struct DriverNameCase {
  std::string name;
  TDBMSKind dbms;
  TODBCDriverKind kind;
};

class DriverKindFromNameTest : public testing::TestWithParam<DriverNameCase> {};

TEST_P(DriverKindFromNameTest, RecognisesTheFamily) {
  // Streaming the name into the failure message shows which row failed, since each instance is
  // otherwise known only by its index.
  EXPECT_EQ(DriverKindFromName(GetParam().name, GetParam().dbms), GetParam().kind)
      << GetParam().name;
}

// NTL is matched in either case, and the sixth character picks the family: M gives SQL Server, i
// gives Informix, X neither. sqlod32w.dll gives dkSAPDB only when dbmsSAPDB is reported and
// dkUnknown otherwise, so the product argument can decide the kind.
const DriverNameCase kDriverNames[] = {
    DriverNameCase{"C2GUP32.DLL", dbmsUnknown, dkSQLBase},
    DriverNameCase{"ivgup.so", dbmsUnknown, dkSQLBase},
    DriverNameCase{"sqlsrv32.dll", dbmsUnknown, dkMSSQLServer},
    DriverNameCase{"SQLNCLI10.DLL", dbmsUnknown, dkMSSQLServer},
    DriverNameCase{"ivmsss20.dll", dbmsUnknown, dkMSSQLServer},
    DriverNameCase{"NTLxxM.dll", dbmsUnknown, dkMSSQLServer},
    DriverNameCase{"ntl12i.dll", dbmsUnknown, dkInformix},
    DriverNameCase{"NTL1M", dbmsUnknown, dkUnknown},  // too short for the NTL test
    DriverNameCase{"NTLxxX.dll", dbmsUnknown, dkUnknown},
    DriverNameCase{"DB2CLI.DLL", dbmsUnknown, dkDB2},
    DriverNameCase{"libdb2.so", dbmsUnknown, dkDB2},
    DriverNameCase{"odbcjt32.dll", dbmsUnknown, dkMSJet},
    DriverNameCase{"myodbc3.dll", dbmsUnknown, dkMyODBC3},
    DriverNameCase{"myodbc.dll", dbmsUnknown, dkMyODBC},
    DriverNameCase{"iclit09b.dll", dbmsUnknown, dkInformix},
    DriverNameCase{"PDINF.DLL", dbmsUnknown, dkInformix},
    DriverNameCase{"syodase.dll", dbmsUnknown, dkSybase},
    DriverNameCase{"sqliteodbc.dll", dbmsUnknown, dkSQLite},
    DriverNameCase{"sqlite3odbc.so", dbmsSQLite, dkSQLite},  // as the real driver says
    DriverNameCase{"IB6ODBC.DLL", dbmsUnknown, dkInterBase},
    DriverNameCase{"OdbcJdbc.dll", dbmsInterBase, dkInterBase},
    DriverNameCase{"ib6xtg10.dll", dbmsUnknown, dkInterBase},
    DriverNameCase{"thinksql.dll", dbmsUnknown, dkThinkSQL},
    DriverNameCase{"SQORA32.DLL", dbmsUnknown, dkOracle},
    DriverNameCase{"msorcl32.dll", dbmsUnknown, dkOracle},
    DriverNameCase{"inole.dll", dbmsUnknown, dkINOLE},
    DriverNameCase{"w3odbcei.dll", dbmsUnknown, dkW3ODBC},
    DriverNameCase{"NXODBCDRIVER.DLL", dbmsUnknown, dkNXODBC},
    DriverNameCase{"psqlodbcw.so", dbmsPostgreSQL, dkPostgreSQL},
    DriverNameCase{"psqlodbca.so", dbmsPostgreSQL, dkPostgreSQL},
    DriverNameCase{"cacheodbc.dll", dbmsUnknown, dkCache},
    DriverNameCase{"IVDBF20.DLL", dbmsUnknown, dkDBase},
    DriverNameCase{"sqlod32w.dll", dbmsSAPDB, dkSAPDB},
    DriverNameCase{"sqlod32w.dll", dbmsUnknown, dkUnknown},
    DriverNameCase{"", dbmsUnknown, dkUnknown},
    DriverNameCase{"xsqlsrv.dll", dbmsUnknown, dkUnknown}};  // prefixes only

// ValuesIn makes one test per array element, so a row added to kDriverNames also feeds the
// coverage test below.
INSTANTIATE_TEST_SUITE_P(Names, DriverKindFromNameTest, testing::ValuesIn(kDriverNames));

// A kind no driver name leads to would never reach the code written for it.
TEST(DriverKindFromName, EveryKindIsRecognisedFromSomeName) {
  // Collects what the classifier actually returns for each row, not the expected kinds, so a kind
  // counts as reached only if some real input produces it.
  std::set<TODBCDriverKind> recognised;
  for (const DriverNameCase& c : kDriverNames)
    recognised.insert(DriverKindFromName(c.name, c.dbms));
  // Treats every integer from dkUnknown through dkSAPDB as a kind, so a kind declared after
  // dkSAPDB escapes the check unless this bound moves.
  for (int kind = dkUnknown; kind <= dkSAPDB; ++kind)
    EXPECT_TRUE(recognised.count(TODBCDriverKind(kind))) << "driver kind " << kind;
}

// Shared by the product-name and driver-parameter tables: an input text and the product kind
// expected for it.
struct DbmsNameCase {
  std::string name;
  TDBMSKind kind;
};

class DBMSKindFromNameTest : public testing::TestWithParam<DbmsNameCase> {};

TEST_P(DBMSKindFromNameTest, RecognisesTheProduct) {
  EXPECT_EQ(DBMSKindFromName(GetParam().name), GetParam().kind) << GetParam().name;
}

// The rows accept a trailing version for MySQL, dBASE, Firebird, ThinkSQL and FlashFiler, while
// Oracle, InterBase and SQLite must match exactly; Firebird is classed as dbmsInterBase.
const DbmsNameCase kDbmsNames[] = {
    DbmsNameCase{"SQLBase", dbmsSQLBase}, DbmsNameCase{"Microsoft SQL Server", dbmsMSSQLServer},
    DbmsNameCase{"IBMDB2", dbmsDB2}, DbmsNameCase{"MySQL 8.0", dbmsMySQL},
    DbmsNameCase{"ACCESS", dbmsAccess}, DbmsNameCase{"Excel", dbmsExcel},
    DbmsNameCase{"Text", dbmsText}, DbmsNameCase{"dBASE IV", dbmsDBase},
    DbmsNameCase{"Paradox", dbmsParadox}, DbmsNameCase{"Oracle", dbmsOracle},
    DbmsNameCase{"Informix", dbmsInformix}, DbmsNameCase{"InterBase", dbmsInterBase},
    DbmsNameCase{"Firebird 2.5", dbmsInterBase}, DbmsNameCase{"Sybase", dbmsSybase},
    DbmsNameCase{"SQLite", dbmsSQLite}, DbmsNameCase{"ThinkSQL 1.0", dbmsThinkSQL},
    DbmsNameCase{"SAP DB", dbmsSAPDB}, DbmsNameCase{"Pervasive.SQL", dbmsPervasive},
    DbmsNameCase{"TurboPower FlashFiler 2", dbmsFlashFiler},
    DbmsNameCase{"PostgreSQL", dbmsPostgreSQL}, DbmsNameCase{"InterSystems Cache", dbmsCache},
    // Whole-name tests do not match a longer name.
    DbmsNameCase{"Oracle 11g", dbmsUnknown}, DbmsNameCase{"InterBase 6", dbmsUnknown},
    DbmsNameCase{"SQLite3", dbmsUnknown}, DbmsNameCase{"", dbmsUnknown}};

INSTANTIATE_TEST_SUITE_P(Names, DBMSKindFromNameTest, testing::ValuesIn(kDbmsNames));

TEST(DBMSKindFromName, EveryProductIsRecognisedFromSomeName) {
  std::set<TDBMSKind> recognised;
  for (const DbmsNameCase& c : kDbmsNames) recognised.insert(DBMSKindFromName(c.name));
  // Same reachability check as for driver kinds, over every integer from dbmsUnknown through
  // dbmsCache.
  for (int kind = dbmsUnknown; kind <= dbmsCache; ++kind) {
    if (kind == 5) continue;  // no product has 5
    EXPECT_TRUE(recognised.count(TDBMSKind(kind))) << "product kind " << kind;
  }
}

class DBMSKindFromDriverParamTest : public testing::TestWithParam<DbmsNameCase> {};

TEST_P(DBMSKindFromDriverParamTest, FindsTheProductInTheDriverValue) {
  EXPECT_EQ(DBMSKindFromDriverParam(GetParam().name), GetParam().kind) << GetParam().name;
}

// Unlike the whole-name table, braces, case and surrounding words are tolerated here: SQLite3
// gives dbmsSQLite although DBMSKindFromName maps it to dbmsUnknown, and a MySQL driver string
// still gives dbmsUnknown. A path is classed by its file name.
INSTANTIATE_TEST_SUITE_P(
    Values, DBMSKindFromDriverParamTest,
    testing::Values(DbmsNameCase{"{Firebird/InterBase(r) driver}", dbmsInterBase},
                    DbmsNameCase{"SQL Native Client", dbmsMSSQLServer},
                    DbmsNameCase{"{SQL Server Native Client 10.0}", dbmsMSSQLServer},
                    DbmsNameCase{"sql server", dbmsMSSQLServer},
                    DbmsNameCase{"{ODBC Driver 17 for SQL Server}", dbmsMSSQLServer},
                    DbmsNameCase{"IBM DB2 ODBC DRIVER", dbmsDB2},
                    DbmsNameCase{"{Oracle in OraClient11g_home1}", dbmsOracle},
                    DbmsNameCase{"SQLite3", dbmsSQLite},
                    DbmsNameCase{"{PostgreSQL Unicode}", dbmsPostgreSQL},
                    DbmsNameCase{"MySQL ODBC 8.0 Unicode Driver", dbmsUnknown},
                    // A driver's file stands for its driver, as in odbc.ini.
                    DbmsNameCase{"psqlodbcw.so", dbmsPostgreSQL},
                    DbmsNameCase{"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", dbmsPostgreSQL},
                    DbmsNameCase{"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", dbmsSQLite},
                    DbmsNameCase{"/opt/acme/lib/libacmeodbc.so", dbmsUnknown},
                    DbmsNameCase{"", dbmsUnknown}));

struct RemapCase {
  TODBCDriverKind kind;
  SQLSMALLINT described;
  SQLSMALLINT remapped;
};

class RemapDriverSQLTypeTest : public testing::TestWithParam<RemapCase> {};

TEST_P(RemapDriverSQLTypeTest, RemapsDriverTypes) {
  // RemapDriverSQLType changes its second argument in place, so the described code is copied into
  // a local and that local is checked afterwards.
  SQLSMALLINT sqlType = GetParam().described;
  RemapDriverSQLType(GetParam().kind, sqlType);
  EXPECT_EQ(sqlType, GetParam().remapped);
}

// The remap depends on the kind: -150 changes only for SQL Server. For Informix, -100, -101, -102
// and -109 change, while -99 and -110 just outside them stay. A kind with no rule leaves every
// code alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemapDriverSQLTypeTest,
    testing::Values(RemapCase{dkMSSQLServer, -150, -2}, RemapCase{dkMSSQLServer, -151, -151},
                    RemapCase{dkMSSQLServer, -100, -100}, RemapCase{dkInformix, -100, -1},
                    RemapCase{dkInformix, -101, -1}, RemapCase{dkInformix, -102, -4},
                    RemapCase{dkInformix, -109, -1}, RemapCase{dkInformix, -110, -110},
                    RemapCase{dkInformix, -99, -99}, RemapCase{dkInformix, -150, -150},
                    RemapCase{dkSQLite, -150, -150}, RemapCase{dkUnknown, -102, -102}));

}  // namespace

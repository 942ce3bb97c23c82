// What the readers and writers rely on from the type maps: buffers that hold what the driver
// sends, C types that fit their buffers, field types that survive the way to a parameter and
// back, long types read in pieces.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dac/values/ODBCParam.h"
#include "dac/values/ODBCTypeMaps.h"
#include "tests/dac/values/values_bytes.h"
#include "toolkit/db/FieldClasses.h"
#include "toolkit/db/MemTable.h"

namespace {

using namespace db;

// ODBC's own lists of SQL types, by kind (sql.h, sqlext.h), with the ODBC 2 codes drivers
// still report: 9 (SQL_DATE, SQL_DATETIME of ODBC 3) and 10 (SQL_TIME, SQL_INTERVAL).
const std::vector<SQLSMALLINT> kNarrowCharacterTypes = {SQL_CHAR, SQL_VARCHAR};
const std::vector<SQLSMALLINT> kWideCharacterTypes = {SQL_WCHAR, SQL_WVARCHAR};
const std::vector<SQLSMALLINT> kFixedSizeTypes = {
    SQL_INTEGER, SQL_SMALLINT,  SQL_TINYINT,   SQL_BIGINT,         SQL_FLOAT, SQL_REAL, SQL_DOUBLE,
    SQL_BIT,     SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, SQL_GUID,  9};
const std::vector<SQLSMALLINT> kDecimalTypes = {SQL_NUMERIC, SQL_DECIMAL};
const std::vector<SQLSMALLINT> kLongTypes = {SQL_LONGVARCHAR, SQL_WLONGVARCHAR, SQL_LONGVARBINARY};
const std::vector<SQLSMALLINT> kBinaryTypes = {SQL_BINARY, SQL_VARBINARY};

std::vector<SQLSMALLINT> IntervalTypes() {
  std::vector<SQLSMALLINT> types = {10};
  for (SQLSMALLINT type = SQL_INTERVAL_YEAR; type <= SQL_INTERVAL_MINUTE_TO_SECOND; ++type)
    types.push_back(type);
  return types;
}

std::vector<SQLSMALLINT> EveryODBCType() {
  std::vector<SQLSMALLINT> all;
  for (const auto* list : {&kNarrowCharacterTypes, &kWideCharacterTypes, &kFixedSizeTypes,
                           &kDecimalTypes, &kLongTypes, &kBinaryTypes})
    all.insert(all.end(), list->begin(), list->end());
  for (SQLSMALLINT type : IntervalTypes()) all.push_back(type);
  return all;
}

std::vector<TFieldType> EveryFieldType() {
  std::vector<TFieldType> all;
  for (int type = ftUnknown; type <= ftOraInterval; ++type) all.push_back(TFieldType(type));
  return all;
}

// Bytes of one value of a fixed-size C type, from ODBC's own structures; 0 for texts and bytes.
size_t FixedCValueSize(SQLSMALLINT cType) {
  switch (cType) {
    case SQL_C_BIT: return sizeof(SQLCHAR);
    case SQL_C_SSHORT: return sizeof(SQLSMALLINT);
    case SQL_C_SLONG: return sizeof(SQLINTEGER);
    case SQL_C_SBIGINT: return sizeof(SQLBIGINT);
    case SQL_C_DOUBLE: return sizeof(SQLDOUBLE);
    case SQL_C_TYPE_DATE: return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME: return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TYPE_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_GUID: return sizeof(SQLGUID);
    default: return 0;
  }
}

bool ReadInPieces(SQLSMALLINT cType) {
  return cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY;
}

const std::vector<SQLULEN> kDeclaredWidths = {1, 3, 9, 40, 255, dac::kMaxBoundCharacters};
const std::string kFourByteCharacter = "\xf0\x9f\x98\x80";  // U+1F600, 4 bytes in UTF-8

std::string Repeat(const std::string& text, SQLULEN times) {
  std::string result;
  for (SQLULEN i = 0; i < times; ++i) result += text;
  return result;
}

TEST(ColumnBuffers, ACharacterColumnHoldsItsWidthOfFourByteCharactersAndTheTerminator) {
  for (SQLULEN width : kDeclaredWidths) {
    const std::string widest = Repeat(kFourByteCharacter, width);
    for (SQLSMALLINT type : kNarrowCharacterTypes) {
      SCOPED_TRACE(testing::Message() << "type " << type << " of " << width);
      EXPECT_EQ(dac::SQLTypeToCType(type), SQL_C_CHAR);
      EXPECT_GE(dac::SQLTypeBufferSize(type, width), int64_t(widest.size() + 1));
      EXPECT_FALSE(dac::IsLongDataType(type));
    }
    // UTF-16: a character outside the basic plane takes two units; the terminator one.
    for (SQLSMALLINT type : kWideCharacterTypes) {
      SCOPED_TRACE(testing::Message() << "type " << type << " of " << width);
      EXPECT_EQ(dac::SQLTypeToCType(type), SQL_C_WCHAR);
      EXPECT_GE(dac::SQLTypeBufferSize(type, width),
                int64_t(2 * sizeof(SQLWCHAR) * width + sizeof(SQLWCHAR)));
      EXPECT_FALSE(dac::IsLongDataType(type));
    }
  }
}

TEST(ColumnBuffers, HugeColumnSizesDoNotOverflow) {
  EXPECT_EQ(dac::SQLTypeBufferSize(SQL_VARCHAR, 2147483647), 4 * 2147483647LL + 1);
  EXPECT_EQ(dac::SQLTypeBufferSize(SQL_WVARCHAR, 2147483647), 4 * 2147483647LL + 2);
  EXPECT_EQ(dac::SQLTypeBufferSize(SQL_VARCHAR, 0), 1);
}

// Intervals and ODBC 2 times arrive as plain ASCII text of the declared width.
TEST(ColumnBuffers, IntervalTextsHoldTheirWidthAndTheTerminator) {
  for (SQLSMALLINT type : IntervalTypes()) {
    SCOPED_TRACE(type);
    EXPECT_EQ(dac::SQLTypeToCType(type), SQL_C_CHAR);
    EXPECT_EQ(dac::SQLTypeToFieldType(type), ftString);
    for (SQLULEN width : kDeclaredWidths)
      EXPECT_GE(dac::SQLTypeBufferSize(type, width), int64_t(width + 1));
  }
}

TEST(ColumnBuffers, TheCTypeOfABoundColumnFitsItsBuffer) {
  for (SQLSMALLINT type : kFixedSizeTypes) {
    SCOPED_TRACE(type);
    const SQLSMALLINT cType = dac::SQLTypeToCType(type);
    ASSERT_GT(FixedCValueSize(cType), 0u) << "read as C type " << cType;
    // The declared size of a fixed-size column says nothing about its buffer.
    for (SQLULEN declared : {SQLULEN(0), SQLULEN(1), SQLULEN(38)})
      EXPECT_GE(dac::SQLTypeBufferSize(type, declared), int64_t(FixedCValueSize(cType)));
    EXPECT_FALSE(dac::IsLongDataType(type));
  }
  for (SQLSMALLINT type : kDecimalTypes) {
    SCOPED_TRACE(type);
    EXPECT_EQ(dac::SQLTypeToCType(type), SQL_C_CHAR);
    EXPECT_EQ(dac::SQLTypeToFieldType(type), ftBCD);
  }
}

TEST(ColumnBuffers, LongTypesAreTheOnesReadInPieces) {
  for (SQLSMALLINT type : EveryODBCType()) {
    SCOPED_TRACE(type);
    const SQLSMALLINT cType = dac::SQLTypeToCType(type);
    if (dac::IsLongDataType(type)) {
      EXPECT_TRUE(ReadInPieces(cType)) << "read as C type " << cType;
    } else {
      EXPECT_GT(dac::SQLTypeBufferSize(type, 10), 0) << "neither bound nor read in pieces";
    }
  }
  for (SQLSMALLINT type : kLongTypes) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(dac::IsLongDataType(type));
    EXPECT_TRUE(CreateField(dac::SQLTypeToFieldType(type), 0)->IsBlob());
  }
  // Byte columns are read in pieces too, but into fields of the byte kinds.
  for (SQLSMALLINT type : kBinaryTypes) EXPECT_TRUE(dac::IsLongDataType(type)) << type;
}

// ODBC 2's SQL_TIMESTAMP, reserved codes and driver types nobody remapped.
TEST(ColumnBuffers, TypesOutsideODBCAreNeitherBoundNorRead) {
  for (SQLSMALLINT type :
       {SQLSMALLINT(11), SQLSMALLINT(100), SQLSMALLINT(114), SQLSMALLINT(-150), SQLSMALLINT(0)}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(dac::SQLTypeBufferSize(type, 10), 0);
    EXPECT_EQ(dac::SQLTypeToCType(type), 0);
    EXPECT_EQ(dac::SQLTypeToFieldType(type), ftUnknown);
    EXPECT_FALSE(dac::IsLongDataType(type));
  }
}

// A column's value copied into a parameter keeps its field type and its layout: the field type
// binds as a SQL type that maps back to it, whose C type is the one the parameter writes.
TEST(TypeRoundTrip, EveryFieldTypeOfAColumnMapsBackToItself) {
  for (SQLSMALLINT type : EveryODBCType()) {
    const TFieldType fieldType = dac::SQLTypeToFieldType(type);
    if (fieldType == ftUnknown) continue;
    SCOPED_TRACE(testing::Message() << "type " << type << ", field type " << fieldType);
    // Read in the C type its field's values take; wide texts are read as UTF-16 and turned
    // into narrow text.
    if (dac::SQLTypeToCType(type) != SQL_C_WCHAR) {
      EXPECT_EQ(dac::SQLTypeToCType(type), dac::FieldTypeToCType(fieldType));
    }
    const SQLSMALLINT bound = dac::FieldTypeToSQLType(fieldType);
    ASSERT_NE(bound, 0);
    EXPECT_EQ(dac::SQLTypeToFieldType(bound), fieldType);
    EXPECT_EQ(dac::FieldTypeToCType(fieldType), dac::SQLTypeToCType(bound));
  }
}

// Wide and vendor types pass to their plain kind once; the plain kind stays.
TEST(TypeRoundTrip, CanonicalTypesStayCanonical) {
  for (SQLSMALLINT type : EveryODBCType()) {
    const SQLSMALLINT canonical = dac::FieldTypeToSQLType(dac::SQLTypeToFieldType(type));
    if (canonical == 0) continue;
    EXPECT_EQ(dac::FieldTypeToSQLType(dac::SQLTypeToFieldType(canonical)), canonical) << type;
  }
}

// A described type passed through a field type and back comes out in canonical form.
TEST(TypeRoundTrip, DescribedTypesBecomeCanonical) {
  struct {
    SQLSMALLINT described, canonical;
  } rows[] = {
      {SQL_NUMERIC, SQL_DECIMAL},         {SQL_FLOAT, SQL_DOUBLE},     {SQL_REAL, SQL_DOUBLE},
      {SQL_TINYINT, SQL_SMALLINT},        {SQL_WVARCHAR, SQL_VARCHAR}, {SQL_WCHAR, SQL_CHAR},
      {SQL_WLONGVARCHAR, SQL_LONGVARCHAR}};
  for (auto row : rows)
    EXPECT_EQ(dac::FieldTypeToSQLType(dac::SQLTypeToFieldType(row.described)), row.canonical)
        << row.described;
}

// Blob fields are sent at execution, in pieces; field types without a SQL type go as text and
// leave the SQL type to the writer that fills them.
TEST(TypeRoundTrip, FieldTypesBindAsTheirKind) {
  for (TFieldType fieldType : EveryFieldType()) {
    SCOPED_TRACE(fieldType);
    const SQLSMALLINT bound = dac::FieldTypeToSQLType(fieldType);
    if (bound == 0) {
      EXPECT_EQ(dac::FieldTypeToCType(fieldType), SQL_C_CHAR);
      continue;
    }
    std::unique_ptr<TField> field;
    try {
      field = CreateField(fieldType, 10);
    } catch (const EDatabaseError&) {
      continue;  // a kind the toolkit has no field for
    }
    if (field->IsBlob()) {
      EXPECT_TRUE(dac::IsLongDataType(bound));
    }
    if (dac::IsLongDataType(bound)) {
      EXPECT_TRUE(ReadInPieces(dac::FieldTypeToCType(fieldType)));
    }
  }
}

// A parameter described by the driver as the very type its writer chose keeps type and bytes.
struct WriterCase {
  const char* label;
  std::function<void(dac::TODBCParam&)> write;
};

class WrittenParamTest : public testing::TestWithParam<WriterCase> {};

TEST_P(WrittenParamTest, DescribedAsItsOwnTypeStaysAsItIs) {
  dac::TODBCParam param("P");
  GetParam().write(param);
  const SQLSMALLINT cType = param.CType(), sqlType = param.SQLType();
  const std::string bytes = valuestest::Held(param);
  param.SetDataType(dac::SQLTypeToFieldType(sqlType));
  EXPECT_EQ(param.CType(), cType);
  EXPECT_EQ(param.SQLType(), sqlType);
  EXPECT_EQ(valuestest::Held(param), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WrittenParamTest,
    testing::Values(WriterCase{"Integer",
                               [](dac::TODBCParam& p) { p.SetAsInteger(-2147483647 - 1); }},
                    WriterCase{"SmallInt", [](dac::TODBCParam& p) { p.SetAsSmallInt(-32768); }},
                    WriterCase{"LargeInt", [](dac::TODBCParam& p) { p.SetAsLargeInt(1LL << 40); }},
                    WriterCase{"Float", [](dac::TODBCParam& p) { p.SetAsFloat(12.5); }},
                    WriterCase{"DateTime", [](dac::TODBCParam& p) { p.SetAsDateTime(45356.75); }},
                    WriterCase{"Date", [](dac::TODBCParam& p) { p.SetAsDate(45356); }},
                    WriterCase{"String", [](dac::TODBCParam& p) { p.SetAsString("P\xc3\xa3o"); }},
                    WriterCase{"EmptyString", [](dac::TODBCParam& p) { p.SetAsString(""); }}),
    [](const testing::TestParamInfo<WriterCase>& info) { return info.param.label; });

// Field kinds that no column produces still reach a parameter through Assign; each reads back
// the value the field held. (The in-memory table holds no blob kinds; FieldTypesBindAsTheirKind
// covers those.)
struct FieldKindCase {
  const char* label;
  TFieldType fieldType;
  std::function<void(TField&)> set;
  std::function<void(const dac::TODBCParam&)> check;
};

class FieldKindTest : public testing::TestWithParam<FieldKindCase> {};

TEST_P(FieldKindTest, AssignedParameterReadsBackTheValue) {
  TMemTable table;
  table.AddField("F", GetParam().fieldType, 20);
  table.Open();
  table.Append();
  GetParam().set(table.FieldByName("F"));
  table.Post();
  dac::TODBCParam param("F");
  param.Assign(table.FieldByName("F"));
  EXPECT_EQ(param.IsLong(), table.FieldByName("F").IsBlob());
  GetParam().check(param);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldKindTest,
    testing::Values(
        FieldKindCase{"AutoInc", ftAutoInc, [](TField& f) { f.SetAsInteger(2147483647); },
                      [](const dac::TODBCParam& p) { EXPECT_EQ(p.AsInteger(), 2147483647); }},
        FieldKindCase{"Currency", ftCurrency, [](TField& f) { f.SetAsFloat(12.34); },
                      [](const dac::TODBCParam& p) { EXPECT_DOUBLE_EQ(p.AsFloat(), 12.34); }},
        FieldKindCase{"WideString", ftWideString, [](TField& f) { f.SetAsString("P\xc3\xa3o"); },
                      [](const dac::TODBCParam& p) { EXPECT_EQ(p.AsString(), "P\xc3\xa3o"); }}),
    [](const testing::TestParamInfo<FieldKindCase>& info) { return info.param.label; });

TEST(ParamTypeToODBCDirection, MapsEveryParamType) {
  EXPECT_EQ(dac::ParamTypeToODBCDirection(ptUnknown), 0);
  EXPECT_EQ(dac::ParamTypeToODBCDirection(ptInput), SQL_PARAM_INPUT);
  EXPECT_EQ(dac::ParamTypeToODBCDirection(ptInputOutput), SQL_PARAM_INPUT_OUTPUT);
  EXPECT_EQ(dac::ParamTypeToODBCDirection(ptOutput), SQL_PARAM_OUTPUT);
  EXPECT_EQ(dac::ParamTypeToODBCDirection(ptResult), SQL_PARAM_OUTPUT);
}

}  // namespace

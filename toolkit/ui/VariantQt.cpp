/*
 * Maps the dataset layer's variant to and from QVariant by switching on the source's type tag, and
 * derives the display text and the sort key. The two conversions are not inverses: currency and
 * dates come back as doubles.
 */
#include "toolkit/ui/VariantQt.h"

#include "toolkit/db/VariantConvert.h"

namespace ui {

QVariant ToQVariant(const db::Variant& value) {
  using db::TVarType;
  switch (value.VarType()) {
    case TVarType::Null:
    case TVarType::Empty: return QVariant();
    // The integer kinds of up to 32 bits widen to int, which holds all their ranges, Word's 65535
    // included.
    case TVarType::SmallInt: return int(value.Get<int16_t>());
    case TVarType::Integer: return int(value.Get<int32_t>());
    case TVarType::Word: return int(value.Get<uint16_t>());
    case TVarType::Byte: return int(value.Get<uint8_t>());
    case TVarType::Int64: return qlonglong(value.Get<int64_t>());
    case TVarType::Single: return double(value.Get<float>());
    case TVarType::Double: return value.Get<double>();
    case TVarType::Currency: return db::CurrToFloat(value.Get<db::TCurrency>());
    case TVarType::Date: return value.Get<db::TVarDate>().Value;
    case TVarType::Boolean: return value.Get<bool>();
    case TVarType::String:
    case TVarType::WideString:
    case TVarType::Bcd: return QString::fromStdString(db::VarToStr(value));
  }
  // Reached for a type tag that no case names.
  return QVariant();
}

db::Variant FromQVariant(const QVariant& value) {
  // Tested before the switch, so a null of any meta type gives null rather than zero or empty
  // text.
  if (!value.isValid() || value.isNull()) return db::Variant::Null();
  switch (value.metaType().id()) {
    case QMetaType::Bool: return db::Variant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return db::Variant(static_cast<int32_t>(value.toInt()));
    // UInt joins the 64-bit kinds because values above 2147483647 would not fit an int32.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return db::Variant(static_cast<int64_t>(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return db::Variant(value.toDouble());
    default: return db::Variant(value.toString().toStdString());
  }
}

QString ValueText(const db::Variant& value) { return QString::fromStdString(db::VarToStr(value)); }

QVariant SortValue(const db::Variant& value) {
  using db::TVarType;
  switch (value.VarType()) {
    case TVarType::Null:
    case TVarType::Empty: return QVariant();
    case TVarType::String:
    case TVarType::WideString: return QString::fromStdString(db::VarToStr(value));
    // Booleans order as 0.0 and 1.0, so false comes before true.
    case TVarType::Boolean: return value.Get<bool>() ? 1.0 : 0.0;
    default: return db::VarToFloat(value);
  }
}

}  // namespace ui

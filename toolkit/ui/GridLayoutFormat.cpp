/*
 * Writes a grid layout as a compact JSON object with a format marker, a version, columns, sort,
 * filters and grouping fields, and reads it back. Reading checks each member's presence, type and
 * range through helpers that throw EGridLayoutError. The state it fills is new and is returned
 * only after every check has passed.
 */
#include "toolkit/ui/GridLayoutFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "toolkit/ui/GridLayoutError.h"

namespace ui {
namespace {

constexpr const char* kFormat = "morvel.grid";
// A document is read only when its version equals this exactly.
constexpr int kVersion = 1;

[[noreturn]] void Fail(const std::string& what) {
  throw EGridLayoutError("Not a grid layout: " + what);
}

// A missing member has the Undefined type, so absence fails the same way as a wrong type.
QJsonValue Member(const QJsonObject& object, const char* name, QJsonValue::Type type) {
  const QJsonValue value = object.value(QLatin1String(name));
  if (value.type() != type) Fail(std::string("member ") + name);
  return value;
}

QString Text(const QJsonObject& object, const char* name) {
  return Member(object, name, QJsonValue::String).toString();
}

int Whole(const QJsonObject& object, const char* name, int low, int high) {
  // JSON numbers are doubles, so a fraction such as 12.5 fails, as does a value out of range such
  // as a width of -1.
  const double number = Member(object, name, QJsonValue::Double).toDouble();
  if (number != std::floor(number) || number < low || number > high)
    Fail(std::string("member ") + name);
  return static_cast<int>(number);
}

QString Field(const QJsonObject& object) {
  const QString field = Text(object, "field");
  if (field.isEmpty()) Fail("empty field name");
  return field;
}

QJsonArray Items(const QJsonObject& object, const char* name) {
  return Member(object, name, QJsonValue::Array).toArray();
}

QJsonObject Object(const QJsonValue& value) {
  if (!value.isObject()) Fail("an entry is not an object");
  return value.toObject();
}

QString String(const QJsonValue& value) {
  if (!value.isString()) Fail("an entry is not a text");
  return value.toString();
}

std::vector<TGridLayoutColumn> ReadColumns(const QJsonObject& root) {
  std::vector<TGridLayoutColumn> columns;
  for (const QJsonValue& value : Items(root, "columns")) {
    const QJsonObject column = Object(value);
    columns.push_back({Field(column), Whole(column, "width", 0, 100000),
                       Member(column, "visible", QJsonValue::Bool).toBool()});
  }
  return columns;
}

TGridSortFilterProxy::TFilters ReadFilters(const QJsonObject& root) {
  TGridSortFilterProxy::TFilters filters;
  for (const QJsonValue& value : Items(root, "filters")) {
    const QJsonObject entry = Object(value);
    TColumnFilter filter;
    filter.Text = Text(entry, "text");
    // values is optional. When it is absent, Values stays unset and every shown value passes; when
    // it is present but empty, the empty set accepts no value.
    if (entry.contains(QLatin1String("values"))) {
      QSet<QString> values;
      for (const QJsonValue& text : Items(entry, "values")) values.insert(String(text));
      filter.Values = values;
    }
    // Field names are upper-cased, matching how the proxy keys its filters; a field named twice
    // keeps its last entry.
    filters[Field(entry).toUpper()] = filter;
  }
  return filters;
}

}  // namespace

std::string WriteGridLayout(const TGridLayoutState& state) {
  QJsonObject root;
  root.insert("format", kFormat);
  root.insert("version", kVersion);
  QJsonArray columns;
  for (const TGridLayoutColumn& column : state.Columns)
    columns.append(
        QJsonObject{{"field", column.Field}, {"width", column.Width}, {"visible", column.Visible}});
  root.insert("columns", columns);
  root.insert("sortField", state.SortField);
  root.insert("sortOrder", state.SortOrder == Qt::DescendingOrder ? "desc" : "asc");
  QJsonArray filters;
  for (const auto& [field, filter] : state.Filters) {
    QJsonObject entry{{"field", field}, {"text", filter.Text}};
    if (filter.Values) {
      // A set has no fixed order, so the values are sorted to write the same bytes for the same
      // filter.
      QStringList values(filter.Values->begin(), filter.Values->end());
      values.sort();
      entry.insert("values", QJsonArray::fromStringList(values));
    }
    filters.append(entry);
  }
  root.insert("filters", filters);
  root.insert("groups", QJsonArray::fromStringList(state.GroupFields));
  return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

TGridLayoutState ReadGridLayout(const std::string& bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) Fail("not a document");
  const QJsonObject root = document.object();
  // The format text is checked first; a version in range but other than kVersion is refused, and
  // so is a fractional one.
  if (Text(root, "format") != QLatin1String(kFormat) || Whole(root, "version", 0, 1000) != kVersion)
    Fail("unknown format or version");
  TGridLayoutState state;
  state.Columns = ReadColumns(root);
  state.SortField = Text(root, "sortField");
  const QString order = Text(root, "sortOrder");
  if (order != "asc" && order != "desc") Fail("sort order");
  state.SortOrder = order == "desc" ? Qt::DescendingOrder : Qt::AscendingOrder;
  state.Filters = ReadFilters(root);
  for (const QJsonValue& value : Items(root, "groups"))
    state.GroupFields.append(String(value).toUpper());
  return state;
}

}  // namespace ui

#pragma once
// The dataset layer's dynamic value as Qt's, both ways, and the forms the grid shows and
// orders by.
#include <QString>
#include <QVariant>

#include "toolkit/db/Variant.h"

namespace ui {

// Null and empty give an invalid QVariant; integers stay integers, currency and dates become
// doubles (days since 30 December 1899), packed decimals their text, texts QString (UTF-8).
QVariant ToQVariant(const db::Variant& value);
// An invalid or null QVariant gives null; booleans, integers, doubles and texts map to the
// same kinds; anything else goes as its text.
db::Variant FromQVariant(const QVariant& value);
// The text of a value as a field shows it (the module's number and date format).
QString ValueText(const db::Variant& value);
// What orders a value: numbers, dates and booleans as doubles, texts as QString; invalid for
// null and empty.
QVariant SortValue(const db::Variant& value);

}  // namespace ui

/*
 * Keeps a statement's parameters as owned items in marker order and parses SQL texts for them.
 * Items are held by pointer, so a reference to one stays valid as others are added, until Clear.
 * Name lookups go through SameParamName and take the first matching item.
 */
#include "dac/statements/ODBCParams.h"

#include "dac/odbc/DriverKind.h"
#include "dac/statements/ODBCStmtConsts.h"
#include "dac/statements/ParamParser.h"
#include "dac/statements/SQLServerRewrite.h"

namespace dac {

TODBCParam& TODBCParams::Add(const std::string& name) {
  items_.push_back(std::make_unique<TODBCParam>(name));
  return *items_.back();
}

TParsedSQL ParseSQLText(const std::string& sql, TODBCDriverKind driverKind) {
  TParsedSQL parsed;
  parsed.DriverKind = driverKind;
  // The SQL Server rewrite runs before marker parsing, so Processed and the marker offsets refer
  // to the rewritten text.
  const std::string text = driverKind == dkMSSQLServer ? RewriteForSQLServer(sql) : sql;
  parsed.Processed = ParseParamMarkers(text, &parsed.Names, &parsed.Markers);
  return parsed;
}

std::string TODBCParams::ParseSQLFor(const std::string& sql, bool doCreate,
                                     TODBCDriverKind driverKind, std::vector<size_t>* markers) {
  TParsedSQL parsed = ParseSQLText(sql, driverKind);
  if (markers) *markers = std::move(parsed.Markers);
  // Without doCreate, the existing items are left untouched.
  if (doCreate) CreateFrom(parsed.Names);
  return std::move(parsed.Processed);
}

void TODBCParams::CreateFrom(const std::vector<std::string>& names) {
  Clear();
  for (const std::string& name : names) Add(name);
}

TODBCParam* TODBCParams::FindParam(const std::string& name) const {
  for (const auto& item : items_)
    if (SameParamName(item->Name(), name)) return item.get();
  return nullptr;
}

TODBCParam& TODBCParams::ParamByName(const std::string& name) const {
  TODBCParam* param = FindParam(name);
  if (!param) throw db::EDatabaseError(FormatRes(SParamNotFound, name.c_str()));
  return *param;
}

void TODBCParams::AssignValues(const TODBCParams& source) {
  for (const auto& item : source.items_)
    if (TODBCParam* target = FindParam(item->Name())) target->Assign(*item);
}

bool TODBCParams::IsEqual(const TODBCParams& other) const {
  if (Count() != other.Count()) return false;
  // Items are compared position by position, so the same items in another order are unequal.
  for (size_t i = 0; i < Count(); ++i)
    if (!items_[i]->IsSameAs(*other.items_[i])) return false;
  return true;
}

TODBCParam* TODBCParams::FindByData(const void* address) const {
  // An item with no buffer never matches, not even a null address.
  for (const auto& item : items_)
    if (item->Data() && item->Data() == address) return item.get();
  return nullptr;
}

}  // namespace dac

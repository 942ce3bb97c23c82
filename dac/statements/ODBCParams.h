#pragma once
// The parameters of a statement, one item per ":NAME" marker of its text, in marker order.
#include <memory>
#include <string>
#include <vector>

#include "dac/odbc/DriverKind.h"
#include "dac/values/ODBCParam.h"

namespace dac {

// A SQL text parsed for the driver: what it sends, the marker names in text order, and the
// offsets of the "?" markers in what it sends. Rewritten for SQL Server when that is the
// driver kind it was parsed for.
struct TParsedSQL {
  std::string Processed;
  std::vector<std::string> Names;
  std::vector<size_t> Markers;
  TODBCDriverKind DriverKind = dkUnknown;
};
TParsedSQL ParseSQLText(const std::string& sql, TODBCDriverKind driverKind);

class TODBCParams {
 public:
  TODBCParams() = default;
  TODBCParams(const TODBCParams&) = delete;
  TODBCParams& operator=(const TODBCParams&) = delete;

  TODBCParam& Items(size_t index) const { return *items_.at(index); }
  TODBCParam& operator[](size_t index) const { return Items(index); }
  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }

  TODBCParam& Add(const std::string& name = std::string());
  void Clear() { items_.clear(); }

  // The text as the driver of that kind gets it: rewritten for SQL Server, markers replaced
  // by "?". With doCreate the collection is emptied and gets one item per marker. markers,
  // when given, receives the offsets of the "?" markers in the returned text.
  std::string ParseSQLFor(const std::string& sql, bool doCreate, TODBCDriverKind driverKind,
                          std::vector<size_t>* markers = nullptr);
  // Empties the collection and gives it one new item per name.
  void CreateFrom(const std::vector<std::string>& names);

  // The first item of that name (case ignored), or nullptr.
  TODBCParam* FindParam(const std::string& name) const;
  // EDatabaseError "Parameter '%s' not found" when there is none.
  TODBCParam& ParamByName(const std::string& name) const;
  // Each source item hands its value and settings to the first item of its name here.
  void AssignValues(const TODBCParams& source);
  bool IsEqual(const TODBCParams& other) const;

  // For binding: the item whose buffer starts at address, or nullptr.
  TODBCParam* FindByData(const void* address) const;

 private:
  std::vector<std::unique_ptr<TODBCParam>> items_;
};

}  // namespace dac

#pragma once
// Records the name of every ODBC call the layer makes while it lives, by standing in for each
// resolved entry point and passing the call on to the driver manager.
#include <string>
#include <vector>

#include "dac/odbc/ODBCApi.h"

namespace dactest {

class TODBCCallLog {
 public:
  TODBCCallLog();
  ~TODBCCallLog();
  TODBCCallLog(const TODBCCallLog&) = delete;
  TODBCCallLog& operator=(const TODBCCallLog&) = delete;

  const std::vector<std::string>& Calls() const;
  void Clear();
  // How many calls of that name were made.
  size_t Count(const std::string& name) const;
};

}  // namespace dactest

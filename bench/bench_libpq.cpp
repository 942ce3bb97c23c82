/*
 * Reads values out of the engine's KEY=value connection lines. When native floors are compiled in,
 * it also wraps a libpq connection built from those lines, which runs any ConnSettings on connect
 * and turns unexpected result statuses into exceptions.
 */
#include "bench_libpq.h"

#include <stdexcept>

#include "toolkit/db/TextUtils.h"

namespace benchconv {

std::string ParamValue(const std::vector<std::string>& params, const std::string& key) {
  for (const std::string& line : params) {
    const size_t equals = line.find('=');
    // The value keeps everything after the first '=', so "PWD=a=b" gives "a=b"; the first matching
    // line wins.
    if (equals != std::string::npos && db::SameName(line.substr(0, equals), key))
      return line.substr(equals + 1);
  }
  return "";
}

#ifdef MORVEL_NATIVE_FLOORS

TLibpqConnection::TLibpqConnection(const std::vector<std::string>& params) {
  const std::string conninfo =
      "host=" + ParamValue(params, "Server") + " port=" + ParamValue(params, "Port") +
      " dbname=" + ParamValue(params, "Database") + " user=" + ParamValue(params, "UID") +
      " password=" + ParamValue(params, "PWD");
  connection_ = PQconnectdb(conninfo.c_str());
  // PQconnectdb hands back a connection object even when it fails, so that object is finished here
  // before raising.
  if (PQstatus(connection_) != CONNECTION_OK) {
    const std::string message = PQerrorMessage(connection_);
    PQfinish(connection_);
    throw std::runtime_error("libpq: " + message);
  }
  try {
    if (const std::string settings = ParamValue(params, "ConnSettings"); !settings.empty())
      Run(settings);
  } catch (...) {
    // A destructor does not run when its constructor throws, so the connection is finished here
    // before rethrowing.
    PQfinish(connection_);
    throw;
  }
}

TLibpqConnection::~TLibpqConnection() { PQfinish(connection_); }

PGresult* TLibpqConnection::Checked(PGresult* result, ExecStatusType wanted) const {
  if (PQresultStatus(result) != wanted) {
    const std::string message = PQerrorMessage(connection_);
    PQclear(result);
    throw std::runtime_error("libpq: " + message);
  }
  return result;
}

void TLibpqConnection::Run(const std::string& sql) const {
  PQclear(Checked(PQexec(connection_, sql.c_str()), PGRES_COMMAND_OK));
}

#endif

}  // namespace benchconv

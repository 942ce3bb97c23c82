#pragma once
// Builds a generated host database through ODBC: on an SQLite file made afresh, or on a
// server, in a schema made afresh when one is named. Everything goes in one transaction.
#include <sql.h>

#include <string>
#include <vector>

#include "tools/hostgen/HostData.h"

namespace hostgen {

struct THostTarget {
  // Connection lines (KEY=VALUE) as the layer takes them.
  std::vector<std::string> Params;
  // A file that is replaced (SQLite); empty for none. Only a host database hostgen made is
  // replaced, unless ReplaceAnyFile.
  std::string FreshFile;
  bool ReplaceAnyFile = false;
  // A schema dropped and created again, the tables made in it (PostgreSQL); empty for none.
  std::string Schema;

  static THostTarget SqliteFile(const std::string& file);
  // A connection text "KEY=VALUE;KEY=VALUE..." split into lines.
  static THostTarget Connection(const std::string& text, const std::string& schema = "");
  // The lines that reach the built tables, for the host or the engine.
  std::vector<std::string> ConnectParams() const;
};

// Creates the tables of schemaFile (demo/schema.sql) and fills them with shape's data.
void BuildHost(const THostTarget& target, const THostShape& shape, const std::string& schemaFile);

// Whether file is an SQLite database that BuildHost made (its application id says so).
bool IsBuiltHostFile(const std::string& file);

// Executes one statement on a connection; a statement that touches no row is no error.
void ExecDirect(SQLHDBC connection, const std::string& sql);

}  // namespace hostgen

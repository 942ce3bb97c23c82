#pragma once
// psqlODBC prepares on the server and sends every parameter without a type, so PostgreSQL
// types each marker from its context: "? / 100" becomes an integer division even when a
// double is bound. The statement names the bound type in its text instead, so each value
// reaches the server as what it was bound as.
#include <sql.h>

#include <string>
#include <vector>

namespace dac {

// The PostgreSQL type a marker bound with this SQL type is cast to; nullptr leaves the marker
// to the server (text, bit, binary and long values take the type their context gives them).
const char* PostgresCastType(SQLSMALLINT sqlType);

// The text with each marker whose SQL type has a cast type written as CAST(? AS type).
// markers holds the offsets of the "?" markers, one per SQL type, in text order; any other
// count leaves the text as it is.
std::string WithTypedMarkers(const std::string& text, const std::vector<size_t>& markers,
                             const std::vector<SQLSMALLINT>& sqlTypes);

}  // namespace dac

#pragma once
// The SQL texts of the conversion's database components, line by line. Kept here once:
// the engine, its tests and the benchmarks read them from here.
#include <string>
#include <vector>

namespace conversion {

using TSQLLines = std::vector<std::string>;

// Every tax with its description, for choosing and for showing tax names.
const TSQLLines& LkIvasSQL();
// Tax values per fiscal region; the old-side and the new-side lists share this text.
const TSQLLines& AuxIvasSQL();
// A product's three tax codes; a new code of 0 or empty keeps the current one. Only while the
// product still has the codes it was loaded with (null ones included): otherwise another user
// changed it and nothing is written.
const TSQLLines& UpdateProdsSQL();
// A product's price without tax in one fiscal region, from the old to the new percentage.
const TSQLLines& UpdatePricesSQL();
// A family's price without tax in one fiscal region, likewise.
const TSQLLines& UpdateFamPricesSQL();

}  // namespace conversion

// hostgen: builds a host database for the VAT conversion of any size, for benchmarks and for
// trying the window on a long product list. The tables are those of demo/schema.sql; the data
// is a shop's (Portuguese names, several taxes with a rate per fiscal region, families with
// sub-families, product and family prices), the same on every run for the same shape.
//
//   hostgen [SHAPE] --sqlite FILE
//       a new SQLite file (an existing FILE is replaced), through the SQLite3 ODBC driver
//   hostgen [SHAPE] --odbc 'Driver={PostgreSQL Unicode};Server=H;Port=P;Database=D;UID=U;PWD=W'
//           [--pg-schema NAME]
//       any ODBC connection text; with --pg-schema the schema NAME is dropped, created again
//       and holds the tables (connect with ConnSettings=SET search_path TO NAME)
//   hostgen [SHAPE] --sql
//       writes the script (the tables, then the data in one transaction) to standard output
//       instead, for sqlite3 FILE or psql
//
// SHAPE:
//   --products N      products, codes 1 to N (default 1000); one in 50 is deleted, one in
//                     37 has an empty deleted flag, one in 40 has no prices
//   --families F      families, codes 10, 20, ... (default 12)
//   --subfamilies S   sub-families of each family, sub-codes 1 to S (default 4)
//   --regions R       fiscal regions 1 to R (default 3: Continente, Madeira, Açores)
//   --schema-file P   the table script (default: demo/schema.sql of the source tree)
//
// On success it prints what it built and the connection lines for the host program.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/hostgen/HostBuilder.h"
#include "tools/hostgen/HostNames.h"

namespace {

struct TOptions {
  hostgen::THostShape Shape;
  std::string SchemaFile = MORVEL_SOURCE_DIR "/demo/schema.sql";
  std::string SqliteFile, Connection, PgSchema;
  bool Sql = false;
};

int Number(const std::string& option, const std::string& text) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size())
    throw std::invalid_argument(option + " needs a whole number, not '" + text + "'");
  return value;
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  const std::map<std::string, int*> numbers = {{"--products", &options.Shape.Products},
                                               {"--families", &options.Shape.Families},
                                               {"--subfamilies", &options.Shape.SubFamilies},
                                               {"--regions", &options.Shape.Regions}};
  const std::map<std::string, std::string*> texts = {{"--sqlite", &options.SqliteFile},
                                                     {"--odbc", &options.Connection},
                                                     {"--pg-schema", &options.PgSchema},
                                                     {"--schema-file", &options.SchemaFile}};
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--sql") {
      options.Sql = true;
      continue;
    }
    if (i + 1 >= argc) throw std::invalid_argument("unknown option or missing value: " + option);
    const std::string value = argv[++i];
    if (auto number = numbers.find(option); number != numbers.end())
      *number->second = Number(option, value);
    else if (auto text = texts.find(option); text != texts.end())
      *text->second = value;
    else
      throw std::invalid_argument("unknown option: " + option);
  }
  const int targets = int(!options.SqliteFile.empty()) + int(!options.Connection.empty()) +
                      int(options.Sql);
  if (targets != 1) throw std::invalid_argument("give one of --sqlite, --odbc or --sql");
  if (!options.PgSchema.empty() && options.Connection.empty())
    throw std::invalid_argument("--pg-schema goes with --odbc");
  const std::string problem = options.Shape.Problem();
  if (!problem.empty()) throw std::invalid_argument(problem);
  return options;
}

void WriteScript(const TOptions& options) {
  for (const std::string& statement : hostgen::ScriptFileStatements(options.SchemaFile))
    std::cout << statement << ";\n";
  std::cout << "BEGIN;\n";
  hostgen::GenerateHostData(options.Shape,
                            [](const std::string& statement) { std::cout << statement << ";\n"; });
  std::cout << "COMMIT;\n";
}

void Report(const TOptions& options, const hostgen::THostTarget& target) {
  const hostgen::THostCounts counts = hostgen::CountsOf(options.Shape);
  std::printf("%d products (%d deleted, %d without prices), %d families with %d sub-families "
              "each, %d fiscal regions (",
              counts.Products, counts.Deleted, counts.WithoutPrices, options.Shape.Families,
              options.Shape.SubFamilies, options.Shape.Regions);
  for (int region = 1; region <= options.Shape.Regions && region <= 4; ++region)
    std::printf("%s%s", region > 1 ? ", " : "", hostgen::RegionName(region).c_str());
  std::printf("%s), %zu taxes with %d rates\nconnection lines:\n",
              options.Shape.Regions > 4 ? ", ..." : "", hostgen::TaxThemes().size(),
              counts.TaxValues);
  for (const std::string& line : target.ConnectParams()) std::printf("  %s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const TOptions options = ParseOptions(argc, argv);
    if (options.Sql) {
      WriteScript(options);
      return 0;
    }
    const hostgen::THostTarget target =
        options.SqliteFile.empty()
            ? hostgen::THostTarget::Connection(options.Connection, options.PgSchema)
            : hostgen::THostTarget::SqliteFile(options.SqliteFile);
    hostgen::BuildHost(target, options.Shape, options.SchemaFile);
    Report(options, target);
    return 0;
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "hostgen: %s\n(see the comment at the top of tools/hostgen/hostgen.cpp)\n",
                 error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "hostgen: %s\n", error.what());
    return 1;
  }
}

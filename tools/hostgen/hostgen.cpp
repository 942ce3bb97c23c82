// hostgen: builds a host database for the VAT conversion of any size, for benchmarks and for
// trying the window on a long product list. The tables are those of demo/schema.sql; the data
// is a shop's (Portuguese names, several taxes with a rate per fiscal region, families with
// sub-families, product and family prices), the same on every run for the same shape.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

#include "toolkit/db/NumberText.h"
#include "tools/hostgen/HostBuilder.h"
#include "tools/hostgen/HostNames.h"

namespace {

// Printed alone for --help, and after the message when an option error occurs.
const char* const kUsage =
    "usage: hostgen [SHAPE] --sqlite FILE [--replace]\n"
    "           a new SQLite file, through the SQLite3 ODBC driver; an existing FILE is\n"
    "           replaced only when hostgen made it, or with --replace\n"
    "       hostgen [SHAPE] --odbc 'Driver={PostgreSQL "
    "Unicode};Server=H;Port=P;Database=D;UID=U;PWD=W'\n"
    "               [--pg-schema NAME]\n"
    "           any ODBC connection text; with --pg-schema the schema NAME is dropped, created\n"
    "           again and holds the tables (connect with ConnSettings=SET search_path TO NAME)\n"
    "       hostgen [SHAPE] --sql\n"
    "           writes the script (the tables, then the data in one transaction) to standard\n"
    "           output instead, for sqlite3 FILE or psql\n"
    "SHAPE:\n"
    "  --products N      products, codes 1 to N (default 1000); one in 50 is deleted, one in\n"
    "                    37 has an empty deleted flag, one in 40 has no prices\n"
    "  --families F      families, codes 10, 20, ... (default 12)\n"
    "  --subfamilies S   sub-families of each family, sub-codes 1 to S (default 4)\n"
    "  --regions R       fiscal regions 1 to R (default 3: Continente, Madeira, Açores)\n"
    "  --schema-file P   the table script (default: demo/schema.sql of the source tree)\n"
    "On success it prints what it built and the connection lines for the host program.\n";

struct TOptions {
  hostgen::THostShape Shape;
  // The default is a path joined at compile time from a macro given by the build and the relative
  // script path.
  std::string SchemaFile = MORVEL_SOURCE_DIR "/demo/schema.sql";
  std::string SqliteFile, Connection, PgSchema;
  bool Sql = false;
  bool Replace = false;
};

// Only the text form is checked here; whether the number makes sense for a shape is left to
// THostShape::Problem.
int Number(const std::string& option, const std::string& text) {
  int32_t value = 0;
  if (!db::TryStrToInt(text, value))
    throw std::invalid_argument(option + " needs a whole number, not '" + text + "'");
  return value;
}

// Every option except --sql and --replace takes the next argument as its value. The two maps bind
// option names to fields, so one lookup handles all of them. A repeated option overwrites its
// earlier value.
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
    if (option == "--sql" || option == "--replace") {
      (option == "--sql" ? options.Sql : options.Replace) = true;
      continue;
    }
    // An unknown flag at the end of the line has no value to consume, so it lands here too, which
    // is why the message covers both cases.
    if (i + 1 >= argc) throw std::invalid_argument("unknown option or missing value: " + option);
    const std::string value = argv[++i];
    if (auto number = numbers.find(option); number != numbers.end())
      *number->second = Number(option, value);
    else if (auto text = texts.find(option); text != texts.end())
      *text->second = value;
    else
      throw std::invalid_argument("unknown option: " + option);
  }
  // Exactly one output is allowed. For example, --sqlite together with --sql counts 2 and fails.
  const int targets =
      int(!options.SqliteFile.empty()) + int(!options.Connection.empty()) + int(options.Sql);
  if (targets != 1) throw std::invalid_argument("give one of --sqlite, --odbc or --sql");
  if (!options.PgSchema.empty() && options.Connection.empty())
    throw std::invalid_argument("--pg-schema goes with --odbc");
  if (options.Replace && options.SqliteFile.empty())
    throw std::invalid_argument("--replace goes with --sqlite");
  // The shape is checked only after the option rules, so option mistakes are reported first.
  const std::string problem = options.Shape.Problem();
  if (!problem.empty()) throw std::invalid_argument(problem);
  return options;
}

// The table statements run outside the transaction and all data inside one BEGIN/COMMIT.
// Semicolons are written back because ScriptFileStatements split the script at them.
void WriteScript(const TOptions& options) {
  for (const std::string& statement : hostgen::ScriptFileStatements(options.SchemaFile))
    std::cout << statement << ";\n";
  std::cout << "BEGIN;\n";
  hostgen::GenerateHostData(options.Shape,
                            [](const std::string& statement) { std::cout << statement << ";\n"; });
  std::cout << "COMMIT;\n";
}

// Never printed: a password line of the connection text.
bool IsPasswordLine(const std::string& line) {
  // The key is the text before the first '='; with no '=', find returns npos and the whole line is
  // taken. Only spaces are trimmed, and case is ignored, so " pwd =x" yields "PWD".
  std::string key = line.substr(0, line.find('='));
  key.erase(0, key.find_first_not_of(' '));
  key.erase(key.find_last_not_of(' ') + 1);
  for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
  return key == "PWD" || key == "PASSWORD";
}

// The counts are recomputed from the shape with CountsOf, not read back from the database.
void Report(const TOptions& options, const hostgen::THostTarget& target) {
  const hostgen::THostCounts counts = hostgen::CountsOf(options.Shape);
  std::printf(
      "%d products (%d deleted, %d without prices), %d families with %d sub-families "
      "each, %d fiscal regions (",
      counts.Products, counts.Deleted, counts.WithoutPrices, options.Shape.Families,
      options.Shape.SubFamilies, options.Shape.Regions);
  // At most four region names are printed; with more regions, ", ..." follows them.
  for (int region = 1; region <= options.Shape.Regions && region <= 4; ++region)
    std::printf("%s%s", region > 1 ? ", " : "", hostgen::RegionName(region).c_str());
  std::printf("%s), %zu taxes with %d rates\nconnection lines:\n",
              options.Shape.Regions > 4 ? ", ..." : "", hostgen::TaxThemes().size(),
              counts.TaxValues);
  // A password line is replaced by a placeholder so the secret never reaches the output.
  for (const std::string& line : target.ConnectParams())
    std::printf("  %s\n", IsPasswordLine(line) ? "PWD=(the password given)" : line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // --help is looked for before parsing, so it prints usage even among bad options, and even when
  // it appears as another option's value.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  try {
    const TOptions options = ParseOptions(argc, argv);
    // --sql only writes the script; no connection or file is opened.
    if (options.Sql) {
      WriteScript(options);
      return 0;
    }
    hostgen::THostTarget target =
        options.SqliteFile.empty()
            ? hostgen::THostTarget::Connection(options.Connection, options.PgSchema)
            : hostgen::THostTarget::SqliteFile(options.SqliteFile);
    target.ReplaceAnyFile = options.Replace;
    hostgen::BuildHost(target, options.Shape, options.SchemaFile);
    Report(options, target);
    return 0;
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "hostgen: %s\n%s", error.what(), kUsage);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "hostgen: %s\n", error.what());
    return 1;
  }
}

/*
 * Parses the converter's command line into TOptions and builds the connection text from it.
 * ParseOptions walks argv from index 1, letting ParseOne consume a flag and, for the options that
 * take one, the next argument as its value; it then requires exactly one of --plan and --revert
 * and some connection source, unless help was asked. ConnectionText reads the params file whole,
 * when one is given, and appends each --param line after it.
 */
#include "convert/ConvertOptions.h"

#include <fstream>
#include <sstream>

namespace convert {

const char* const kUsage =
    "usage: morvel-convert (--params-file FILE | --param KEY=VALUE ...) --plan PLAN.csv\n"
    "                      [--dry-run] [--keep gross|net] [--record-dir DIR]\n"
    "       morvel-convert (--params-file FILE | --param KEY=VALUE ...) --revert RECORD\n"
    "                      [--dry-run] [--keep gross|net] [--record-dir DIR]\n"
    "       morvel-convert --help\n"
    "\n"
    "  --params-file FILE  the host's connection lines (Driver or DSN and the rest)\n"
    "  --param KEY=VALUE   a connection line, after the file's\n"
    "  --plan PLAN.csv     gives each product of the plan its new tax codes and applies them\n"
    "                      all in one transaction, committed only when every one applied\n"
    "  --revert RECORD     gives every product of a conversion's record its codes before;\n"
    "                      prices still as recorded get their old value back exactly\n"
    "  --dry-run           prints what would be done and writes nothing at all\n"
    "  --keep gross|net    which price stays: with tax (gross, the default; prices without\n"
    "                      tax are converted) or without tax (net: only the codes change);\n"
    "                      a revert keeps what its record kept unless told\n"
    "  --record-dir DIR    where the record of the commit goes (default:\n"
    "                      $XDG_DATA_HOME/morvel/conversions)\n"
    "\n"
    "Exit status: 0 committed (or dry run done); 1 refused or failed, nothing written;\n"
    "2 usage errors.\n";

namespace {

bool Value(int argc, char** argv, int& i, std::string& value) {
  // False when the flag is the last argument; i is then left unchanged.
  if (i + 1 >= argc) return false;
  // Advancing i here makes the caller's loop skip the value.
  value = argv[++i];
  return true;
}

bool ParseOne(int argc, char** argv, int& i, TOptions& options, std::string& error) {
  const std::string arg = argv[i];
  std::string value;
  // Returns the assigned true: the two bare flags never take a value.
  if (arg == "--help" || arg == "-h") return options.Help = true;
  if (arg == "--dry-run") return options.DryRun = true;
  // Every other argument takes the next one as its value before its name is checked, so "--verbose
  // yes" is reported as "unknown argument: --verbose yes", while a trailing "--verbose" gets the
  // missing-value message.
  if (!Value(argc, argv, i, value)) {
    error = "unknown argument or missing value: " + arg;
    return false;
  }
  if (arg == "--params-file") {
    options.ParamsFile = value;
  } else if (arg == "--param") {
    // Each --param is kept in order; the other options keep only their last value.
    options.Params.push_back(value);
  } else if (arg == "--plan") {
    options.Plan = value;
  } else if (arg == "--revert") {
    options.Revert = value;
  } else if (arg == "--record-dir") {
    options.RecordDir = value;
  } else if (arg == "--keep" && (value == "gross" || value == "net")) {
    options.Keep = value == "net" ? conversion::TConversion::TKeepPrices::Net
                                  : conversion::TConversion::TKeepPrices::Gross;
  } else {
    error = "unknown argument: " + arg + " " + value;
    return false;
  }
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, TOptions& options, std::string& error) {
  // Parsing stops at the first bad argument, leaving its message in error.
  for (int i = 1; i < argc; ++i)
    if (!ParseOne(argc, argv, i, options, error)) return false;
  // Help returns before the other checks, so "--help" alone is valid.
  if (options.Help) return true;
  // Equal emptiness means both were given or neither was.
  if (options.Plan.empty() == options.Revert.empty()) {
    error = "give either --plan or --revert";
    return false;
  }
  if (options.ParamsFile.empty() && options.Params.empty()) {
    error = "give the connection with --params-file or --param";
    return false;
  }
  return true;
}

bool ConnectionText(const TOptions& options, std::string& text, std::string& error) {
  if (!options.ParamsFile.empty()) {
    std::ifstream file(options.ParamsFile);
    // A missing or unreadable file fails before any --param is added.
    if (!file) {
      error = "cannot read " + options.ParamsFile;
      return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    text = content.str();
  }
  for (const std::string& line : options.Params) {
    // A newline is added only between pieces: a file ending "DSN=x" without a newline plus
    // "--param UID=y" gives "DSN=x\nUID=y", and with no file the first param starts the text.
    if (!text.empty() && text.back() != '\n') text += "\n";
    text += line;
  }
  return true;
}

}  // namespace convert

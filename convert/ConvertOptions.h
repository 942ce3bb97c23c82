#pragma once
// The command line of morvel-convert.
#include <optional>
#include <string>
#include <vector>

#include "conversion/Conversion.h"

namespace convert {

struct TOptions {
  std::string ParamsFile;
  std::vector<std::string> Params;  // KEY=VALUE lines after the file's
  std::string Plan, Revert;         // exactly one of them
  bool DryRun = false;
  std::optional<std::string> RecordDir;
  std::optional<conversion::TConversion::TKeepPrices> Keep;
  bool Help = false;
};

extern const char* const kUsage;

// Answers false, with the reason in error, for a command line that is not one of the usages.
bool ParseOptions(int argc, char** argv, TOptions& options, std::string& error);
// The host's connection text: the file's lines, then the --param lines.
bool ConnectionText(const TOptions& options, std::string& text, std::string& error);

}  // namespace convert

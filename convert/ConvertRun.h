#pragma once
// One run of morvel-convert: connects to the host's database with the conversion engine, gives
// the loaded products a plan's choices or a record's codes before, and either prints what the
// apply would do (dry run) or applies everything in one transaction, commits and writes the
// record. Nothing is written unless every product applied.
#include <cstdio>

#include "convert/ConvertOptions.h"

namespace convert {

// Answers the exit status: 0 committed or dry run done, 1 refused or failed.
int RunConversion(const TOptions& options, const std::string& connectionText, std::FILE* out,
                  std::FILE* err);

}  // namespace convert

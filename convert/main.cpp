// morvel-convert: the conversion without its window, for a plan prepared beforehand (run at
// the hour the rate changes, from cron or a timer) or to revert a recorded conversion.
#include <cstdio>
#include <string>

#include "convert/ConvertOptions.h"
#include "convert/ConvertRun.h"

int main(int argc, char** argv) {
  convert::TOptions options;
  std::string error, connection;
  if (!convert::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "morvel-convert: %s\n%s", error.c_str(), convert::kUsage);
    return 2;
  }
  if (options.Help) {
    std::fputs(convert::kUsage, stdout);
    return 0;
  }
  if (!convert::ConnectionText(options, connection, error)) {
    std::fprintf(stderr, "morvel-convert: %s\n", error.c_str());
    return 2;
  }
  return convert::RunConversion(options, connection, stdout, stderr);
}

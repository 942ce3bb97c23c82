/*
 * Checks benchmark command-line values and runs a benchmark's body, turning its errors into exit
 * codes. The argument helpers report bad input by throwing TUsageError. RunBenchmark catches it,
 * printing the problem with the usage text and returning 2; it returns 1 for any other exception.
 */
#include "bench/bench_args.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "toolkit/db/NumberText.h"

void RefuseArgument(const std::string& argument) {
  throw TUsageError("unknown or incomplete argument: " + argument);
}

int WholeNumberArgument(const std::string& option, const std::string& text) {
  int32_t value = 0;
  // A failed parse and anything below 1 are both refused, so "0" and "-3" raise a usage error.
  if (!db::TryStrToInt(text, value) || value < 1)
    throw TUsageError(option + " needs a positive whole number, not '" + text + "'");
  return value;
}

double MillisecondsArgument(const std::string& option, const std::string& text) {
  size_t used = 0;
  double value = -1;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // used != size refuses trailing text: for "5ms", stod reads 1 of 3 characters. The form !(value
  // >= 0) also refuses NaN.
  if (used == 0 || used != text.size() || !(value >= 0))
    throw TUsageError(option + " needs a number of milliseconds, not '" + text + "'");
  return value;
}

void RequireFolder(const std::string& folder) {
  std::error_code error;
  // With the error_code overload, a folder that cannot be inspected counts as missing instead of
  // throwing.
  if (!std::filesystem::is_directory(folder, error))
    throw std::runtime_error("the folder " + folder +
                             " does not exist; give an existing folder for the test databases");
}

int RunBenchmark(const char* name, const char* usage, int argc, char** argv,
                 const std::function<void()>& body) {
  // Help is looked for anywhere on the line before the body runs, so no other argument is checked.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("%s", usage);
      return 0;
    }
  }
  try {
    body();
    return 0;
  } catch (const TUsageError& error) {
    std::fprintf(stderr, "%s: %s\n%s", name, error.what(), usage);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", name, error.what());
    return 1;
  }
}

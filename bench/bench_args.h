#pragma once
// The benchmark programs' command lines: --help, refused arguments, folders that must exist.
#include <functional>
#include <stdexcept>
#include <string>

// A command line the program cannot run: usage on stderr, exit 2.
struct TUsageError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

[[noreturn]] void RefuseArgument(const std::string& argument);
// A positive whole number given after option.
int WholeNumberArgument(const std::string& option, const std::string& text);
// A number of milliseconds, zero or more, fractions allowed.
double MillisecondsArgument(const std::string& option, const std::string& text);
// The folder the benchmark writes its databases into; a missing one is said in words.
void RequireFolder(const std::string& folder);

// Runs a benchmark's main: "--help" prints usage to stdout (exit 0); a TUsageError prints the
// problem and usage to stderr (exit 2); any other error prints its text (exit 1).
int RunBenchmark(const char* name, const char* usage, int argc, char** argv,
                 const std::function<void()>& body);

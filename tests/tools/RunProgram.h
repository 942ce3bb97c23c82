#pragma once
// Runs one of the project's programs as a user would, with its output and exit status kept.
#include <map>
#include <string>
#include <vector>

namespace toolstest {

struct TProgramRun {
  int Status = -1;  // the exit status; -1 when the program did not exit normally
  std::string Out, Err;
};

// environment: variables set for the program; removed: variables it does not see.
TProgramRun RunProgram(const std::vector<std::string>& command,
                       const std::map<std::string, std::string>& environment = {},
                       const std::vector<std::string>& removed = {});

std::string ReadWholeFile(const std::string& file);

}  // namespace toolstest

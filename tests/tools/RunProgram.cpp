/*
 * Runs a program in a forked child, with stdout and stderr sent to temporary files and stdin read
 * from /dev/null. It waits for the child, returns its exit status and both outputs, and removes
 * the files.
 */
#include "tests/tools/RunProgram.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/TestDatabases.h"

namespace toolstest {

// Binary mode keeps the bytes as written, and a file that cannot be opened gives an empty string.
std::string ReadWholeFile(const std::string& file) {
  std::ifstream stream(file, std::ios::binary);
  std::stringstream content;
  content << stream.rdbuf();
  return content.str();
}

TProgramRun RunProgram(const std::vector<std::string>& command,
                       const std::map<std::string, std::string>& environment,
                       const std::vector<std::string>& removed) {
  const std::string base = testdb::TempDir() + "/" + testdb::UniqueName("run");
  const std::string outFile = base + ".out", errFile = base + ".err";
  // The child sets and removes the environment variables, redirects its streams, then execs. Exit
  // status 127 marks a failed redirect or exec.
  const pid_t child = fork();
  if (child == 0) {
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : removed) unsetenv(name.c_str());
    if (!freopen(outFile.c_str(), "w", stdout) || !freopen(errFile.c_str(), "w", stderr) ||
        !freopen("/dev/null", "r", stdin))
      _exit(127);
    alarm(600);  // only a hang ends here; the alarm outlives exec
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  TProgramRun run;
  int status = 0;
  // Status stays -1 when fork or waitpid fails or the child is ended by a signal, such as the
  // alarm.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.Status = WEXITSTATUS(status);
  run.Out = ReadWholeFile(outFile);
  run.Err = ReadWholeFile(errFile);
  unlink(outFile.c_str());
  unlink(errFile.c_str());
  return run;
}

}  // namespace toolstest

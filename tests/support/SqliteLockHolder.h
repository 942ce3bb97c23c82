#pragma once
// Another program holding an SQLite database file: the sqlite3 command-line shell, run as a
// child process, that has run the given statements (a transaction it leaves open) and keeps
// what they locked until it is destroyed or, so that nothing can hang the suite, for at most
// a minute.
#include <sys/types.h>

#include <string>

namespace testdb {

class TSqliteLockHolder {
 public:
  // Returns once the statements ran; throws when the shell cannot start or they fail.
  TSqliteLockHolder(const std::string& file, const std::string& statements);
  // Ends the shell, which rolls its transaction back.
  ~TSqliteLockHolder();
  TSqliteLockHolder(const TSqliteLockHolder&) = delete;
  TSqliteLockHolder& operator=(const TSqliteLockHolder&) = delete;

  void Release();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

}  // namespace testdb

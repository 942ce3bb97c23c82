/*
 * Runs work on a worker thread while the caller waits on a condition variable for up to limit. On
 * timeout it calls rescue and then joins regardless, so it returns only once work has ended. A
 * caught exception is stored and thrown again after the join.
 */
#include "tests/faults/TimedRun.h"

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace faults {

std::chrono::milliseconds TimedRun(const std::function<void()>& work,
                                   std::chrono::milliseconds limit,
                                   const std::function<void()>& rescue) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr error;
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    // done is set under the mutex after error is stored, so the waiting predicate cannot miss it.
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    finished.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished.wait_for(lock, limit, [&] { return done; })) {
      // rescue runs without the mutex, so the worker can still take the mutex and finish.
      lock.unlock();
      rescue();
    }
  }
  worker.join();
  // The time includes any time spent in rescue.
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  if (error) std::rethrow_exception(error);
  return took;
}

std::function<void()> EndProcess(const std::string& what) {
  return [what] {
    std::cerr << "HANG: " << what << std::endl;
    // _Exit skips destructors and atexit handlers, so a hung worker cannot hold the process open.
    std::_Exit(1);
  };
}

}  // namespace faults

#pragma once
// Work that must end within a time bound, run on a thread of its own so that the test can
// step in when it does not.
#include <chrono>
#include <functional>
#include <string>

namespace faults {

// Runs work; when it has not returned within limit, calls rescue (which should make it
// return: release what it waits for, or end the process with a message) and waits on.
// Answers how long work ran; an exception from work is thrown again here.
std::chrono::milliseconds TimedRun(const std::function<void()>& work,
                                   std::chrono::milliseconds limit,
                                   const std::function<void()>& rescue);

// A rescue for work that nothing can release: says what hung and ends the test process.
std::function<void()> EndProcess(const std::string& what);

}  // namespace faults

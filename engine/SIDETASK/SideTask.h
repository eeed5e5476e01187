// A second thread for one run: it runs one task at a time beside the thread
// that started it, which waits for the task's end before it goes on with the
// state the task used. The thread is started by the first task and ends
// with the object, so a run of many sections starts it once.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace kvex {

class SideTask {
 public:
  SideTask() = default;
  SideTask(const SideTask&) = delete;
  SideTask& operator=(const SideTask&) = delete;
  // Waits for a task still running, then ends and joins the thread.
  ~SideTask();

  // Starts task on the side thread (the thread itself when it has none yet)
  // and returns true; false, the task not run, when no thread can be had or
  // the machine has a single processor, where a second thread gains nothing.
  // The caller calls Wait before it starts another task.
  bool Start(std::function<void()> task);
  // Waits until the task started last has finished; rethrows what it threw.
  void Wait();
  // The lock of what a task and its starter both use while the task runs.
  std::mutex& SharedLock() { return shared_; }

 private:
  void Loop();

  std::mutex mu_;
  std::condition_variable cv_;
  std::function<void()> task_;  // the task to run; empty when none is waiting
  bool busy_ = false;           // a task was started and has not finished
  bool quit_ = false;           // the thread is to end
  std::exception_ptr error_;    // what the last task threw
  std::mutex shared_;            // see SharedLock
  std::thread thread_;
};

}  // namespace kvex

/*
 * Hands tasks to one thread through task_, with mu_ guarding the handover and cv_ signalling both
 * ways. Start sets busy_, Loop clears it once the task has ended, and Wait blocks on that before
 * it takes the error.
 */
#include "SideTask.h"

#include <system_error>
#include <utility>

namespace kvex {

SideTask::~SideTask() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lk(mu_);
    // An error that no Wait collected is dropped here.
    cv_.wait(lk, [this] { return !busy_; });
    quit_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

bool SideTask::Start(std::function<void()> task) {
  if (!thread_.joinable()) {
    if (std::thread::hardware_concurrency() == 1) return false;
    try {
      thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
      return false;  // no thread to be had: the caller does the work itself
    }
  }
  {
    std::lock_guard<std::mutex> lk(mu_);
    task_ = std::move(task);
    busy_ = true;
    error_ = nullptr;
  }
  cv_.notify_all();
  return true;
}

void SideTask::Wait() {
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait(lk, [this] { return !busy_; });
    // Taking the error out keeps a second Wait from throwing it again.
    error = std::exchange(error_, nullptr);
  }
  if (error) std::rethrow_exception(error);
}

void SideTask::Loop() {
  std::unique_lock<std::mutex> lk(mu_);
  for (;;) {
    cv_.wait(lk, [this] { return quit_ || task_; });
    if (!task_) return;  // quit_ with no task waiting
    // Emptying task_ keeps the next pass from running the same task twice.
    std::function<void()> task = std::exchange(task_, nullptr);
    lk.unlock();
    std::exception_ptr error;
    try {
      task();
    } catch (...) {
      error = std::current_exception();
    }
    lk.lock();
    error_ = error;
    busy_ = false;
    cv_.notify_all();
  }
}

}  // namespace kvex

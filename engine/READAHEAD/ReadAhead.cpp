#include "ReadAhead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace kvex {

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

long ReadAhead::Direct(long long at, void* buf, std::size_t n) {
  for (;;) {
    const ssize_t got = ::pread(fd_, buf, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

void ReadAhead::RestartAt(long long at, std::unique_lock<std::mutex>& lock) {
  for (Stretch& s : held_) spare_.push_back(std::move(s.Bytes));
  held_.clear();
  next_ = at;
  readerAt_ = at;
  ended_ = false;
  ++generation_;
  if (!started_) {
    started_ = true;
    try {
      thread_ = std::thread([this] { Produce(); });
    } catch (const std::system_error&) {
      // No thread to be had: every read goes straight to the file.
      ended_ = true;
      noThread_ = true;
    }
  }
  lock.unlock();
  changed_.notify_all();
  lock.lock();
}

long ReadAhead::ReadAt(long long at, void* buf, std::size_t n) {
  std::unique_lock<std::mutex> lock(mu_);
  if (!started_) RestartAt(at, lock);
  for (;;) {
    if (noThread_) break;
    const long long front = held_.empty() ? next_ : held_.front().Ofs;
    if (at >= front && at < next_) {
      const Stretch* s = nullptr;
      for (const Stretch& h : held_)
        if (at < h.Ofs + h.Len) {
          s = &h;
          break;
        }
      // The thread drops only stretches that end a whole stretch before
      // readerAt_, so s stays while it is copied without the lock.
      readerAt_ = at;
      const std::size_t from = static_cast<std::size_t>(at - s->Ofs);
      const std::size_t k = std::min(n, static_cast<std::size_t>(s->Len) - from);
      const unsigned char* src = s->Bytes.data() + from;
      // The thread is woken only when it waits for room that this read made.
      const bool wake = producerWaits_ && CanDrop();
      lock.unlock();
      if (wake) changed_.notify_all();
      std::memcpy(buf, src, k);
      return static_cast<long>(k);
    }
    if (at == next_ && ended_) break;  // the end or an error: the file answers itself
    if (at == next_) {
      // The stretch is being read, or waits for room that this read makes.
      readerAt_ = at;
      readerWaits_ = true;
      if (producerWaits_) changed_.notify_all();
      changed_.wait(lock);
      readerWaits_ = false;
      continue;
    }
    RestartAt(at, lock);
  }
  readerAt_ = at;
  lock.unlock();
  return Direct(at, buf, n);
}

bool ReadAhead::CanDrop() const {
  return held_.size() >= STRETCHES &&
         held_.front().Ofs + held_.front().Len + static_cast<long long>(STRETCH) <= readerAt_;
}

void ReadAhead::Produce() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    producerWaits_ = true;
    changed_.wait(lock, [&] { return stop_ || (!ended_ && (held_.size() < STRETCHES || CanDrop())); });
    producerWaits_ = false;
    if (stop_) return;
    if (held_.size() >= STRETCHES) {
      spare_.push_back(std::move(held_.front().Bytes));
      held_.pop_front();
    }
    std::vector<unsigned char> bytes;
    if (!spare_.empty()) {
      bytes = std::move(spare_.back());
      spare_.pop_back();
    }
    bytes.resize(STRETCH);
    const long long ofs = next_;
    const unsigned generation = generation_;
    lock.unlock();
    const long got = Direct(ofs, bytes.data(), STRETCH);
    lock.lock();
    if (generation != generation_) {
      spare_.push_back(std::move(bytes));  // read for a position given up since
      continue;
    }
    if (got <= 0) {
      ended_ = true;
      spare_.push_back(std::move(bytes));
    } else {
      held_.push_back(Stretch{ofs, got, std::move(bytes)});
      next_ += got;
    }
    if (readerWaits_) {
      lock.unlock();
      changed_.notify_all();
      lock.lock();
    }
  }
}

}  // namespace kvex

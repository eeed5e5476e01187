// Reading a large input file ahead of its reader, in a thread of its own.
//
// The copy of a file's bytes from the page cache costs about as much as the
// whole comparison of two identical files. A thread per file reads the next
// stretches while the run works on the bytes it has, so the two copies run
// beside the comparison instead of before it. The reader sees exactly what
// reads at its offsets would give: bytes from the stretches read ahead,
// and a direct read wherever the thread met the end of the file or a read
// error, so a file that grows or fails is read as it is now.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kvex {

class ReadAhead {
 public:
  // Bytes of one stretch read ahead, and the stretches held at most: 512 KiB
  // a file, few hand-overs between the threads for a file of any size.
  static constexpr std::size_t STRETCH = 64 * 1024;
  static constexpr std::size_t STRETCHES = 8;

  // Reads the open regular file fd (owned by the caller, open for the
  // object's life); no thread runs before the first ReadAt.
  explicit ReadAhead(int fd) : fd_(fd) {}
  // Stops the thread and waits for it.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Copies up to n bytes from file offset at into buf as one read at that
  // offset would: returns the count, 0 at the end of the file, -1 on a read
  // error (errno set). Reads that go forward, or back by less than a
  // stretch, are served from what was read ahead; any other offset starts
  // the reading ahead again from there.
  long ReadAt(long long at, void* buf, std::size_t n);

 private:
  struct Stretch {
    long long Ofs = 0;                 // file offset of its first byte
    long Len = 0;                      // bytes read; 0 at the end, -1 on an error
    std::vector<unsigned char> Bytes;  // STRETCH bytes
  };

  // The thread's loop: reads the next stretch whenever one is free, until
  // the end of the file, an error or the stop.
  void Produce();
  // Starts the thread, or restarts the reading ahead at offset at (the lock
  // held).
  void RestartAt(long long at, std::unique_lock<std::mutex>& lock);
  // True when the thread, holding every stretch it may, can drop the oldest:
  // the reader is a whole stretch past its end, so a step back by less than
  // that (a line, or a section's first line) still finds its bytes (the
  // lock held).
  bool CanDrop() const;
  // A read at the offset straight from the file.
  long Direct(long long at, void* buf, std::size_t n);

  int fd_;
  std::mutex mu_;
  std::condition_variable changed_;  // a stretch filled, freed, or a restart or stop asked
  std::deque<Stretch> held_;         // in file order, contiguous
  std::vector<std::vector<unsigned char>> spare_;  // buffers of dropped stretches
  long long next_ = 0;               // offset of the next stretch to read
  long long readerAt_ = 0;           // where the reader read last
  unsigned generation_ = 0;          // counts restarts: a read of an older one is dropped
  bool ended_ = false;               // the thread met the end or an error at next_
  bool stop_ = false;
  bool started_ = false;
  bool producerWaits_ = false;       // the thread waits for room or a restart
  bool readerWaits_ = false;         // the reader waits for a stretch
  bool noThread_ = false;            // no thread could be started: reads go to the file
  std::thread thread_;
};

}  // namespace kvex

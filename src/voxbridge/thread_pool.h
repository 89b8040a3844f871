#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace voxbridge {

// A fixed set of worker threads plus the calling thread. run() hands out task indices from a
// shared counter, so uneven tasks balance themselves, and returns when every task has run.
// The first exception thrown by a task is rethrown in the caller.
class ThreadPool {
 public:
  explicit ThreadPool(int threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  int size() const { return int(workers_.size()) + 1; }
  void run(int tasks, const std::function<void(int)>& fn);

 private:
  void workerLoop();
  void drain(const std::function<void(int)>* fn, int tasks);

  std::vector<std::thread> workers_;
  std::mutex mu_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* fn_ = nullptr;
  int tasks_ = 0;
  std::atomic<int> next_{0};
  int busy_ = 0;
  unsigned generation_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
};

}  // namespace voxbridge

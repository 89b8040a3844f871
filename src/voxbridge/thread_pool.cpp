/*
 * Runs batches of indexed tasks on the worker threads and the calling thread together. run()
 * publishes the function and task count under mu_ and bumps generation_. Each worker that sees a
 * new generation pulls indices from next_ in drain() until none are left, and is counted in busy_
 * meanwhile, so run() can wait for all workers before the function reference goes out of scope.
 * The first exception lands in error_ and is rethrown by run().
 */
#include "thread_pool.h"

namespace voxbridge {

ThreadPool::ThreadPool(int threads) {
  // Starts at 1 because the caller is the extra thread; a count of 1 or less makes no workers, and
  // run() then executes inline.
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void ThreadPool::drain(const std::function<void(int)>* fn, int tasks) {
  if (!fn) return;
  for (;;) {
    int i = next_.fetch_add(1);
    if (i >= tasks) return;
    try {
      (*fn)(i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mu_);
      if (!error_) error_ = std::current_exception();
      next_.store(tasks);  // skip what is left
    }
  }
}

void ThreadPool::workerLoop() {
  unsigned seen = 0;
  for (;;) {
    const std::function<void(int)>* fn;
    int tasks;
    {
      std::unique_lock<std::mutex> lock(mu_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      fn = fn_;
      tasks = tasks_;
      ++busy_;
    }
    drain(fn, tasks);
    {
      std::lock_guard<std::mutex> lock(mu_);
      --busy_;
    }
    done_.notify_one();
  }
}

void ThreadPool::run(int tasks, const std::function<void(int)>& fn) {
  if (tasks <= 0) return;
  if (workers_.empty() || tasks == 1) {
    for (int i = 0; i < tasks; ++i) fn(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    fn_ = &fn;
    tasks_ = tasks;
    next_.store(0);
    error_ = nullptr;
    ++generation_;
  }
  wake_.notify_all();
  drain(&fn, tasks);
  std::exception_ptr err;
  {
    std::unique_lock<std::mutex> lock(mu_);
    // Workers that woke late find the counter exhausted and leave at once; wait for the
    // ones still inside a task before fn goes out of scope.
    done_.wait(lock, [&] { return busy_ == 0; });
    fn_ = nullptr;
    err = error_;
    error_ = nullptr;
  }
  if (err) std::rethrow_exception(err);
}

}  // namespace voxbridge

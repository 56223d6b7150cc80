#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Threads kept for work shared out over many: a worker starts the first
// time it is wanted and then sleeps until the next job, so that a job of a
// fraction of a millisecond costs a wake-up a thread, not a thread's start.
// Nothing waits by spinning: idle workers and a caller waiting for its
// workers block in the kernel.
namespace morva {

class WorkerPool {
 public:
  // The pool of the process, kept until the process ends.
  static WorkerPool& Shared();

  WorkerPool();
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs work(0) on the calling thread and work(1) to work(count - 1) on
  // workers, and returns when they have all returned; the first exception
  // one threw is thrown here again. Fewer run where the system gives no
  // more threads, where count is beyond MostPlaces(), or where the pool is
  // busy with another caller's job (or this is called from inside a job):
  // then work(0) alone may run. So
  // `work` must share its items out among those that run, and none may wait
  // for a fellow to start.
  template <typename Work>
  void Run(int count, const Work& work) {
    RunJob(count, &Call<Work>, &work);
  }

  // The most places a job runs on: twice the machine's cores, at least 64.
  static int MostPlaces();

  // How many workers have started (for tests).
  std::size_t Started() const;

 private:
  using Job = void (*)(const void* work, int index);
  template <typename Work>
  static void Call(const void* work, int index) {
    (*static_cast<const Work*>(work))(index);
  }
  void RunJob(int count, Job job, const void* work);

  struct Worker;
  struct State;
  static void Serve(State& state, Worker& me);
  // In a child of a fork: whether the workers are the parent's, which it
  // has none of. They cannot be joined, only left; the pool starts anew.
  bool LeftByAFork();
  std::unique_ptr<State> state_;
  mutable std::mutex job_;                        // held by the caller whose job the workers run
  std::vector<std::unique_ptr<Worker>> workers_;  // under job_
  int owner_ = 0;                                 // the process that started the workers
};

// A lock for a section of a microsecond or two among the workers of a job:
// a thread that finds it taken waits a moment in the library's wait, which
// spins briefly before it sleeps in the kernel, instead of going to sleep
// at once as a mutex does (a sleep and its wake-up cost far more than the
// section). For std::lock_guard.
class ShortLock {
 public:
  void lock() {
    while (taken_.test_and_set(std::memory_order_acquire)) taken_.wait(true);
  }
  void unlock() {
    taken_.clear(std::memory_order_release);
    taken_.notify_one();
  }

 private:
  std::atomic_flag taken_;
};

}  // namespace morva

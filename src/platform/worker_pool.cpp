#include "platform/worker_pool.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <system_error>

namespace morva {

namespace {

// Whether this thread runs a job of a pool now, as a worker or as the
// caller that shared it out: a job started inside a job runs on its
// caller alone.
thread_local bool in_job = false;

// A worker's state, which it sleeps on while it is idle.
constexpr int kIdle = 0;
constexpr int kGiven = 1;    // given a place in the job, not yet started
constexpr int kRunning = 2;  // running its place in the job
constexpr int kStop = 3;

}  // namespace

struct WorkerPool::Worker {
  std::atomic<int> state{kIdle};
  int index = 0;  // the job's index this worker runs
  std::thread thread;
};

struct WorkerPool::State {
  Job job = nullptr;
  const void* work = nullptr;
  std::vector<std::exception_ptr> failures;  // by index, 0 the caller's
  std::atomic<int> remaining{0};             // given places not yet done
  // The workers of the job, in the order they are woken: each one that
  // starts wakes the two after it, so that the caller makes one wake-up
  // and starts on its own place at once.
  std::vector<Worker*> given;

  void Wake(std::size_t at) const {
    if (at < given.size()) given[at]->state.notify_one();
  }
  void Done() {
    if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining.notify_one();
  }
};

// A worker's life: asleep until it is given a place in a job or told to
// stop. A place the caller took back before the worker woke is not run.
void WorkerPool::Serve(State& shared, Worker& me) {
  in_job = true;
  for (;;) {
    me.state.wait(kIdle, std::memory_order_acquire);
    int state = kGiven;
    if (!me.state.compare_exchange_strong(state, kRunning, std::memory_order_acq_rel)) {
      if (state == kStop) return;
      continue;
    }
    const auto at = static_cast<std::size_t>(me.index - 1);
    shared.Wake(2 * at + 1);
    shared.Wake(2 * at + 2);
    try {
      shared.job(shared.work, me.index);
    } catch (...) {
      shared.failures[static_cast<std::size_t>(me.index)] = std::current_exception();
    }
    // Back to idle, unless told to stop meanwhile.
    int running = kRunning;
    const bool idle = me.state.compare_exchange_strong(running, kIdle, std::memory_order_acq_rel);
    shared.Done();
    if (!idle) return;
  }
}

WorkerPool& WorkerPool::Shared() {
  // Never destroyed: the process may end while another thread is inside a
  // job (std::exit called elsewhere, or a program holding the module ending
  // while one of its threads still analyses), and a destructor run then
  // would tell running workers to stop and wait for ever for them to join.
  // The end of the process takes the sleeping workers with it.
  static WorkerPool* const pool = new WorkerPool;
  return *pool;
}

WorkerPool::WorkerPool() : state_(std::make_unique<State>()), owner_(getpid()) {}

WorkerPool::~WorkerPool() {
  if (LeftByAFork()) return;
  for (const std::unique_ptr<Worker>& worker : workers_) {
    worker->state.store(kStop, std::memory_order_release);
    worker->state.notify_one();
  }
  for (const std::unique_ptr<Worker>& worker : workers_) worker->thread.join();
}

std::size_t WorkerPool::Started() const {
  const std::lock_guard lock(job_);
  return workers_.size();
}

int WorkerPool::MostPlaces() {
  // (Asked once: the system reads its list of processors to say.)
  static const int most = std::max(64, 2 * static_cast<int>(std::thread::hardware_concurrency()));
  return most;
}

bool WorkerPool::LeftByAFork() {
  const int process = getpid();
  if (owner_ == process) return false;
  for (std::unique_ptr<Worker>& worker : workers_) static_cast<void>(worker.release());
  workers_.clear();
  owner_ = process;
  return true;
}

void WorkerPool::RunJob(int count, Job job, const void* work) {
  // Beyond the machine's cores a worker only waits for its turn, and one
  // kept holds its stack and what its jobs keep (a spread's scratch, a
  // third of a megabyte) for as long as the process lives.
  count = std::min(count, MostPlaces());
  if (count <= 1 || in_job) return job(work, 0);
  std::unique_lock lock(job_, std::try_to_lock);
  if (!lock.owns_lock()) return job(work, 0);
  LeftByAFork();
  while (workers_.size() < static_cast<std::size_t>(count - 1)) {
    auto worker = std::make_unique<Worker>();
    try {
      worker->thread = std::thread(Serve, std::ref(*state_), std::ref(*worker));
    } catch (const std::system_error&) {
      break;
    }
    workers_.push_back(std::move(worker));
  }
  const auto helpers = std::min(static_cast<std::size_t>(count - 1), workers_.size());
  State& shared = *state_;
  shared.job = job;
  shared.work = work;
  shared.failures.assign(helpers + 1, nullptr);
  shared.given.assign(helpers, nullptr);
  shared.remaining.store(static_cast<int>(helpers), std::memory_order_relaxed);
  for (std::size_t i = 0; i < helpers; ++i) {
    workers_[i]->index = static_cast<int>(i) + 1;
    shared.given[i] = workers_[i].get();
  }
  // Only now: a worker that sees its place may wake those after it.
  for (Worker* worker : shared.given) worker->state.store(kGiven, std::memory_order_release);
  shared.Wake(0);
  in_job = true;
  try {
    job(work, 0);
  } catch (...) {
    shared.failures[0] = std::current_exception();
  }
  in_job = false;
  // The places no worker has started yet are taken back: the work is
  // done, and waiting for them to wake would only add their wake-ups.
  for (Worker* worker : shared.given) {
    int state = kGiven;
    if (worker->state.compare_exchange_strong(state, kIdle, std::memory_order_acq_rel)) {
      shared.Done();
    }
  }
  for (int left = shared.remaining.load(std::memory_order_acquire); left != 0;
       left = shared.remaining.load(std::memory_order_acquire)) {
    shared.remaining.wait(left, std::memory_order_acquire);
  }
  for (const std::exception_ptr& failure : shared.failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace morva

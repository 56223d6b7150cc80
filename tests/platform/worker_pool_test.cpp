#include "platform/worker_pool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace morva {
namespace {

// Items shared out among the places of a job as the program's callers
// share them: each place takes the next item until none is left.
struct Items {
  explicit Items(std::size_t count) : done(count) {}
  std::atomic<std::size_t> next{0};
  std::vector<std::atomic<int>> done;
  void Take() {
    for (std::size_t i = next++; i < done.size(); i = next++) ++done[i];
  }
  bool EachOnce() const {
    for (const std::atomic<int>& d : done) {
      if (d.load() != 1) return false;
    }
    return true;
  }
};

TEST(WorkerPool, EveryItemIsDoneOnceWhateverTheCount) {
  WorkerPool pool;
  for (const int count : {1, 2, 8, 64}) {
    for (int round = 0; round < 20; ++round) {
      Items items(1000);
      pool.Run(count, [&](int) { items.Take(); });
      EXPECT_TRUE(items.EachOnce()) << count << " places, round " << round;
    }
  }
  // The workers are kept: no more started than the largest job wanted.
  EXPECT_LE(pool.Started(), 63u);
}

// A job of far more places than the machine has cores starts no more
// workers than MostPlaces() allows: each is kept for the process's life.
TEST(WorkerPool, AJobOfThousandsOfPlacesKeepsAFewWorkers) {
  WorkerPool pool;
  Items items(5000);
  std::atomic<int> highest{0};
  pool.Run(1024, [&](int index) {
    for (int seen = highest.load(); index > seen && !highest.compare_exchange_weak(seen, index);) {
    }
    items.Take();
  });
  EXPECT_TRUE(items.EachOnce());
  EXPECT_LT(highest.load(), WorkerPool::MostPlaces());
  EXPECT_LE(pool.Started(), static_cast<std::size_t>(WorkerPool::MostPlaces() - 1));
}

TEST(WorkerPool, AnExceptionOfAnyPlaceIsThrownToTheCaller) {
  WorkerPool pool;
  for (int round = 0; round < 50; ++round) {
    Items items(200);
    EXPECT_THROW(pool.Run(8,
                          [&](int) {
                            for (std::size_t i = items.next++; i < 200; i = items.next++) {
                              if (i == 150) throw std::runtime_error("item 150");
                            }
                          }),
                 std::runtime_error);
  }
  // And the pool still works afterwards.
  Items items(500);
  pool.Run(8, [&](int) { items.Take(); });
  EXPECT_TRUE(items.EachOnce());
}

// Jobs one after another whose caller is done at once, so that places not
// started yet are taken back while their workers wake, and whose caller
// throws at once while its workers still run: each place runs at most
// once, nothing a place touches is gone before it returns, and the next
// job starts clean.
TEST(WorkerPool, PlacesTakenBackOrOutlivingTheCallersFailureRunOnce) {
  WorkerPool pool;
  for (int round = 0; round < 300; ++round) {
    const int count = 2 + round % 15;
    const bool caller_throws = round % 3 == 0;
    std::vector<std::atomic<int>> ran(static_cast<std::size_t>(count));
    std::vector<int> written(static_cast<std::size_t>(count), 0);
    const auto job = [&](int index) {
      ++ran[static_cast<std::size_t>(index)];
      if (index == 0) {
        if (caller_throws) throw std::runtime_error("the caller's place");
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(round % 5 * 50));
      written[static_cast<std::size_t>(index)] = index;
    };
    if (caller_throws) {
      EXPECT_THROW(pool.Run(count, job), std::runtime_error) << round;
    } else {
      pool.Run(count, job);
    }
    for (int i = 0; i < count; ++i) {
      const int times = ran[static_cast<std::size_t>(i)].load();
      EXPECT_TRUE(i == 0 ? times == 1 : times <= 1) << "place " << i << ", round " << round;
      EXPECT_EQ(written[static_cast<std::size_t>(i)], i > 0 && times == 1 ? i : 0) << round;
    }
  }
}

TEST(WorkerPool, AJobInsideAJobRunsOnItsCaller) {
  WorkerPool pool;
  Items outer(16);
  std::atomic<int> inner_done{0};
  pool.Run(4, [&](int) {
    for (std::size_t i = outer.next++; i < 16; i = outer.next++) {
      ++outer.done[i];
      Items inner(100);
      pool.Run(4, [&](int) { inner.Take(); });
      if (inner.EachOnce()) ++inner_done;
    }
  });
  EXPECT_TRUE(outer.EachOnce());
  EXPECT_EQ(inner_done.load(), 16);
}

TEST(WorkerPool, CallersOnManyThreadsAllFinish) {
  WorkerPool pool;
  std::vector<std::thread> callers;
  std::atomic<int> good{0};
  for (int c = 0; c < 6; ++c) {
    callers.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        Items items(300);
        pool.Run(8, [&](int) { items.Take(); });
        if (items.EachOnce()) ++good;
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(good.load(), 6 * 50);
}

TEST(WorkerPool, AForkedChildRunsJobsOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread checker cannot follow threads started after a fork";
#endif
  WorkerPool& pool = WorkerPool::Shared();
  Items before(100);
  pool.Run(4, [&](int) { before.Take(); });
  ASSERT_TRUE(before.EachOnce());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Items items(1000);
    pool.Run(4, [&](int) { items.Take(); });
    _exit(items.EachOnce() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A process that ends (std::exit, or Python's end with a daemon thread
// still analysing) while another thread is inside a job of the shared pool
// ends: it does not wait for the job's workers to be told to stop.
TEST(WorkerPool, TheProcessEndsWhileAnotherThreadRunsAJob) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread checker cannot follow threads started after a fork";
#endif
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<int> started{0};
    std::thread([&] {
      WorkerPool::Shared().Run(4, [&](int) {
        ++started;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      });
    }).detach();
    while (started.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::exit(0);
  }
  int status = 0;
  pid_t done = 0;
  for (int waited = 0; waited < 1000 && done == 0; ++waited) {
    done = waitpid(child, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the process did not end within 10 s";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace morva

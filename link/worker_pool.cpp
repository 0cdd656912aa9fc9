/*
 * Runs job(i) for each index below count, handing indices out through one atomic counter to the
 * spawned threads and the calling thread, then joins every spawned thread.
 */
#include "link/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace printset {

void RunPool(size_t count, int parallel, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i; (i = next++) < count;) job(i);
  };
  // Parallel 8 with count 3 gives 3 threads: two spawned, plus the caller.
  const size_t threads =
      std::clamp<size_t>(static_cast<size_t>(std::max(parallel, 1)), 1, std::max<size_t>(count, 1));
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads, the same jobs
    }
  }
  work();
  for (std::thread& t : pool) t.join();
}

}  // namespace printset

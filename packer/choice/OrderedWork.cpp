/*
 * Worker threads claim indices under one mutex while the calling thread takes finished items in
 * order. One condition variable signals both a finished item and room for another claim. The pool
 * is joined before a normal return.
 */
#include "packer/choice/OrderedWork.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "packer/choice/SharedTables.h"

namespace lbx {

unsigned DefaultThreadCount() { return std::max(1u, std::thread::hardware_concurrency()); }

void RunInOrder(std::size_t count, unsigned threads, std::size_t ahead, const std::function<void(std::size_t)>& work,
                const std::function<bool(std::size_t)>& take) {
  threads = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), count));
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
      if (!take(i)) return;
    }
    return;
  }
  FillSharedTables();
  // With ahead 0, next < taken + ahead would be false from the start and the run would hang.
  ahead = std::max<std::size_t>(ahead, 1);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> done(count, 0);
  std::size_t next = 0;   // the next item to claim
  std::size_t taken = 0;  // the next item to take
  bool stopping = false;

  auto worker = [&] {
    for (;;) {
      std::size_t item;
      {
        std::unique_lock lock(mutex);
        // With taken 2 and ahead 3, item 4 may be claimed but 5 waits.
        changed.wait(lock, [&] { return stopping || next >= count || next < taken + ahead; });
        if (stopping || next >= count) return;
        item = next++;
      }
      work(item);
      {
        std::lock_guard lock(mutex);
        done[item] = 1;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);

  while (taken < count) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return done[taken] != 0; });
    }
    // Runs unlocked so workers carry on; the item still counts against ahead until taken moves.
    const bool more = take(taken);
    {
      std::lock_guard lock(mutex);
      ++taken;
      if (!more) stopping = true;
    }
    changed.notify_all();
    if (!more) break;
  }
  // After a stop, items already claimed still finish before this returns.
  for (std::thread& thread : pool) thread.join();
}

}  // namespace lbx

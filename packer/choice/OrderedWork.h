// Work items done on several threads whose results are taken in a fixed
// order: what makes packing on every core give the same archive whatever the
// number of threads. Items are claimed in index order; a thread waits rather
// than claim one more than `ahead` items beyond the one the caller takes
// next, which bounds the results held in memory.
#pragma once

#include <cstddef>
#include <functional>

namespace lbx {

// Runs work(i) for i = 0 .. count-1 on up to threads threads (1: all on the
// calling thread, one after the other) and calls take(i) on the calling
// thread in index order once work(i) is done. take returning false stops the
// run: no further item starts and take is called no more. ahead is at least 1.
void RunInOrder(std::size_t count, unsigned threads, std::size_t ahead, const std::function<void(std::size_t)>& work,
                const std::function<bool(std::size_t)>& take);

// The number of threads -mmt without a number stands for: the machine's cores.
unsigned DefaultThreadCount();

}  // namespace lbx

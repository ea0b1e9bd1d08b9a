#pragma once
// Memory for things the game makes and drops all the time (components, routine frames, routine
// records): blocks of a size are kept on a free list when given back and handed out again, so a
// scene that keeps spawning and destroying the same things stops allocating once warm. Lists are
// per thread and freed with it; blocks over kMaxRecycled go straight to the heap. Built with
// AddressSanitizer, everything goes straight to the heap so use-after-free is still caught.
#include <cstddef>

namespace eng::recycle {

constexpr std::size_t kMaxRecycled = 2048;

void* take(std::size_t bytes);
void give(void* p, std::size_t bytes) noexcept;

}  // namespace eng::recycle

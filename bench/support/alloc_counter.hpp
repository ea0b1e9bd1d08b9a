#pragma once
// Programs linked with alloc_counter.cpp replace the global operator new to count allocations,
// so a benchmark can show that its loop allocates nothing.
#include <cstdint>

namespace bench {

// Calls of any global operator new so far, from every thread.
std::uint64_t allocations();

}  // namespace bench

#include "engine/core/recycle.hpp"

#include <new>

// Blocks are freed with the unsized operator delete: some compilers (clang before 19) do not
// declare the sized one by default.

#if defined(__SANITIZE_ADDRESS__)
#define SS_RECYCLE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SS_RECYCLE 0
#endif
#endif
#ifndef SS_RECYCLE
#define SS_RECYCLE 1
#endif

namespace eng::recycle {

#if SS_RECYCLE
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = kMaxRecycled / kGrain;

struct Block {
    Block* next;
};

// Set once this thread's lists are gone (thread exit; at program exit, static objects are
// destroyed after them): blocks then go straight back to the heap. Trivial, so always readable.
thread_local bool tGone = false;

// Singly linked through the blocks themselves: keeping a block costs nothing.
struct Lists {
    Block* head[kClasses] = {};
    ~Lists() {
        tGone = true;
        for (std::size_t c = 0; c < kClasses; ++c)
            for (Block* b = head[c]; b;) {
                Block* next = b->next;
                ::operator delete(static_cast<void*>(b));
                b = next;
            }
    }
};

Lists& lists() {
    thread_local Lists l;
    return l;
}

std::size_t classOf(std::size_t bytes) {
    return bytes == 0 ? 0 : (bytes - 1) / kGrain;
}

}  // namespace

void* take(std::size_t bytes) {
    if (bytes > kMaxRecycled) return ::operator new(bytes);
    const std::size_t c = classOf(bytes);
    if (tGone) return ::operator new((c + 1) * kGrain);
    Block*& head = lists().head[c];
    if (Block* b = head) {
        head = b->next;
        return b;
    }
    return ::operator new((c + 1) * kGrain);
}

void give(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes > kMaxRecycled) {
        ::operator delete(p);
        return;
    }
    if (tGone) {
        ::operator delete(p);
        return;
    }
    Block* b = static_cast<Block*>(p);
    Block*& head = lists().head[classOf(bytes)];
    b->next = head;
    head = b;
}

#else

void* take(std::size_t bytes) {
    return ::operator new(bytes);
}

void give(void* p, std::size_t) noexcept {
    ::operator delete(p);
}

#endif

}  // namespace eng::recycle

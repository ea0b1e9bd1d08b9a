/*
 * Puts callables of different sizes and move behaviour into eng::Callback and checks where they
 * are stored, what they return and that each is destroyed exactly once. One helper takes every
 * shape through copies, moves, clearing and self-assignment, while a live counter inside the
 * callable catches leaks and double destruction. The remaining tests cover empty callbacks, state
 * held by mutable lambdas, and references as arguments and results.
 */
#include "engine/core/callback.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using eng::Callback;

// Counts live copies of itself, so a leak or a double destruction shows as a wrong count.
struct Tracked {
    int* live;
    explicit Tracked(int* l) : live(l) { ++*live; }
    Tracked(const Tracked& o) : live(o.live) { ++*live; }
    // A move adds one as well, because the moved-from object still exists and its destructor will
    // take one away.
    Tracked(Tracked&& o) noexcept : live(o.live) { ++*live; }
    ~Tracked() { --*live; }
};

// A callable of a given capture size that adds its first byte to the argument.
template <std::size_t N>
struct Sized {
    Tracked t;
    // Pads the object to exactly N bytes, so N must exceed the size of Tracked or there would be
    // no pad[0] to hold the addend.
    std::array<unsigned char, N - sizeof(Tracked)> pad{};
    explicit Sized(int* live, unsigned char k) : t(live) { pad[0] = k; }
    int operator()(int x) const { return x + pad[0]; }
};

// Moves may throw: kept on the heap, so moving the callback itself never throws.
struct ThrowingMove {
    // Makes 10 come out as 50 in checkShape.
    int k = 5;
    ThrowingMove() = default;
    ThrowingMove(const ThrowingMove&) = default;
    ThrowingMove(ThrowingMove&& o) noexcept(false) : k(o.k) {}
    int operator()(int x) const { return x * k; }
};

int twice(int x) { return 2 * x; }

template <class F>
void checkShape(F f, int* live, bool inPlace, int in, int out) {
    // Taken after f was passed by value, so the parameter itself is already counted and must still
    // be counted at the end.
    const int live0 = *live;
    {
        Callback<int(int)> a(f);
        EXPECT_EQ(a.storedInPlace(), inPlace);
        EXPECT_EQ(a(in), out);
        Callback<int(int)> b(a);  // a copy works on its own
        Callback<int(int)> c(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(b(in), out);
        EXPECT_EQ(c(in), out);
        a = c;
        // Clearing the source of the assignment must leave a with a callable of its own.
        c = nullptr;
        EXPECT_FALSE(c);
        EXPECT_EQ(a(in), out);
        // The target already holds a callable here, which has to be destroyed before or as the new
        // one takes its place.
        a = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(a(in), out);
        auto& self = a;
        // Self-assignment must not destroy the callable before copying from it.
        a = self;
        EXPECT_EQ(a(in), out);
    }
    EXPECT_EQ(*live, live0) << "every copy destroyed exactly once";
}

// The limit is tested from both sides, 48 and 56 bytes. ThrowingMove is far smaller than that and
// still goes to the heap, so size alone does not decide.
TEST(CallbackTypeTest, CallablesUpTo48BytesLiveInPlaceAndLargerOnesOnTheHeap) {
    int live = 0;
    {
        // The inner scope ends the originals before the final count is compared with zero.
        Sized<16> s16(&live, 1);
        Sized<40> s40(&live, 2);
        Sized<48> s48(&live, 3);
        Sized<56> s56(&live, 4);
        Sized<200> s200(&live, 5);
        SCOPED_TRACE("16 bytes");
        checkShape(s16, &live, true, 10, 11);
        SCOPED_TRACE("40 bytes");
        checkShape(s40, &live, true, 10, 12);
        SCOPED_TRACE("48 bytes");
        checkShape(s48, &live, true, 10, 13);
        SCOPED_TRACE("56 bytes");
        checkShape(s56, &live, false, 10, 14);
        SCOPED_TRACE("200 bytes");
        checkShape(s200, &live, false, 10, 15);
        SCOPED_TRACE("a move that may throw");
        checkShape(ThrowingMove{}, &live, false, 10, 50);
        SCOPED_TRACE("a function pointer");
        checkShape(&twice, &live, true, 10, 20);
        SCOPED_TRACE("a std::function");
        checkShape(std::function<int(int)>(twice), &live, true, 10, 20);
    }
    EXPECT_EQ(live, 0);
}

TEST(CallbackTypeTest, EmptyFunctionsStayEmptyAndCallingOneThrows) {
    // A null function pointer and an empty std::function must be recognised as empty; if they were
    // merely wrapped, the callback would test true.
    int (*none)(int) = nullptr;
    const Callback<int(int)> cases[] = {Callback<int(int)>(), Callback<int(int)>(nullptr),
                                        Callback<int(int)>(none),
                                        Callback<int(int)>(std::function<int(int)>())};
    for (const auto& c : cases) {
        EXPECT_FALSE(c);
        EXPECT_TRUE(c == nullptr);
        EXPECT_THROW(c(1), std::bad_function_call);
    }
}

TEST(CallbackTypeTest, AMutableLambdaKeepsItsStateAndCopiesDoNot) {
    int calls = 0;
    std::string tail(30, 'x');  // a capture too large for std::function's small buffer
    // The lambda assigns its private n to calls rather than adding to it, so calls shows which
    // copy ran. After two calls a holds 2; b starts from that and reports 3, and then a also
    // reports 3, not 4.
    Callback<void()> a = [&calls, n = 0, tail]() mutable {
        ++n;
        calls = n;
    };
    EXPECT_TRUE(a.storedInPlace());
    a();
    a();
    EXPECT_EQ(calls, 2);
    Callback<void()> b = a;
    b();
    EXPECT_EQ(calls, 3) << "the copy carries on from the state it was copied with";
    a();
    EXPECT_EQ(calls, 3) << "the original keeps its own";
}

TEST(CallbackTypeTest, ReferenceArgumentsAndResultsPassThrough) {
    Callback<void(std::string&)> append = [](std::string& s) { s += "!"; };
    std::string s = "hi";
    append(s);
    EXPECT_EQ(s, "hi!");
    auto owned = std::make_unique<int>(7);
    int* raw = owned.get();
    Callback<int&()> ref = [raw]() -> int& { return *raw; };
    ref() = 9;
    EXPECT_EQ(*owned, 9);
}

}  // namespace

#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween/tween.hpp"

namespace tweentest {

constexpr float kDt = 1.0f / 60.0f;

inline void frames(int n) {
    for (int i = 0; i < n; ++i) eng::tw::update(kDt);
}

// Three floats behind an Accessor, with a switch for the liveness check.
struct Box {
    float v[3] = {0, 0, 0};
    bool alive = true;
    int writes = 0;

    static void get(void* c, float* out) {
        auto* b = static_cast<Box*>(c);
        for (int i = 0; i < 3; ++i) out[i] = b->v[i];
    }
    static void set(void* c, const float* in) {
        auto* b = static_cast<Box*>(c);
        for (int i = 0; i < 3; ++i) b->v[i] = in[i];
        ++b->writes;
    }
    static bool isAlive(void* c, uint64_t token) {
        return token == 7 && static_cast<Box*>(c)->alive;
    }
    eng::tw::Accessor accessor(int components = 3) {
        eng::tw::Accessor a;
        a.get = &get;
        a.set = &set;
        a.ctx = this;
        a.alive = &isAlive;
        a.token = 7;
        a.components = components;
        return a;
    }
};

class TweenTest : public ::testing::Test {
  protected:
    void SetUp() override { eng::tw::reset(); }
    void TearDown() override { eng::tw::reset(); }

    // The update of the frame the tweens were made in: they do not move in it.
    static void creationFrame() { eng::tw::update(kDt); }

    std::function<void()> note(std::string what) {
        return [this, what] { events.push_back(what); };
    }
    std::vector<std::string> events;
};

}  // namespace tweentest

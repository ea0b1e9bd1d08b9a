#pragma once
// A fresh engine with the physics system, and a recorder of trigger callbacks tagged with the
// physics step they arrived in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/object.hpp"
#include "engine/physics/physics.hpp"
#include "engine_fixture.hpp"

namespace physics_test {

struct Hit {
    int step;
    std::string self, kind, other;
    bool operator==(const Hit&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Hit& h) {
    return os << "{" << h.step << " " << h.self << " " << h.kind << " " << h.other << "}";
}

// Counts physics steps; it runs just before the physics system in each step.
struct StepCounter : eng::System {
    int steps = 0;
    std::function<void()> onStep;
    void fixedStep(double) override {
        ++steps;
        if (onStep) onStep();
    }
};

inline StepCounter counter;
inline std::vector<Hit> hits;

// Records every trigger callback its object receives, and what it touches now.
struct Recorder : eng::Component {
    std::set<std::string> touching;
    void note(const char* kind, eng::Object& other) {
        hits.push_back({counter.steps, object().name, kind, other.name});
    }
    void OnTriggerEnter(eng::Object& other) override {
        note("enter", other);
        touching.insert(other.name);
    }
    void OnTriggerStay(eng::Object& other) override { note("stay", other); }
    void OnTriggerExit(eng::Object& other) override {
        note("exit", other);
        touching.erase(other.name);
    }
};

inline std::vector<Hit> hitsOf(const std::string& self) {
    std::vector<Hit> out;
    for (auto& h : hits)
        if (h.self == self) out.push_back(h);
    return out;
}

inline int countOf(const std::string& self, const std::string& kind,
                   const std::string& other = "") {
    return static_cast<int>(std::count_if(hits.begin(), hits.end(), [&](const Hit& h) {
        return h.self == self && h.kind == kind && (other.empty() || h.other == other);
    }));
}

class PhysicsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::physics::reset();
        counter.steps = 0;
        counter.onStep = nullptr;
        hits.clear();
        eng::engine::addSystem(&counter);
        eng::engine::addSystem(&system);
    }
    void TearDown() override {
        eng::engine::removeSystem(&system);
        eng::engine::removeSystem(&counter);
        counter.onStep = nullptr;
        eng::physics::reset();
        EngineTest::TearDown();
    }

    // An object at a world position (under `parent` if given, in its units) with a recorder.
    static eng::Object* make(const std::string& name, eng::Vec2 pos,
                             eng::Object* parent = nullptr) {
        eng::Object* o = eng::Object::create(name, parent);
        o->transform().setLocalPosition({pos.x, pos.y, 0});
        o->addComponent<Recorder>();
        return o;
    }
    static eng::BoxCollider2D* box(eng::Object* o, eng::Vec2 size, bool trigger) {
        auto* c = o->addComponent<eng::BoxCollider2D>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
    static eng::PolygonCollider2D* polygon(eng::Object* o, std::vector<eng::Vec2> points,
                                           bool trigger) {
        auto* c = o->addComponent<eng::PolygonCollider2D>();
        c->points = std::move(points);
        c->isTrigger = trigger;
        return c;
    }
    static eng::Rigidbody2D* body(eng::Object* o, const std::string& type, float gravity = 1) {
        auto* rb = o->addComponent<eng::Rigidbody2D>();
        rb->bodyType = type;
        rb->gravityScale = gravity;
        return rb;
    }
    static Recorder& rec(eng::Object* o) { return *o->getComponent<Recorder>(); }
    // Runs frames until at least one more physics step has happened.
    void nextStep() {
        int s = counter.steps;
        while (counter.steps == s) frame();
    }

    eng::physics::PhysicsSystem system;
};

}  // namespace physics_test

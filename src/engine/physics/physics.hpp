#pragma once
// 2D colliders and bodies over Box2D. The object's transform is the truth: every physics step
// the colliders are placed from their objects' world matrices, the world steps, falling bodies
// write their positions back, and trigger contacts reach every enabled component of both
// objects as OnTriggerEnter / OnTriggerStay / OnTriggerExit. The rules (which pairs report,
// when exits arrive, how Box2D bodies are chosen) are in docs/architecture.md, "Physics".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/math.hpp"
#include "engine/physics/shapes.hpp"

class b2World;
class b2Fixture;

namespace eng {

namespace physics {
struct BodyRec;
struct Internals;
}  // namespace physics

// Base of the collider components: an outline in the object's local units, moved by `offset`.
// Fields written directly (from scene data or code) are picked up at the next physics step.
class Collider2D : public Component {
public:
    Vec2 offset;
    bool isTrigger = false;

    ~Collider2D() override;
    void setOffset(Vec2 o) { offset = o; }
    void setTrigger(bool on) { isTrigger = on; }
    // True while the collider has at least one shape in the physics world.
    bool hasShape() const { return !fixtures_.empty(); }

    void OnEnable() override;
    void OnDisable() override;

protected:
    // The outline changed since it was last cut into pieces.
    virtual bool outlineChanged() const = 0;
    // Remembers the current outline and cuts it into convex pieces (local units, offset
    // applied). Bad input: one log line, and the pieces it can still make (maybe none).
    virtual void cutOutline(std::vector<physics::ConvexPiece>& pieces) = 0;

private:
    friend struct physics::Internals;
    physics::BodyRec* rec_ = nullptr;
    uint32_t serial_ = 0;  // orders contact callbacks reproducibly
    std::vector<physics::ConvexPiece> pieces_;
    std::vector<b2Fixture*> fixtures_;
    bool shapeDirty_ = true;
};

class BoxCollider2D final : public Collider2D {
public:
    Vec2 size{1, 1};
    void setSize(Vec2 s) { size = s; }

protected:
    bool outlineChanged() const override;
    void cutOutline(std::vector<physics::ConvexPiece>& pieces) override;

private:
    Vec2 cutSize_{-1, -1};
    Vec2 cutOffset_;
};

// A closed outline. Convex outlines of more than 8 points are split into fans; simple concave
// ones are triangulated; a self-crossing outline logs one line and uses its convex hull.
class PolygonCollider2D final : public Collider2D {
public:
    std::vector<Vec2> points;
    void setPoints(std::vector<Vec2> p) { points = std::move(p); }

protected:
    bool outlineChanged() const override;
    void cutOutline(std::vector<physics::ConvexPiece>& pieces) override;

private:
    std::vector<Vec2> cutPoints_;
    Vec2 cutOffset_;
    bool cutOnce_ = false;
};

enum class BodyType { Dynamic, Kinematic, Static };

// Makes its object a physics body. Only a dynamic body with gravity scale > 0 is moved by the
// physics (its position is written back to the transform after each step); every other body
// follows its transform. A body that is not simulated takes no part in contacts.
class Rigidbody2D final : public Component {
public:
    std::string bodyType = "dynamic";  // "dynamic" | "kinematic" | "static"
    float gravityScale = 1;
    bool simulated = true;
    // A body the game moves far between steps (a knife swiped across a line) also reports the
    // triggers its shapes passed over on the way, not only where it stands at the step.
    bool continuous = false;

    ~Rigidbody2D() override;
    // Parsed bodyType; an unknown name logs one line and reads as dynamic.
    BodyType type() const;
    void setType(BodyType t);
    // True when the physics moves this body (dynamic, gravity scale > 0, simulated).
    bool physicsDriven() const;

    // Moves the object now (world point, z kept); the body follows at the next step.
    void setPosition(Vec2 worldPoint);
    void MovePosition(Vec2 worldPoint) { setPosition(worldPoint); }
    Vec2 position() const;
    // A falling body takes it at the next step; a body that follows its transform moves the
    // transform by velocity × step itself. Static bodies have none (one log line).
    void setVelocity(Vec2 v);
    Vec2 velocity() const { return velocity_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics::Internals;
    physics::BodyRec* rec_ = nullptr;
    Vec2 velocity_;
    bool velocityDirty_ = false;
    bool staticVelocityLogged_ = false;
    mutable std::string loggedType_;
    mutable bool gravityLogged_ = false;
};

namespace physics {

// Drives the physics from the frame loop: add one with engine::addSystem.
class PhysicsSystem : public System {
public:
    void fixedStep(double dt) override;
    void lateUpdate() override;  // exits from colliders disabled during the frame
};

// One physics step: colliders synced from transforms, world stepped, falling bodies written
// back, contact callbacks delivered. PhysicsSystem calls it; tests may too.
void step(double dt);
// Delivers the exits queued by colliders that left the world since the last step.
void deliverPending();
// The contacts of the colliders where their transforms are now, delivered, with nothing moved
// and no time passing. Physics steps 50 times a second and frames come 60: an item let go in a
// frame without a step would otherwise be judged where it was a step ago.
void touchNow();

// Tests: drops the Box2D world and every contact (no callbacks). Colliders and bodies still in
// the scene get fresh Box2D bodies at the next step. Gravity returns to its default.
void reset();

// The Box2D world (made on first use). For queries and inspection; the bodies belong to us.
b2World& world();

void setGravity(Vec2 g);
Vec2 gravity();

// Number of trigger contacts currently touching (inspection and tests).
size_t touchingCount();

}  // namespace physics
}  // namespace eng

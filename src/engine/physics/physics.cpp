/*
 * Mirrors each object that has an enabled collider or body into one Box2D body made of sensor
 * shapes, and turns overlaps into trigger callbacks. A step first delivers waiting events, then
 * places the bodies from their transforms, advances Box2D, copies falling bodies back to their
 * objects, compares the overlaps with the previous set and delivers the differences. All of this
 * works on one shared Internals instance, which the components join in OnEnable and leave in
 * OnDisable or their destructor. Events wait in a queue, and a callback that disables a collider
 * adds its exits to the queue being worked through.
 */
#include "engine/physics/physics.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstring>
#include <bit>
#include <cctype>
#include <cmath>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"

namespace eng {
namespace physics {
namespace {

constexpr Vec2 kDefaultGravity{0, -9.81f};
// Beyond this a float position has lost the precision contacts need; such transforms are bugs.
constexpr float kFarAway = 1e7f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

bool finite(float f) { return std::isfinite(f); }
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
// Both checks are needed: an infinite or NaN entry fails the first, while a finite translation of
// 2e7 passes it and is turned away by the distance limit.
bool usable(const Affine& m) {
    for (float f : {m.a, m.b, m.c, m.d, m.tx, m.ty})
        if (!std::isfinite(f)) return false;
    return std::fabs(m.tx) < kFarAway && std::fabs(m.ty) < kFarAway;
}
// Bitwise, so that a NaN field compares equal to itself and is cut (and logged) only once.
bool same(float a, float b) {
    // Comparing bits also makes 0 and -0 differ. That costs one needless re-cut of the outline and
    // nothing else.
    uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}
bool same(Vec2 a, Vec2 b) { return same(a.x, b.x) && same(a.y, b.y); }

// Formats a vector for log lines without trailing zeros: 1.5 arrives as "1.500000" and leaves as
// "1.5", while 10 becomes "10." and then "10". The decimal point stops the loop before it reaches
// the zeros of the whole part.
std::string describe(Vec2 v) {
    auto f = [](float x) {
        std::string s = std::to_string(x);
        while (s.size() > 1 && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    return f(v.x) + " x " + f(v.y);
}

// Only the characters of a are lowered, so b must already be lower case. Both strings have to end
// together: "Static" matches "static", but "statics" stops at i = 6 with a character left over and
// fails.
bool equalsIgnoreCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

// An object whose teardown is under way: destroyed, or in a scene that is being unloaded.
bool dying(const Object& o) {
    return o.isDestroyed() ||
           (o.scene() != &world::activeScene() && o.scene() != &world::persistentScene());
}

// How sync treats a body. Off has no Box2D body at all, Static gets a static one, Follow gets a
// dynamic one without gravity that is put on its transform at each sync, and Falling is moved by
// Box2D and written back.
enum class Mode { Off, Static, Follow, Falling };
enum class Kind : uint8_t { Enter, Stay, Exit };

}  // namespace

// The state of one object, shared by all its enabled colliders and rigidbodies. It is made when
// the first of them registers and removed by dropIfEmpty when the last one leaves.
struct BodyRec {
    Object* obj = nullptr;  // records leave before their object is freed
    b2Body* body = nullptr;
    std::vector<Rigidbody2D*> rbs;  // enabled ones; the first is in charge
    std::vector<Collider2D*> colliders;
    // Column order: a local point (x, y) maps to (basis[0]*x + basis[2]*y, basis[1]*x +
    // basis[3]*y). While basisValid is false the next sync rebuilds every shape.
    float basis[4] = {1, 0, 0, 1};  // body-frame linear map the shapes were built with
    bool basisValid = false;
    bool falling = false;
    // Compared exactly with the world matrix in sync. Any difference means that something other
    // than the physics moved the object.
    Vec2 written;  // where a falling body last put its object
    // A continuous body's position at the previous step, when the game moved it since.
    b2Vec2 sweepFrom;
    bool sweep = false;
    bool badTransformLogged = false;
};

struct Internals {
    // Two colliders that overlap, with a holding the lower serial. The raw pointers stay usable
    // because removeCollider erases a collider's pairs from touching. The refs are filled in by
    // scan once the pair turns out to be new.
    struct Pair {
        uint64_t key;
        Collider2D* a;
        Collider2D* b;
        Ref<Object> oa, ob;
        bool entered;  // its Enter was delivered; a pair that never entered ends silently
    };
    // A queued callback. It carries refs and a key but no collider pointers, because an Exit is
    // often delivered after its pair and its collider have gone. toA and toB tell which sides are
    // to be called.
    struct Event {
        Kind kind;
        uint64_t key;
        Ref<Object> oa, ob;
        bool toA, toB;
    };

    std::unique_ptr<b2World> b2;
    // Held by pointer so that a record keeps its address when the vector grows or dropIfEmpty
    // swaps entries; the components' rec_ and the Box2D user data point at it.
    std::vector<std::unique_ptr<BodyRec>> recs;
    std::vector<Pair> touching, next, found;  // sorted by key
    std::vector<Event> events;
    // Counts up at each registration and is not restarted by reset, so a collider that is disabled
    // and enabled again forms new pairs and is not mistaken for its former self.
    uint32_t serial = 0;
    Vec2 gravity = kDefaultGravity;
    bool delivering = false;

    static Internals& get() {
        // Never destroyed: components freed by static destructors at exit still unregister.
        static Internals* s = new Internals;
        return *s;
    }

    b2World& ensureWorld() {
        if (!b2) {
            b2 = std::make_unique<b2World>(b2Vec2(gravity.x, gravity.y));
            // Bodies placed by their transforms stand still and would fall asleep after half
            // a second, after which Box2D stops reporting their contacts.
            b2->SetAllowSleeping(false);
        }
        return *b2;
    }

    // The lower serial must come first, or one pair would get two keys. Serials 3 and 7 give 3 in
    // the upper half and 7 in the lower, so sorting by key orders pairs by their older collider,
    // then by the newer one.
    static uint64_t keyOf(const Collider2D* a, const Collider2D* b) {
        return (uint64_t(a->serial_) << 32) | b->serial_;
    }

    // ------------------------------------------------------------------------ registration

    BodyRec& recFor(Object& o) {
        // A linear search, run only when a component registers; afterwards each component reaches
        // its record through rec_.
        for (auto& r : recs)
            if (r->obj == &o) return *r;
        recs.push_back(std::make_unique<BodyRec>());
        recs.back()->obj = &o;
        return *recs.back();
    }

    // May free the record, so callers must not touch r afterwards. Swapping with the last entry
    // avoids shifting the others but changes the order of recs; callback order does not depend on
    // it, since pairs are sorted by key.
    void dropIfEmpty(BodyRec& r) {
        if (!r.colliders.empty() || !r.rbs.empty()) return;
        destroyBody(r);
        auto it = std::find_if(recs.begin(), recs.end(), [&](auto& p) { return p.get() == &r; });
        if (it == recs.end()) return;
        std::swap(*it, recs.back());
        recs.pop_back();
    }

    // Destroying a Box2D body frees its fixtures too, so the colliders have to forget their
    // pointers. Marking the shapes dirty makes the next body get new ones, and clearing falling
    // makes it take its starting velocity from the component.
    void destroyBody(BodyRec& r) {
        for (Collider2D* c : r.colliders) {
            c->fixtures_.clear();
            c->shapeDirty_ = true;
        }
        if (r.body && b2) b2->DestroyBody(r.body);
        r.body = nullptr;
        r.basisValid = false;
        r.falling = false;
    }

    void addCollider(Collider2D& c) {
        if (c.rec_) return;
        c.serial_ = ++serial;
        BodyRec& r = recFor(c.object());
        r.colliders.push_back(&c);
        c.rec_ = &r;
        c.shapeDirty_ = true;
    }

    // Takes the collider's fixtures off a body that its siblings may still use, then ends its
    // pairs. With quiet set no Exit is queued. The call that may free the record comes last.
    void removeCollider(Collider2D& c, bool quiet) {
        BodyRec* r = c.rec_;
        if (!r) return;
        if (r->body) {
            for (b2Fixture* f : c.fixtures_) r->body->DestroyFixture(f);
            // Destroying a fixture makes Box2D recompute the mass from the remaining shapes, which
            // have zero density, so the unit mass must be put back.
            keepMass(*r->body);
        }
        c.fixtures_.clear();
        std::erase(r->colliders, &c);
        c.rec_ = nullptr;
        endPairsOf(c, quiet);
        dropIfEmpty(*r);
    }

    void addBody(Rigidbody2D& rb) {
        if (rb.rec_) return;
        BodyRec& r = recFor(rb.object());
        r.rbs.push_back(&rb);
        rb.rec_ = &r;
        // Testing for exactly two logs when the second one joins and stays silent for a third.
        if (r.rbs.size() == 2)
            log::write("Rigidbody2D on " + rb.object().path() +
                       ": the object already has one; the first one is used");
    }

    // If another rigidbody remains, the next one in the list takes charge. If only colliders
    // remain, the record lives on and follows its transform from the next sync.
    void removeBody(Rigidbody2D& rb) {
        BodyRec* r = rb.rec_;
        if (!r) return;
        std::erase(r->rbs, &rb);
        rb.rec_ = nullptr;
        dropIfEmpty(*r);
    }

    // The collider left the world: its contacts end. Exits go to the sides that are not
    // being torn down; they are delivered later (or right away by a dying collider, while the
    // other object still exists).
    void endPairsOf(Collider2D& c, bool quiet) {
        for (Pair& p : touching) {
            if (p.a != &c && p.b != &c) continue;
            if (quiet || !p.entered) continue;
            Object* a = p.oa.get();
            Object* b = p.ob.get();
            events.push_back({Kind::Exit, p.key, p.oa, p.ob, a && !dying(*a), b && !dying(*b)});
        }
        // Erasing keeps the remaining pairs in key order, which findTouching's binary search
        // needs.
        std::erase_if(touching, [&](const Pair& p) { return p.a == &c || p.b == &c; });
    }

    // ---------------------------------------------------------------------------- the step

    static void keepMass(b2Body& body) {
        // Sensor-only bodies have no mass of their own, and Box2D 2.4 would then apply no
        // gravity; every dynamic body weighs one unit.
        if (body.GetType() != b2_dynamicBody || body.GetMass() == 1.0f) return;
        b2MassData md;
        md.mass = 1.0f;
        md.center.SetZero();
        md.I = 0.0f;
        body.SetMassData(&md);
    }

    // Picks the mode from the first rigidbody. gravityScale comes back as 0 except for Falling.
    // Colliders without a rigidbody follow their transform, and so does a dynamic body whose scale
    // is 0 or less.
    Mode modeOf(const BodyRec& r, float& gravityScale) const {
        gravityScale = 0;
        if (r.rbs.empty()) return Mode::Follow;
        Rigidbody2D& rb = *r.rbs.front();
        if (!rb.simulated) return Mode::Off;
        BodyType t = rb.type();
        if (t == BodyType::Static) return Mode::Static;
        if (t == BodyType::Kinematic) return Mode::Follow;
        float g = rb.gravityScale;
        if (!finite(g)) {
            if (!rb.gravityLogged_)
                log::write("Rigidbody2D on " + rb.object().name +
                           ": gravityScale is not a number; using 1");
            rb.gravityLogged_ = true;
            g = 1;
        }
        if (g <= 0) return Mode::Follow;
        gravityScale = g;
        return Mode::Falling;
    }

    // Brings one Box2D body in line with its object: mode, position, velocity and then shapes. It
    // creates the body when there is none, so a new collider or one left without a body by reset
    // needs no other setup.
    void sync(BodyRec& r, float dt) {
        Object& o = *r.obj;
        Transform& t = o.transform();
        float gravityScale = 0;
        Mode mode = modeOf(r, gravityScale);
        Rigidbody2D* rb = r.rbs.empty() ? nullptr : r.rbs.front();
        if (mode == Mode::Off) {
            // The fixtures go with the body, so the next scan no longer finds its overlaps and
            // queues the exits.
            if (r.body) destroyBody(r);
            return;
        }
        // A body that follows its transform carries its velocity into the transform.
        if (rb && mode == Mode::Follow && (rb->velocity_.x != 0 || rb->velocity_.y != 0)) {
            // With velocity (3, 0) and dt 0.02 the object moves 0.06 along x. This must come
            // before the world matrix is read below, so that the body is placed at the new spot in
            // the same step. From touchNow dt is 0 and nothing moves.
            Vec3 p = t.position();
            t.setPosition({p.x + rb->velocity_.x * dt, p.y + rb->velocity_.y * dt, p.z});
        }
        if (rb && mode == Mode::Static) rb->velocity_ = {};
        // A pending velocity matters only to a falling body. A following body has just used
        // velocity_ directly, and one that starts falling later takes velocity_ anyway.
        if (rb) rb->velocityDirty_ = rb->velocityDirty_ && mode == Mode::Falling;

        Affine m = t.worldMatrix();
        if (!usable(m)) {
            if (!r.badTransformLogged)
                log::write("physics: " + o.path() +
                           " has a transform that is not finite or too far away; its body stays");
            r.badTransformLogged = true;
            return;
        }
        // The direction of the matrix's first column. A mirrored x axis (a = -1, b = 0) therefore
        // reads as a half turn, and the mirroring ends up in the basis below.
        float angle = std::atan2(m.b, m.a);
        b2Vec2 pos(m.tx, m.ty);
        // Following bodies are dynamic in Box2D as well, because it makes contacts only for pairs
        // with at least one dynamic body; two kinematic ones would never report each other.
        b2BodyType type = mode == Mode::Static ? b2_staticBody : b2_dynamicBody;
        // True for a new body and for one that was following or static until now. Its velocity
        // must then come from the component, since Box2D's own value is not the one the game set.
        bool enteringFall = mode == Mode::Falling && !(r.body && r.falling);
        if (!r.body) {
            b2BodyDef def;
            def.type = type;
            def.position = pos;
            def.angle = angle;
            def.fixedRotation = true;
            def.allowSleep = false;
            def.userData.pointer = reinterpret_cast<uintptr_t>(&r);
            r.body = b2->CreateBody(&def);
            r.written = {pos.x, pos.y};
            for (Collider2D* c : r.colliders) c->shapeDirty_ = true;
        } else if (r.body->GetType() != type) {
            r.body->SetType(type);
        }
        b2Body& body = *r.body;
        // Changing the body type makes Box2D recompute the mass, so this has to follow SetType.
        keepMass(body);
        if (type == b2_dynamicBody && body.GetGravityScale() != gravityScale)
            body.SetGravityScale(gravityScale);

        if (mode == Mode::Falling) {
            // The transform is the truth: if something moved the object since the last write
            // back, the body jumps there (and keeps its velocity).
            if (pos.x != r.written.x || pos.y != r.written.y || enteringFall)
                body.SetTransform(pos, angle);
            else if (body.GetAngle() != angle)
                body.SetTransform(body.GetPosition(), angle);
            // Otherwise Box2D's velocity stands, with the speed that gravity has built up over
            // earlier steps.
            if (enteringFall || rb->velocityDirty_)
                body.SetLinearVelocity(b2Vec2(rb->velocity_.x, rb->velocity_.y));
            rb->velocityDirty_ = false;
            r.written = {pos.x, pos.y};
        } else {
            // Must be worked out before SetTransform overwrites the old position. A body created
            // just now already stands at pos, so it has no path to sweep.
            r.sweep = rb && rb->continuous && mode == Mode::Follow && body.GetPosition() != pos;
            r.sweepFrom = body.GetPosition();
            if (body.GetPosition() != pos || body.GetAngle() != angle)
                body.SetTransform(pos, angle);
            // Without gravity and velocity the world step leaves the body where its transform put
            // it. A body that was falling until now would otherwise drift on.
            if (type == b2_dynamicBody) body.SetLinearVelocity(b2Vec2_zero);
        }
        r.falling = mode == Mode::Falling;
        if (mode != Mode::Follow) r.sweep = false;

        // Shapes live in the body's frame: the world matrix without its translation and
        // rotation. Rotating the object leaves them alone; scaling rebuilds them.
        float cs = std::cos(angle), sn = std::sin(angle);
        // The rotation by -angle applied to both matrix columns. A quarter turn with scale 2 by 3
        // has columns (0, 2) and (-3, 0); with cs = 0 and sn = 1 this gives {2, 0, 0, 3}, the bare
        // scale.
        float k[4] = {cs * m.a + sn * m.b, -sn * m.a + cs * m.b, cs * m.c + sn * m.d,
                      -sn * m.c + cs * m.d};
        bool basisChanged = !r.basisValid;
        // The tolerance grows with the largest entry, so rounding from rotation does not rebuild
        // shapes: for {2, 0, 0, 3} it is about 3e-5. The stored basis changes only on a rebuild,
        // so slow scaling adds up until it passes the limit.
        float big = 0;
        for (float f : r.basis) big = std::max(big, std::fabs(f));
        for (int i = 0; i < 4 && !basisChanged; ++i)
            basisChanged = std::fabs(k[i] - r.basis[i]) > 1e-5f * big + 1e-9f;
        if (basisChanged) {
            std::copy(k, k + 4, r.basis);
            r.basisValid = true;
        }
        bool rebuilt = false;
        for (Collider2D* c : r.colliders) {
            if (c->outlineChanged()) {
                c->cutOutline(c->pieces_);
                c->shapeDirty_ = true;
            }
            if (basisChanged || c->shapeDirty_) {
                buildFixtures(body, *c, r.basis);
                rebuilt = true;
            }
        }
        // Replacing fixtures resets the mass as well, so it is set again before the world steps.
        if (rebuilt) keepMass(body);
    }

    // Replaces the collider's fixtures with one polygon per convex piece, its points mapped
    // through the basis. With k = {2, 0, 0, 3} the corner (0.5, 0.5) becomes (1, 1.5). The old
    // fixtures must go first, or the body would keep shapes that no collider lists.
    static void buildFixtures(b2Body& body, Collider2D& c, const float* k) {
        for (b2Fixture* f : c.fixtures_) body.DestroyFixture(f);
        c.fixtures_.clear();
        for (const ConvexPiece& piece : c.pieces_) {
            Vec2 mapped[kMaxPieceVertices];
            for (int i = 0; i < piece.count; ++i) {
                Vec2 p = piece.v[i];
                mapped[i] = {k[0] * p.x + k[2] * p.y, k[1] * p.x + k[3] * p.y};
            }
            Vec2 hull[kMaxPieceVertices];
            int n = solidHull(mapped, piece.count, b2_linearSlop, hull);
            if (n < 3) continue;  // squashed flat (a zero scale): no shape until it grows
            b2Vec2 verts[kMaxPieceVertices];
            for (int i = 0; i < n; ++i) verts[i].Set(hull[i].x, hull[i].y);
            b2PolygonShape shape;
            shape.Set(verts, n);
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.isSensor = true;  // no solid collisions: only trigger contacts matter here
            fd.density = 0;
            fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
            c.fixtures_.push_back(body.CreateFixture(&fd));
        }
        c.shapeDirty_ = false;
    }

    // Copies the position and velocity of a falling body to its object and first rigidbody. The z
    // coordinate is kept, as Box2D knows nothing of it.
    void writeBack(BodyRec& r) {
        if (!r.falling || !r.body || r.rbs.empty()) return;
        Rigidbody2D& rb = *r.rbs.front();
        b2Vec2 p = r.body->GetPosition();
        Transform& t = r.obj->transform();
        t.setPosition({p.x, p.y, t.position().z});
        Affine m = t.worldMatrix();
        // Read back from the matrix instead of taken from p: under a parent the stored local
        // position can round differently, and the exact comparison in sync would then take it for
        // a move by the game.
        r.written = {m.tx, m.ty};
        b2Vec2 v = r.body->GetLinearVelocity();
        if (!rb.velocityDirty_) rb.velocity_ = {v.x, v.y};
    }

    // Collects the trigger pairs that overlap now and compares them with the last set. With
    // touching keys {5, 8} and found keys {5, 9} it queues Exit 8, Stay 5 and Enter 9, and {5, 9}
    // becomes the new touching set.
    void scan() {
        found.clear();
        for (b2Contact* ct = b2->GetContactList(); ct; ct = ct->GetNext()) {
            b2Fixture* fa = ct->GetFixtureA();
            b2Fixture* fb = ct->GetFixtureB();
            auto* ca = reinterpret_cast<Collider2D*>(fa->GetUserData().pointer);
            auto* cb = reinterpret_cast<Collider2D*>(fb->GetUserData().pointer);
            // isTrigger is read afresh at each scan, so switching it starts or ends pairs at the
            // next one. One trigger in the pair is enough.
            if (!ca || !cb || ca == cb || (!ca->isTrigger && !cb->isTrigger)) continue;
            // Our own overlap test on the current transforms: Box2D's touching flag lags a
            // step behind for pairs it has only just found.
            if (!b2TestOverlap(fa->GetShape(), ct->GetChildIndexA(), fb->GetShape(),
                               ct->GetChildIndexB(), fa->GetBody()->GetTransform(),
                               fb->GetBody()->GetTransform()))
                continue;
            if (ca->serial_ > cb->serial_) std::swap(ca, cb);
            found.push_back({keyOf(ca, cb), ca, cb, {}, {}, false});
        }
        for (size_t i = 0; i < recs.size(); ++i)
            if (recs[i]->sweep && recs[i]->body) sweepPath(*recs[i]);
        auto byKey = [](const Pair& x, const Pair& y) { return x.key < y.key; };
        std::sort(found.begin(), found.end(), byKey);
        // Colliders cut into several pieces can meet in several contacts, and a sweep may find a
        // pair once more. One entry per key is kept so that each pair sends one callback per scan.
        found.erase(std::unique(found.begin(), found.end(),
                                [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                    found.end());

        // Exits first, then enters and stays, each in key order (reproducible runs).
        size_t j = 0;
        // Both lists are sorted, so one forward pass over each finds the keys that are missing
        // from found.
        for (const Pair& p : touching) {
            while (j < found.size() && found[j].key < p.key) ++j;
            if ((j == found.size() || found[j].key != p.key) && p.entered)
                events.push_back({Kind::Exit, p.key, p.oa, p.ob, true, true});
        }
        next.clear();
        size_t i = 0;
        for (Pair& f : found) {
            while (i < touching.size() && touching[i].key < f.key) ++i;
            if (i < touching.size() && touching[i].key == f.key) {
                const Pair& old = touching[i];
                // The old entry is copied, not the found one, because it holds the refs and the
                // entered flag.
                next.push_back(old);
                events.push_back({Kind::Stay, f.key, old.oa, old.ob, true, true});
            } else {
                f.oa = Ref<Object>(&f.a->object());
                f.ob = Ref<Object>(&f.b->object());
                next.push_back(f);
                events.push_back({Kind::Enter, f.key, f.oa, f.ob, true, true});
            }
        }
        touching.swap(next);
    }

    // The shapes of a continuous body at points along its move since the last step, spaced at
    // most half their smaller extent apart: a trigger passed over counts as touched in this
    // step (its exit follows at the next), as if the move had been made in small steps.
    struct PathQuery : b2QueryCallback {
        Internals* self = nullptr;
        b2Fixture* moving = nullptr;
        b2Vec2 from, to;
        b2Rot rot;
        int samples = 0;
        bool ReportFixture(b2Fixture* other) override {
            // Returning true tells Box2D to go on with the query, so skipping a fixture does not
            // end the search.
            if (other->GetBody() == moving->GetBody()) return true;
            auto* ca = reinterpret_cast<Collider2D*>(moving->GetUserData().pointer);
            auto* cb = reinterpret_cast<Collider2D*>(other->GetUserData().pointer);
            if (!ca || !cb || (!ca->isTrigger && !cb->isTrigger)) return true;
            const b2Transform& there = other->GetBody()->GetTransform();
            // Leaves out both ends: k = 0 is where the body stood at the previous step, and k =
            // samples is its present position, which the contact loop in scan tests.
            for (int k = 1; k < samples; ++k) {
                float t = static_cast<float>(k) / static_cast<float>(samples);
                b2Transform at;
                at.p = from + t * (to - from);
                at.q = rot;
                if (!b2TestOverlap(moving->GetShape(), 0, other->GetShape(), 0, at, there)) continue;
                if (ca->serial_ > cb->serial_) std::swap(ca, cb);
                self->found.push_back({keyOf(ca, cb), ca, cb, {}, {}, false});
                break;
            }
            return true;
        }
    };
    // Looks for triggers between the old and the new position, one fixture at a time. The present
    // rotation is used along the whole path, and the other bodies are tested where they stand now.
    void sweepPath(BodyRec& r) {
        b2Body& body = *r.body;
        b2Vec2 from = r.sweepFrom, to = body.GetPosition();
        float distance = (to - from).Length();
        for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
            b2AABB start, end;
            f->GetShape()->ComputeAABB(&start, b2Transform(from, body.GetTransform().q), 0);
            f->GetShape()->ComputeAABB(&end, body.GetTransform(), 0);
            b2Vec2 extent = end.upperBound - end.lowerBound;
            // A unit box gives a spacing of about 0.5, so a move of 3 yields 6 samples and tests
            // at five points in between. A move no longer than the spacing is skipped.
            float spacing = 0.5f * std::min(extent.x, extent.y);
            if (!(spacing > 0) || distance <= spacing) continue;
            PathQuery q;
            q.self = this;
            q.moving = f;
            q.from = from;
            q.to = to;
            q.rot = body.GetTransform().q;
            // The cap bounds the work for very long moves; beyond 1024 spacings the points lie
            // further apart than the spacing.
            q.samples = static_cast<int>(std::min(std::ceil(distance / spacing), 1024.0f));
            b2AABB path;
            path.Combine(start, end);
            // The box around both end positions encloses the straight path, so every fixture that
            // could be passed over is offered to the query.
            b2->QueryAABB(&q, path);
        }
    }

    Pair* findTouching(uint64_t key) {
        auto it = std::lower_bound(touching.begin(), touching.end(), key,
                                   [](const Pair& p, uint64_t k) { return p.key < k; });
        return it != touching.end() && it->key == key ? &*it : nullptr;
    }

    // Calls every enabled component of one side. Activity is checked at delivery time, so an
    // object that has become inactive since the event was queued gets nothing, and a component
    // disabled by an earlier callback is skipped.
    static void send(Object& self, Object& other, Kind kind) {
        if (!self.activeInHierarchy()) return;
        // By index: a callback may add components to the object.
        for (size_t i = 0; i < self.components().size(); ++i) {
            Component* c = self.components()[i].get();
            if (!c->isActiveAndEnabled()) continue;
            switch (kind) {
                case Kind::Enter:
                    world::guard(*c, "OnTriggerEnter", [&] { c->OnTriggerEnter(other); });
                    break;
                case Kind::Stay:
                    world::guard(*c, "OnTriggerStay", [&] { c->OnTriggerStay(other); });
                    break;
                case Kind::Exit:
                    world::guard(*c, "OnTriggerExit", [&] { c->OnTriggerExit(other); });
                    break;
            }
        }
    }

    void deliver() {
        if (delivering) return;  // the outer loop picks up what callbacks queue
        delivering = true;
        // By index and by copy: callbacks queue further exits.
        for (size_t i = 0; i < events.size(); ++i) {
            // The copy is needed because an exit queued during a callback can make the vector
            // reallocate.
            Event e = events[i];
            Object* a = e.oa.get();
            Object* b = e.ob.get();
            if (!a || !b) continue;
            if (e.kind != Kind::Exit) {
                // A callback earlier in this batch may have taken the collider away.
                Pair* p = findTouching(e.key);
                if (!p) continue;
                // Set before the callbacks run, so that a collider disabled inside OnTriggerEnter
                // still gets its Exit queued. p must not be used after send, since callbacks can
                // erase entries from touching.
                if (e.kind == Kind::Enter) p->entered = true;
            }
            if (e.toA) send(*a, *b, e.kind);
            if (e.toB) send(*b, *a, e.kind);
        }
        events.clear();
        delivering = false;
    }

    // Waiting exits go out first, so they arrive before anything this step finds. Write back comes
    // before scan, so callbacks see falling objects at their new positions.
    void step(double dt) {
        deliver();
        b2World& w = ensureWorld();
        float fdt = static_cast<float>(dt);
        for (size_t i = 0; i < recs.size(); ++i) sync(*recs[i], fdt);
        w.Step(fdt, kVelocityIterations, kPositionIterations);
        for (size_t i = 0; i < recs.size(); ++i) writeBack(*recs[i]);
        scan();
        deliver();
    }

    // Contacts as the colliders lie now, nothing moved: Box2D's zero step finds and updates
    // contacts without solving. Not from inside a delivery (a callback's own release).
    void touchNow() {
        if (delivering) return;
        deliver();
        b2World& w = ensureWorld();
        // A zero time step keeps velocities from being carried into transforms. Pairs that were
        // already touching receive another Stay from the scan below.
        for (size_t i = 0; i < recs.size(); ++i) sync(*recs[i], 0);
        w.Step(0, kVelocityIterations, kPositionIterations);
        scan();
        deliver();
    }

    // The records and their components stay registered; only what belongs to the Box2D world is
    // forgotten. The body and fixture pointers are cleared because the world frees what they point
    // at.
    void reset() {
        touching.clear();
        next.clear();
        found.clear();
        events.clear();
        for (auto& r : recs) {
            for (Collider2D* c : r->colliders) {
                c->fixtures_.clear();
                c->shapeDirty_ = true;
            }
            r->body = nullptr;
            r->basisValid = false;
            r->falling = false;
        }
        b2.reset();
        gravity = kDefaultGravity;
    }
};

namespace {
Internals& in() { return Internals::get(); }
}  // namespace

void PhysicsSystem::fixedStep(double dt) { in().step(dt); }
void PhysicsSystem::lateUpdate() { in().deliver(); }

void step(double dt) { in().step(dt); }
void deliverPending() { in().deliver(); }
void touchNow() { in().touchNow(); }
void reset() { in().reset(); }
// The reference is good until reset() destroys the world; the next call then makes a new one.
b2World& world() { return in().ensureWorld(); }

void setGravity(Vec2 g) {
    if (!finite(g)) {
        log::write("physics: gravity is not a number; unchanged");
        return;
    }
    // Stored even when there is no world yet, because ensureWorld reads it on creation.
    in().gravity = g;
    if (in().b2) in().b2->SetGravity(b2Vec2(g.x, g.y));
}
Vec2 gravity() { return in().gravity; }
// Counts pairs from the last scan, including those whose Enter has not been delivered yet.
size_t touchingCount() { return in().touching.size(); }

}  // namespace physics

// ----------------------------------------------------------------------------------- colliders

Collider2D::~Collider2D() {
    // rec_ is still set only if OnDisable did not run first. The removal is then quiet: no exits
    // are queued for a component that is already being destroyed.
    if (rec_) physics::in().removeCollider(*this, true);
}

void Collider2D::OnEnable() { physics::in().addCollider(*this); }

void Collider2D::OnDisable() {
    // Read before leaving: a collider torn down with its object hands its exits over now,
    // while the other side can still be named.
    bool teardown = isDestroyed() || physics::dying(object());
    physics::in().removeCollider(*this, false);
    if (teardown) physics::in().deliver();
}

bool BoxCollider2D::outlineChanged() const {
    return !physics::same(size, cutSize_) || !physics::same(offset, cutOffset_);
}

void BoxCollider2D::cutOutline(std::vector<physics::ConvexPiece>& pieces) {
    // Remembered before any check, so bad values are logged once and not again at each step until
    // a field changes.
    cutSize_ = size;
    cutOffset_ = offset;
    pieces.clear();
    const std::string who = "BoxCollider2D on " + object().path() + ": ";
    if (!physics::finite(size) || !physics::finite(offset)) {
        log::write(who + "size or offset is not a number; no shape");
        return;
    }
    if (size.x == 0 || size.y == 0) {
        log::write(who + "size " + physics::describe(size) + " has no area; no shape");
        return;
    }
    if (size.x < 0 || size.y < 0)
        log::write(who + "negative size " + physics::describe(size) + "; using its magnitude");
    // A size of -2 x 1 gives half extents 1 and 0.5. With offset (1, 0) the corners run
    // counter-clockwise from (0, -0.5) to (2, -0.5), (2, 0.5) and (0, 0.5).
    float hx = std::fabs(size.x) / 2, hy = std::fabs(size.y) / 2;
    physics::ConvexPiece p;
    p.count = 4;
    p.v[0] = offset + Vec2{-hx, -hy};
    p.v[1] = offset + Vec2{hx, -hy};
    p.v[2] = offset + Vec2{hx, hy};
    p.v[3] = offset + Vec2{-hx, hy};
    pieces.push_back(p);
}

bool PolygonCollider2D::outlineChanged() const {
    // cutOnce_ forces the first cut even for an empty outline, which would otherwise equal the
    // empty remembered one and never be reported. Comparing the sizes first keeps the loop below
    // within both vectors.
    if (!cutOnce_ || !physics::same(offset, cutOffset_) || points.size() != cutPoints_.size())
        return true;
    for (size_t i = 0; i < points.size(); ++i)
        if (!physics::same(points[i], cutPoints_[i])) return true;
    return false;
}

void PolygonCollider2D::cutOutline(std::vector<physics::ConvexPiece>& pieces) {
    cutOnce_ = true;
    cutPoints_ = points;
    cutOffset_ = offset;
    switch (physics::cutPolygon(points, offset, pieces)) {
        case physics::CutResult::Ok:
            break;
        case physics::CutResult::NoArea:
            log::write("PolygonCollider2D on " + object().path() + ": " +
                       std::to_string(points.size()) +
                       " points that enclose no area (3 or more, finite, not on one line "
                       "needed); no shape");
            break;
        case physics::CutResult::SelfCrossing:
            log::write("PolygonCollider2D on " + object().path() +
                       ": the outline crosses itself; using its convex hull");
            break;
    }
}

// ---------------------------------------------------------------------------------- the body

Rigidbody2D::~Rigidbody2D() {
    if (rec_) physics::in().removeBody(*this);
}

void Rigidbody2D::OnEnable() { physics::in().addBody(*this); }
void Rigidbody2D::OnDisable() { physics::in().removeBody(*this); }

// Parsed at every call, because bodyType is a public string that can change without setType. The
// last unknown name is remembered, so it is logged once and a different one is logged again.
BodyType Rigidbody2D::type() const {
    if (physics::equalsIgnoreCase(bodyType, "dynamic")) return BodyType::Dynamic;
    if (physics::equalsIgnoreCase(bodyType, "kinematic")) return BodyType::Kinematic;
    if (physics::equalsIgnoreCase(bodyType, "static")) return BodyType::Static;
    if (loggedType_ != bodyType) {
        loggedType_ = bodyType;
        log::write("Rigidbody2D on " + object().path() + ": unknown bodyType \"" + bodyType +
                   "\" (dynamic, kinematic or static); using dynamic");
    }
    return BodyType::Dynamic;
}

void Rigidbody2D::setType(BodyType t) {
    bodyType = t == BodyType::Static      ? "static"
               : t == BodyType::Kinematic ? "kinematic"
                                          : "dynamic";
}

bool Rigidbody2D::physicsDriven() const {
    return simulated && type() == BodyType::Dynamic && std::isfinite(gravityScale) &&
           gravityScale > 0;
}

void Rigidbody2D::setPosition(Vec2 worldPoint) {
    if (!physics::finite(worldPoint)) {
        log::write("Rigidbody2D on " + object().path() + ": position is not a number; ignored");
        return;
    }
    Vec3 p = transform().position();
    // For a falling body the transform no longer equals the position last written back, so the
    // next sync moves the body there and leaves its velocity alone.
    transform().setPosition({worldPoint.x, worldPoint.y, p.z});
}

Vec2 Rigidbody2D::position() const { return transform().position().xy(); }

void Rigidbody2D::setVelocity(Vec2 v) {
    if (!physics::finite(v)) {
        log::write("Rigidbody2D on " + object().path() + ": velocity is not a number; ignored");
        return;
    }
    // Refused here, so that velocity() keeps returning zero for a static body. The log line
    // appears once per component, and only for a velocity that is not zero.
    if (type() == BodyType::Static) {
        if (!staticVelocityLogged_ && (v.x != 0 || v.y != 0))
            log::write("Rigidbody2D on " + object().path() + ": a static body has no velocity");
        staticVelocityLogged_ = staticVelocityLogged_ || v.x != 0 || v.y != 0;
        velocity_ = {};
        return;
    }
    // A following body goes on moving by this value at each step until it is changed. A falling
    // body takes it once, and later steps overwrite it with what Box2D computed.
    velocity_ = v;
    velocityDirty_ = true;
}

// ------------------------------------------------------------------------------ registration

ENG_COMPONENT(BoxCollider2D) {
    // These entries point straight at the members, so values set through them bypass the setters;
    // outlineChanged finds them by comparison at the next sync.
    t.field("size", &BoxCollider2D::size);
    t.field("offset", &BoxCollider2D::offset);
    t.field("isTrigger", &BoxCollider2D::isTrigger);
}

ENG_COMPONENT(PolygonCollider2D) {
    t.field("points", &PolygonCollider2D::points);
    t.field("offset", &PolygonCollider2D::offset);
    t.field("isTrigger", &PolygonCollider2D::isTrigger);
}

ENG_COMPONENT(Rigidbody2D) {
    t.field("bodyType", &Rigidbody2D::bodyType);
    t.field("gravityScale", &Rigidbody2D::gravityScale);
    t.field("simulated", &Rigidbody2D::simulated);
    t.field("continuous", &Rigidbody2D::continuous);
}

}  // namespace eng

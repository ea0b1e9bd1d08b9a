/*
 * Runs a particle emitter as a flat array of live particles. Play starts a cycle and emits the
 * burst; each simulate step then ages and moves the live particles, works out how many new ones
 * the rate owes, and ends or restarts the cycle. Emission comes after the motion, so a new
 * particle is first moved on the next step. emitting_ says whether the cycle is running, while
 * playing_ also covers the particles still alive after it.
 */
#include "engine/ui/particles.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/random.hpp"
#include "engine/core/registry.hpp"
#include "engine/time/clock.hpp"

namespace eng {

namespace {
constexpr int kParticleLimit = 10000;

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
Color lerp(const Color& a, const Color& b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}
// 1 ± share, never below a tiny positive factor.
float vary(float share) {
    share = std::clamp(share, 0.0f, 1.0f);
    return share > 0 ? 1 + random::range(-share, share) : 1.0f;
}
}  // namespace

void ParticleSystem::Awake() {
    Graphic::Awake();
    reserve();
}

void ParticleSystem::OnEnable() {
    if (!playOnAwake) return;
    Clear();
    // Play returns at once while emitting_ is set, so a flag left from before the object was
    // disabled would suppress the restart.
    emitting_ = false;
    Play();
}

void ParticleSystem::Update() {
    simulate(Time::deltaTime());
}

void ParticleSystem::reserve() {
    // Writes the clamped value back to the public field, so a setting of 50000 reads as 10000
    // afterwards.
    maxParticles = std::clamp(maxParticles, 0, kParticleLimit);
    if (particles_.capacity() < static_cast<size_t>(maxParticles))
        particles_.reserve(static_cast<size_t>(maxParticles));
}

void ParticleSystem::Play() {
    if (emitting_) return;
    reserve();
    elapsed_ = 0;
    pending_ = 0;
    emitting_ = playing_ = true;
    emit(burst);
}

void ParticleSystem::Stop() {
    emitting_ = false;
    if (particles_.empty()) playing_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
    if (!emitting_) playing_ = false;
}

void ParticleSystem::look(Particle& p) const {
    float t = p.life > 0 ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
    p.size = lerp(startSize, endSize, t);
    p.color = lerp(startColor, endColor, t);
    if (fadeOut > 0) {
        // With fadeOut 0.25 the alpha holds until t = 0.75; at t = 0.875 it is halfway between the
        // start and end alpha.
        float from = 1 - std::min(fadeOut, 1.0f);
        p.color.a =
            t <= from ? startColor.a : lerp(startColor.a, endColor.a, (t - from) / (1 - from));
    }
    // Multiplies whatever alpha was chosen above, so both fades can overlap: fadeIn 0.2 at t =
    // 0.05 gives a quarter of it.
    if (fadeIn > 0 && t < fadeIn) p.color.a *= t / fadeIn;
}

void ParticleSystem::emit(int n) {
    size_t room = static_cast<size_t>(std::max(0, maxParticles));
    // Particles beyond the cap are dropped, not owed to a later step.
    for (int i = 0; i < n && particles_.size() < room; ++i) {
        Particle p;
        if (emitBox.x > 0 || emitBox.y > 0)
            p.position = {random::range(-emitBox.x / 2, emitBox.x / 2),
                          random::range(-emitBox.y / 2, emitBox.y / 2)};
        float angle =
            (direction + (spread > 0 ? random::range(-spread / 2, spread / 2) : 0.0f)) * kDeg2Rad;
        float v = std::max(0.0f, speed * vary(speedRandom));
        p.velocity = {std::cos(angle) * v, std::sin(angle) * v};
        // A lifetimeRandom of 1 can bring the factor down to 0; the floor keeps the life positive.
        p.life = std::max(1e-3f, lifetime * vary(lifetimeRandom));
        p.rotation = rotationRandom > 0 ? random::range(-rotationRandom, rotationRandom) : 0.0f;
        p.spin = spin != 0 && random::value() < 0.5f ? -spin : spin;
        look(p);
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt < 0) dt = 0;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            // Order does not matter to the picture's look enough to pay for keeping it.
            p = particles_.back();
            // The last particle now sits at i and has not been stepped yet, so i must not advance.
            particles_.pop_back();
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
        look(p);
        ++i;
    }
    if (emitting_) {
        elapsed_ += dt;
        float cycle = std::max(duration, 1e-3f);
        // elapsed_ already includes dt, so elapsed_ - dt is the time before this step. With
        // duration 1, 0.95 s elapsed and dt 0.1, only 0.05 s still emits: at rate 100 that is 5
        // particles, not 10.
        float active = std::min(dt, std::max(0.0f, cycle - (elapsed_ - dt)));
        pending_ += std::max(0.0f, rate) * (loop ? dt : active);
        // More than fit are dropped anyway; a huge rate must not overflow the count.
        const float room = static_cast<float>(std::max(0, maxParticles));
        // The negated test also catches NaN, which fails every comparison. With maxParticles 200 a
        // huge debt becomes 200.5: 200 are emitted and 0.5 carries over.
        if (!(pending_ <= room + 1.0f)) pending_ = std::isnan(pending_) ? 0.0f : room + 0.5f;
        int n = static_cast<int>(pending_);
        pending_ -= static_cast<float>(n);
        emit(n);
        if (elapsed_ >= cycle) {
            if (loop) {
                // Keeps the overshoot so that cycles do not drift. A step across several cycles
                // still gives one burst: 2.3 s with duration 1 leaves 0.3.
                elapsed_ = std::fmod(elapsed_, cycle);
                emit(burst);
            } else {
                emitting_ = false;
            }
        }
    }
    if (!emitting_ && particles_.empty()) playing_ = false;
}

ENG_COMPONENT(ParticleSystem) {
    t.inherit<Graphic>();
    t.field("sprite", &ParticleSystem::sprite);
    t.field("duration", &ParticleSystem::duration);
    t.field("loop", &ParticleSystem::loop);
    t.field("playOnAwake", &ParticleSystem::playOnAwake);
    t.field("burst", &ParticleSystem::burst);
    t.field("rate", &ParticleSystem::rate);
    t.field("lifetime", &ParticleSystem::lifetime);
    t.field("lifetimeRandom", &ParticleSystem::lifetimeRandom);
    t.field("speed", &ParticleSystem::speed);
    t.field("speedRandom", &ParticleSystem::speedRandom);
    t.field("direction", &ParticleSystem::direction);
    t.field("spread", &ParticleSystem::spread);
    t.field("gravity", &ParticleSystem::gravity);
    t.field("startSize", &ParticleSystem::startSize);
    t.field("endSize", &ParticleSystem::endSize);
    t.field("startColor", &ParticleSystem::startColor);
    t.field("endColor", &ParticleSystem::endColor);
    t.field("spin", &ParticleSystem::spin);
    t.field("rotationRandom", &ParticleSystem::rotationRandom);
    t.field("fadeIn", &ParticleSystem::fadeIn);
    t.field("fadeOut", &ParticleSystem::fadeOut);
    t.field("emitBox", &ParticleSystem::emitBox);
    t.field("maxParticles", &ParticleSystem::maxParticles);
    t.op("Play", &ParticleSystem::Play);
    t.op("Stop", &ParticleSystem::Stop);
    t.op("Clear", &ParticleSystem::Clear);
}

}  // namespace eng

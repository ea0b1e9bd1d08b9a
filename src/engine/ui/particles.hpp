#pragma once
// Particles on a canvas: bursts and streams of small sprites (success stars, twinkles, splashes).
// Simulated in the object's local space (canvas units), so they move with their object; drawn by
// the renderer as tinted quads of the sprite. Storage is reserved up front: playing allocates
// nothing per frame.
#include <vector>

#include "engine/ui/ui.hpp"

namespace eng {

class ParticleSystem : public Graphic {
  public:
    Sprite sprite;
    float duration = 1;        // seconds of emission per cycle
    bool loop = false;         // a new cycle (and burst) after each duration
    bool playOnAwake = true;   // plays whenever the object becomes active
    int burst = 0;             // particles at the start of each cycle
    float rate = 0;            // particles per second while emitting
    float lifetime = 1;        // seconds
    float lifetimeRandom = 0;  // 0..1: each lifetime varies by up to this share, either way
    float speed = 100;         // canvas units per second
    float speedRandom = 0;     // 0..1, as lifetimeRandom
    float direction = 90;      // degrees, 90 = up
    float spread = 0;          // degrees, the whole fan (360: every way)
    float gravity = 0;         // canvas units per second², downward positive
    float startSize = 32, endSize = 32;  // canvas units (the sprite's width)
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    float spin = 0;            // degrees per second (each particle turns either way at random)
    float rotationRandom = 0;  // start angles vary by up to this many degrees, either way
    float fadeIn = 0;          // 0..1 of the life spent fading in from transparent
    // 0: alpha goes from start to end over the whole life; otherwise it holds the start alpha
    // and reaches the end alpha over this last share of the life (bursts that stay bright).
    float fadeOut = 0;
    Vec2 emitBox{0, 0};  // particles start anywhere in this box around the object (0: the centre)
    int maxParticles = 200;

    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float age = 0, life = 1;
        float rotation = 0, spin = 0;
        // Current look, updated with the motion.
        float size = 0;
        Color color;
    };

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    bool hitTest(Vec2) const override { return false; }

    // Starts a cycle (with its burst) unless already emitting.
    void Play();
    // Stops emitting; live particles run out their lives.
    void Stop();
    void Clear();
    // From Play until it has stopped emitting and its last particle is gone.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances by dt (Update uses the frame's time step).
    void simulate(float dt);

  private:
    void reserve();
    void emit(int n);
    void look(Particle& p) const;

    std::vector<Particle> particles_;
    float elapsed_ = 0;
    float pending_ = 0;  // fractional particles owed by the rate
    bool playing_ = false;
    bool emitting_ = false;
};

}  // namespace eng

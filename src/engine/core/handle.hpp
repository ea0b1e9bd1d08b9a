#pragma once
// Generation-checked handles: a reference to a destroyed object or component reads as null
// instead of dangling. Objects and components register themselves on construction.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng {

class Handled {
public:
    Handled();
    virtual ~Handled();
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    uint32_t handleSlot() const { return slot_; }
    uint32_t handleGeneration() const { return gen_; }
    // Packs slot and generation; tweens use it as their liveness token.
    uint64_t handleToken() const { return (uint64_t(gen_) << 32) | slot_; }
    static Handled* resolve(uint32_t slot, uint32_t gen);
    static Handled* resolveToken(uint64_t token) {
        return resolve(uint32_t(token & 0xffffffffu), uint32_t(token >> 32));
    }

protected:
    // A kept-for-reuse object: references to it read as null, as if it had been freed...
    void retireHandle();
    // ...until it is handed out again, as a new object with a new identity.
    void renewHandle();

private:
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

// Thrown when game code goes through a null or dead reference; the engine catches it around
// every callback and logs one line, so a scene configuration error never crashes the game.
class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            slot_ = p->handleSlot();
            gen_ = p->handleGeneration();
        }
    }
    Ref(T& p) : Ref(&p) {}
    template <class U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return static_cast<T*>(Handled::resolve(slot_, gen_)); }
    T* operator->() const {
        T* p = get();
        if (!p) throw MissingReference("missing reference");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    uint64_t token() const { return (uint64_t(gen_) << 32) | slot_; }

private:
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

}  // namespace eng

/*
 * Gives each live Handled a slot and generation in one shared table. Renewing claims a slot and
 * retiring frees it; resolve returns the object only while both numbers match.
 */
#include "engine/core/handle.hpp"

namespace eng {
namespace {
struct Table {
    struct Slot {
        Handled* ptr = nullptr;
        uint32_t gen = 1;
    };
    // Slot 0 is never handed out so that a default handle is null.
    std::vector<Slot> slots{Slot{}};
    std::vector<uint32_t> freeList;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

Handled::Handled() {
    renewHandle();
}

Handled::~Handled() {
    retireHandle();
}

void Handled::renewHandle() {
    if (slot_ != 0) return;
    auto& t = table();
    if (!t.freeList.empty()) {
        slot_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[slot_].ptr = this;
    gen_ = t.slots[slot_].gen;
}

void Handled::retireHandle() {
    // A kept object is retired first by the pool and again by its destructor; without this check
    // its slot would be freed twice.
    if (slot_ == 0) return;
    auto& t = table();
    t.slots[slot_].ptr = nullptr;
    // Outdates old handles before the slot is reused: one holding generation 1 fails against 2.
    ++t.slots[slot_].gen;
    t.freeList.push_back(slot_);
    slot_ = 0;
}

Handled* Handled::resolve(uint32_t slot, uint32_t gen) {
    auto& t = table();
    if (slot == 0 || slot >= t.slots.size()) return nullptr;
    const auto& s = t.slots[slot];
    return s.gen == gen ? s.ptr : nullptr;
}

}  // namespace eng

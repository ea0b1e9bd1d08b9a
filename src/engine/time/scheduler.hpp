#pragma once
// Runs the timed routines and the delayed calls of every component.
#include <string>
#include <string_view>
#include <vector>

#include "engine/time/routine.hpp"

namespace eng {

class Component;

namespace scheduler {

void start(Component& owner, std::string name, Routine routine);
void stop(Component& owner, std::string_view name);
void stopAll(Component& owner);
bool running(const Component& owner, std::string_view name);
size_t count(const Component& owner);

void invoke(Component& owner, std::string op, double delay, double repeat = -1);
void cancelInvoke(Component& owner, std::string_view op);
void cancelAllInvokes(Component& owner);
bool invoking(const Component& owner, std::string_view op);
bool invokingAny(const Component& owner);

// Frame loop: resumes routines whose wait has ended, then runs due delayed calls.
void runFrame();
// After each physics step.
void afterFixedStep();
// Drops everything of a component (it is being destroyed).
void forget(Component& owner);
void reset();

}  // namespace scheduler
}  // namespace eng

/*
 * Resets the engine, resource cache and scene list around a test and gives it an assets folder of
 * its own, which write() fills and TearDown deletes. Time moves only when a test calls frame() or
 * frames().
 */
#pragma once
// A fresh engine over a temporary assets folder, stepped exactly at 60 frames per second.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scenes.hpp"
#include "engine/resources/resources.hpp"
#include "engine/time/clock.hpp"

namespace testing_support {

// The random numbers keep test processes running side by side out of each other's folders.
inline std::filesystem::path makeTempDir(const std::string& tag) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("snackshack-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

class EngineTest : public ::testing::Test {
protected:
    static constexpr double dt = 1.0 / 60.0;

    void SetUp() override {
        assets = makeTempDir("assets");
        eng::engine::reset();
        eng::res::clearCache();
        eng::res::setRoots({assets});
        eng::scenes::setBuildList({});
        // Trace lines take engine time, so their stamps do not depend on how fast the machine
        // runs.
        eng::trace::setClock([] { return eng::Time::time(); });
    }
    void TearDown() override {
        eng::engine::reset();
        eng::res::clearCache();
        // With an error code, a failed delete does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(assets, ec);
    }
    void write(const std::string& rel, const std::string& text) {
        auto p = assets / rel;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text can be read back
        // at once.
        std::ofstream(p) << text;
    }
    void frames(int n) { eng::engine::runFrames(n, dt); }
    void frame() { eng::engine::step(dt); }

    std::filesystem::path assets;
};

}  // namespace testing_support

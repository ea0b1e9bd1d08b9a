// snackshack: starts the game. This build runs the engine headless with exact stepping; the
// window, renderer and audio device join it in the presentation layer.
#include <cstdio>

#include "app/options.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scenes.hpp"
#include "engine/time/clock.hpp"

#ifndef SS_DEFAULT_ASSETS
#define SS_DEFAULT_ASSETS "assets"
#endif
#ifndef SS_DEFAULT_GENERATED
#define SS_DEFAULT_GENERATED "generated"
#endif

int main(int argc, char** argv) {
    app::Options opt;
    std::string error;
    switch (app::parse(argc, argv, opt, error)) {
        case app::ParseResult::Help:
            std::fputs(app::usage().c_str(), stdout);
            return 0;
        case app::ParseResult::Error:
            std::fprintf(stderr, "snackshack: %s\n%s", error.c_str(), app::usage().c_str());
            return 2;
        case app::ParseResult::Run:
            break;
    }
    eng::EngineConfig config;
    config.assetRoots = {opt.assetsDir.empty() ? SS_DEFAULT_ASSETS : opt.assetsDir, SS_DEFAULT_GENERATED};
    config.dataDir = opt.dataDir;
    config.seeded = opt.seeded;
    config.seed = opt.seed;
    // Until the window exists every run is headless and narrated.
    eng::trace::enable(true);
    eng::engine::init(config);
    const auto& list = eng::scenes::buildList();
    std::string first = !opt.scene.empty() ? opt.scene : (list.empty() ? "" : list.front());
    if (first.empty() || !eng::scenes::exists(first)) {
        std::fprintf(stderr, "snackshack: no scene to start (%s)\n", first.c_str());
        return 1;
    }
    eng::scenes::load(first);
    double seconds = opt.seconds >= 0 ? opt.seconds : 5.0;
    eng::engine::runUntil(seconds);
    eng::engine::shutdown();
    std::printf("%.3f stopped after %llu frames\n", eng::Time::time(),
                static_cast<unsigned long long>(eng::Time::frameCount()));
    return 0;
}

#pragma once
// The game's command line (a public interface: outside tests and tools drive the game with it).
#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    double seconds = -1;  // < 0: until the player quits
    std::string scene;    // empty: the first scene of the build list
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string dataDir;
    bool seeded = false;
    uint64_t seed = 0;
    double screenshotEvery = 0;
    std::vector<double> screenshotAt;
    std::string screenshotDir;
    std::string script;
    bool trace = false;
    std::string ads = "simulated";
    bool debug = false;
    bool frameTimes = false;  // the mean time a frame took, on stderr at the end
    std::string frameLog;     // one line a frame: its game time and how long its work took
    std::string assetsDir;  // empty: the build's assets folder
    std::string remoteConfig;  // empty: the ad configuration is never fetched
};

enum class ParseResult { Run, Help, Error };

ParseResult parse(int argc, char** argv, Options& out, std::string& error);
std::string usage();

}  // namespace app

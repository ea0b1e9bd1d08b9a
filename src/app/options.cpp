/*
 * Turns the command line into an Options record, or into a one-line error for the caller to print.
 * The parser walks the arguments once from left to right; an option that takes values first checks
 * that they are there, then steps the index over them. The first bad argument ends the walk, and
 * so does a request for help.
 */
#include "app/options.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace app {
namespace {

// The whole text must be a number of zero or more: "1.5" passes, "1.5s" stops at the s and fails,
// and NaN fails the comparison. Infinity passes, so a caller that needs a finite value checks for
// itself. The output is written even when the result is false.
bool toDouble(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && out >= 0;
}

// One picture a frame at most: a smaller step only asks for copies of the same picture.
constexpr double kFrame = 1.0 / 60.0;
// Bounds the list that is held in memory and sorted before the run.
constexpr size_t kMaxListedShots = 10000;

}  // namespace

// Printed to stdout for --help and after the message on stderr for an error, so a new option in
// parse needs its line here too.
std::string usage() {
    return "usage: snackshack [options]\n"
           "  --headless               no window and no sound card; exact 60 fps game time, as fast as possible\n"
           "  --seconds S              stop after S seconds of game time (exit 0)\n"
           "  --scene NAME             start in scene NAME (persistent objects exist first)\n"
           "  --size WxH               window size (default 1280x720)\n"
           "  --fullscreen             full screen window\n"
           "  --data-dir DIR           where settings and saves live\n"
           "  --seed N                 seed the random generators\n"
           "  --screenshot-every S DIR PNG of the screen every S seconds of game time\n"
           "  --screenshot-at T1,T2,.. DIR  PNGs at the given game times\n"
           "  --script FILE            replay a pointer/key script (see README)\n"
           "  --trace                  print one line per engine event on stdout\n"
           "  --ads off|simulated      the desktop host's ads (default simulated)\n"
           "  --debug                  the host reports a debug build\n"
           "  --frame-times            print the mean and longest time a frame took (its work, not the wait) at the end\n"
           "  --frame-log FILE         write each frame's game time and work time (ms) to FILE\n"
           "  --assets DIR             use another assets folder\n"
           "  --remote-config URL      fetch the ad configuration from URL (http or https; \"default\": the build's)\n"
           "  --help                   this text\n";
}

// Fills the options as it goes, so after an error some are already set and the record should not
// be used. A repeated option overwrites its earlier value, except that --screenshot-at adds to its
// list. Help wins over mistakes that come after it, not over those before it.
ParseResult parse(int argc, char** argv, Options& o, std::string& error) {
    auto need = [&](int& i, int n) {
        // Checks without moving the index. With argc 3 and an option at index 2, one value would
        // need index 3, so 2 + 1 >= 3 reports it missing. A following option counts as a value:
        // "--scene --debug" names a scene.
        if (i + n >= argc) {
            error = std::string(argv[i]) + " needs " + (n == 1 ? "a value" : "two values");
            return false;
        }
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") return ParseResult::Help;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--debug") {
            o.debug = true;
        } else if (a == "--frame-times") {
            o.frameTimes = true;
        } else if (a == "--frame-log") {
            if (!need(i, 1)) return ParseResult::Error;
            o.frameLog = argv[++i];
        } else if (a == "--seconds") {
            if (!need(i, 1)) return ParseResult::Error;
            if (!toDouble(argv[++i], o.seconds)) {
                error = "--seconds needs a number of seconds";
                return ParseResult::Error;
            }
        } else if (a == "--scene") {
            if (!need(i, 1)) return ParseResult::Error;
            o.scene = argv[++i];
        } else if (a == "--size") {
            if (!need(i, 1)) return ParseResult::Error;
            int w = 0, h = 0;
            char x = 0;
            std::istringstream in(argv[++i]);
            // Reading the height must run into the end of the text: "1280x720" does, while
            // "1280x720p" leaves the p unread and is refused. Both sides must be at least 64, and
            // the options change only after the check.
            if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w < 64 || h < 64 || !in.eof()) {
                error = "--size needs WxH, e.g. 1280x720";
                return ParseResult::Error;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--data-dir") {
            if (!need(i, 1)) return ParseResult::Error;
            o.dataDir = argv[++i];
        } else if (a == "--assets") {
            if (!need(i, 1)) return ParseResult::Error;
            o.assetsDir = argv[++i];
        } else if (a == "--seed") {
            if (!need(i, 1)) return ParseResult::Error;
            const char* s = argv[++i];
            auto [p, ec] = std::from_chars(s, s + std::strlen(s), o.seed);
            // The conversion stops at the first character that is not part of the number, so "12a"
            // leaves p on the a and fails. An empty value or one too large for the seed fails
            // through ec.
            if (ec != std::errc() || *p != '\0') {
                error = "--seed needs a whole number";
                return ParseResult::Error;
            }
            // Lets a seed that was given be told apart from the field's initial value.
            o.seeded = true;
        } else if (a == "--screenshot-every") {
            if (!need(i, 2)) return ParseResult::Error;
            if (!toDouble(argv[++i], o.screenshotEvery) || o.screenshotEvery <= 0) {
                error = "--screenshot-every needs a positive number of seconds";
                return ParseResult::Error;
            }
            // The small slack admits a rounded 1/60 such as 0.016666666, while 0.0166 is refused.
            if (o.screenshotEvery < kFrame - 1e-9) {
                error = "--screenshot-every needs at least one frame (1/60 s)";
                return ParseResult::Error;
            }
            o.screenshotDir = argv[++i];
        } else if (a == "--screenshot-at") {
            if (!need(i, 2)) return ParseResult::Error;
            std::string list = argv[++i];
            std::stringstream ss(list);
            std::string item;
            // "0.5,2,10" gives three times. An empty piece, as in "1,,2", is an error, but a
            // single trailing comma adds no piece.
            while (std::getline(ss, item, ',')) {
                double t = 0;
                if (!toDouble(item, t) || !std::isfinite(t)) {
                    error = "--screenshot-at needs times like 0.5,2,10";
                    return ParseResult::Error;
                }
                // Counts the times of repeated --screenshot-at options together, since they share
                // one list.
                if (o.screenshotAt.size() >= kMaxListedShots) {
                    error = "--screenshot-at takes at most " + std::to_string(kMaxListedShots) + " times";
                    return ParseResult::Error;
                }
                o.screenshotAt.push_back(t);
            }
            // The folder is shared with --screenshot-every; when both are given, the later one
            // decides where all pictures go.
            o.screenshotDir = argv[++i];
        } else if (a == "--script") {
            if (!need(i, 1)) return ParseResult::Error;
            o.script = argv[++i];
        } else if (a == "--ads") {
            if (!need(i, 1)) return ParseResult::Error;
            o.ads = argv[++i];
            if (o.ads != "off" && o.ads != "simulated") {
                error = "--ads is off or simulated";
                return ParseResult::Error;
            }
        } else if (a == "--remote-config") {
            if (!need(i, 1)) return ParseResult::Error;
            o.remoteConfig = argv[++i];
            if (o.remoteConfig != "default" && o.remoteConfig.rfind("http://", 0) != 0 &&
                o.remoteConfig.rfind("https://", 0) != 0) {
                error = "--remote-config needs an http:// or https:// address, or default";
                return ParseResult::Error;
            }
        } else {
            // Also catches bare words, as no argument is taken by position.
            error = "unknown option " + a;
            return ParseResult::Error;
        }
    }
    // Reached with no arguments as well, leaving the options as the caller passed them.
    return ParseResult::Run;
}

}  // namespace app

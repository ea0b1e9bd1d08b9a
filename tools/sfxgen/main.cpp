// sfxgen: renders the game's sound clips from their recipes.
//
//   sfxgen --recipes DIR --out DIR [--stamp FILE] [--stats] [KEY...]
//
// Writes OUT/<key>.wav for every recipe (or just the keys named). --stats prints length, peak
// and RMS per clip. The stamp file is touched only when every clip was written, so a broken
// recipe makes the build try again next time. Exit code 1 if any clip failed, 2 on bad usage.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "sfxgen/recipe.hpp"
#include "sfxgen/synth.hpp"
#include "sfxgen/wav.hpp"

namespace {

int usage(const char* why) {
    std::fprintf(
        stderr,
        "sfxgen: %s\nusage: sfxgen --recipes DIR --out DIR [--stamp FILE] [--stats] [KEY...]\n",
        why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace eng::sfx;
    fs::path recipes, out, stamp;
    bool stats = false;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](fs::path& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "--recipes") {
            if (!value(recipes)) return usage("--recipes needs a folder");
        } else if (a == "--out") {
            if (!value(out)) return usage("--out needs a folder");
        } else if (a == "--stamp") {
            if (!value(stamp)) return usage("--stamp needs a file");
        } else if (a == "--stats") {
            stats = true;
        } else if (a.starts_with("--")) {
            return usage(("unknown option " + a).c_str());
        } else {
            only.push_back(a);
        }
    }
    if (recipes.empty() || out.empty()) return usage("--recipes and --out are required");

    RecipeBook book(recipes);
    if (book.keys().empty()) {
        eng::log::write("sfxgen: no recipes in " + recipes.string());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        eng::log::write("sfxgen: cannot create " + out.string() + ": " + ec.message());
        return 1;
    }
    std::vector<std::string> keys = only.empty() ? book.keys() : only;
    int failed = 0;
    for (const std::string& key : keys) {
        auto clip = book.render(key);
        if (!clip || !writeWav(out / (key + ".wav"), clip->samples)) {
            ++failed;
            continue;
        }
        if (stats)
            std::printf("%-14s %6.2f s  peak %6.1f dBFS  rms %6.1f dBFS%s\n", key.c_str(),
                        static_cast<double>(clip->samples.size()) / kSampleRate,
                        static_cast<double>(gainToDb(peak(clip->samples))),
                        static_cast<double>(gainToDb(rms(clip->samples))),
                        clip->loop ? "  loop" : "");
    }
    if (failed) {
        eng::log::write("sfxgen: " + std::to_string(failed) + " clip(s) failed");
        return 1;
    }
    if (!stamp.empty()) {
        std::ofstream s(stamp, std::ios::trunc);
        s << keys.size() << " clips\n";
    }
    return 0;
}

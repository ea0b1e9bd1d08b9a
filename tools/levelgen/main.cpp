// levelgen: makes the difference game's 233 levels from our drawings and writes them under the
// assets folder: Sprite/diff/target/full/lvlN.sprite.json (the picture), Sprite/diff/target/
// lvlN.sprites.json (its patches) and data.json (the level table). Run it after changing a
// drawing or the generator; the output is committed. --sheet and --pair draw contact sheets of
// what is written instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/log.hpp"
#include "engine/core/sprite.hpp"
#include "engine/render/sprites.hpp"
#include "levels.hpp"

namespace {

// Contact sheets for people to look at, drawn from the shipped files as the game draws them.
struct Sheet {
    // Every byte of px starts at 235, so untouched pixels are light grey with alpha 235, while put
    // makes each pixel it touches opaque.
    int w, h;
    std::vector<std::uint8_t> px;
    Sheet(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 4, 235) {}
    // Blends src over the sheet by its straight alpha with its top left corner at x0, y0, cutting
    // off what falls outside. For example, a source value of 100 with alpha 128 over 235 gives
    // 50.2 + 117.0, stored as 167. src must hold sw * sh RGBA pixels.
    void put(const std::vector<std::uint8_t>& src, int sw, int sh, int x0, int y0) {
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                int tx = x0 + x, ty = y0 + y;
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                const std::uint8_t* s = &src[(static_cast<size_t>(y) * sw + x) * 4];
                std::uint8_t* d = &px[(static_cast<size_t>(ty) * w + tx) * 4];
                float a = s[3] / 255.0f;
                for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(s[k] * a + d[k] * (1 - a));
                d[3] = 255;
            }
    }
    bool save(const std::string& file) {
        // The surface borrows px instead of copying it, so px must stay alive and keep its size
        // until the surface is freed; freeing it leaves the pixels to the vector. RGBA32 means
        // byte order R, G, B, A on every machine.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
        bool ok = s && IMG_SavePNG(s, file.c_str()) == 0;
        if (s) SDL_FreeSurface(s);
        return ok;
    }
};

bool drawSprite(const std::string& name, float scale, std::vector<std::uint8_t>& px, int& w, int& h) {
    return eng::render::pixelsOf(eng::Sprite::load(name), scale, px, w, h);
}

// Every tenth level's picture.
bool everyTenth(const std::string& out) {
    const float k = 0.4f;
    // A cell is the level picture at scale 0.4: 570 * 0.4 = 228 and 640 * 0.4 = 256. Change k and
    // the cell size together, or neighbours overlap.
    const int cw = 228, ch = 256, gap = 12, cols = 6;
    // Both divisions round up: 233 levels give n = 24, the last index being 230, and 24 cells in 6
    // columns give 4 rows.
    int n = (levels::kLevels + 9) / 10, rows = (n + cols - 1) / cols;
    Sheet sheet(cols * (cw + gap) + gap, rows * (ch + gap) + gap);
    for (int i = 0; i < n; ++i) {
        std::vector<std::uint8_t> px;
        int w, h;
        if (!drawSprite(levels::fullSprite(i * 10), k, px, w, h)) return false;
        sheet.put(px, w, h, gap + (i % cols) * (cw + gap), gap + (i / cols) * (ch + gap));
    }
    return sheet.save(out);
}

// One level's picture beside the copy with its patches laid on, as the game lays them.
bool pair(int index, const nlohmann::json& table, const std::string& out) {
    // index counts from 0 here, unlike the level number on the command line. The picture goes on
    // the sheet twice, and the patches are then drawn over the right-hand copy.
    std::vector<std::uint8_t> px;
    int w, h;
    if (!drawSprite(levels::fullSprite(index), 1, px, w, h)) return false;
    const int gap = 20;
    Sheet sheet(2 * w + 3 * gap, h + 2 * gap);
    sheet.put(px, w, h, gap, gap);
    sheet.put(px, w, h, 2 * gap + w, gap);
    int shown = 0;
    for (const auto& n : table["level"][static_cast<size_t>(index)]["filenames"]) {
        // The test comes before the increment takes effect, so nine patches are laid and the loop
        // stops at the tenth name.
        if (shown++ == 9) break;
        std::string file = n.get<std::string>();
        int cx, cy, pw, ph;
        std::vector<std::uint8_t> patch;
        if (!levels::patchCentre(file, cx, cy) || !drawSprite(levels::patchSprite(file), 1, patch, pw, ph))
            return false;
        // The file name gives the patch's centre, but put wants a corner, so half the patch size
        // is taken off. With a centre of 120, 340, a 60 by 60 patch and a picture 570 wide, the
        // corner is x = 40 + 570 + 120 - 30 = 700, y = 20 + 340 - 30 = 330.
        sheet.put(patch, pw, ph, 2 * gap + w + cx - pw / 2, gap + cy - ph / 2);
    }
    return sheet.save(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets, sheet, pairOut;
    int pairLevel = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--assets") && i + 1 < argc)
            assets = argv[++i];
        else if (!std::strcmp(argv[i], "--sheet") && i + 1 < argc)
            sheet = argv[++i];
        else if (!std::strcmp(argv[i], "--pair") && i + 2 < argc) {
            // Turns the level number into an index. Text that is not a number becomes 0 and then
            // -1, which the range check below refuses.
            pairLevel = std::atoi(argv[++i]) - 1;
            pairOut = argv[++i];
        } else {
            std::fprintf(stderr, "usage: levelgen --assets DIR [--sheet OUT.png] [--pair LEVEL OUT.png]\n");
            return 2;
        }
    }
    if (assets.empty()) {
        std::fprintf(stderr, "usage: levelgen --assets DIR\n");
        return 2;
    }
    // The roots must be set before anything is drawn or generated, since drawings and sizes are
    // looked up through them.
    eng::res::setRoots({assets});
    // Log lines are collected from here on, and in both modes a single one is enough to make the
    // exit code 1.
    eng::log::Capture logs(true);
    if (!sheet.empty() || !pairOut.empty()) {
        // Pictures of what is already written; nothing is made anew.
        auto table = eng::res::json("data");
        // The table is tested first because pair dereferences it. With both options given, the
        // pair is drawn only if the sheet was saved.
        bool ok = table && (sheet.empty() || everyTenth(sheet)) &&
                  (pairOut.empty() || (pairLevel >= 0 && pairLevel < levels::kLevels && pair(pairLevel, *table, pairOut)));
        for (auto& line : logs.lines()) std::fprintf(stderr, "log: %s\n", line.c_str());
        return ok && logs.lines().empty() ? 0 : 1;
    }
    // Every level is kept until the end because the level table is written from all of them at
    // once.
    std::vector<levels::Level> all;
    int problems = 0;
    for (int i = 0; i < levels::kLevels; ++i) {
        all.push_back(levels::generate(i));
        const auto& l = all.back();
        // A level short of patches is counted as a problem but still written, so its files can be
        // looked at; only the exit code tells of it.
        if (static_cast<int>(l.patches.size()) < levels::kPatchesMin) {
            std::fprintf(stderr, "level %d: only %zu patches\n", i + 1, l.patches.size());
            ++problems;
        }
        double share = 0;
        for (auto& p : l.patches) share += p.changedShare;
        std::printf("level %3d  %-9s %2zu patches, mean changed share %.2f\n", i + 1,
                    l.background.c_str(), l.patches.size(), l.patches.empty() ? 0 : share / l.patches.size());
        levels::writeLevel(l, assets);
    }
    std::ofstream(assets + "/data.json") << levels::levelTable(all).dump(1) << "\n";
    for (auto& line : logs.lines()) {
        std::fprintf(stderr, "log: %s\n", line.c_str());
        ++problems;
    }
    return problems ? 1 : 0;
}

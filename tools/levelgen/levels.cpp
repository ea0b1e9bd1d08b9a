/*
 * Builds spot-the-difference levels: a full picture put together from library drawings on a scene
 * background, and small patches that each show one change to it. For each attempt, generate makes
 * a Builder, which lays out the things and proposes changes; crop cuts the patch and measure
 * decides whether it is visible enough. The results are written as JSON files by writeLevel and
 * listed by levelTable, while checkTable and checkLevel read such data and report problems as
 * text. Random numbers are seeded from level and attempt, so a level comes out the same every
 * time.
 */
#include "levels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "engine/render/sprites.hpp"

namespace levels {

using eng::res::Composition;
using Layer = Composition::Layer;

// Levels count from 0 and files from 201, so index 0 is lvl201.
std::string fullSprite(int index) {
    return "Sprite/diff/target/full/lvl" + std::to_string(index + 201);
}
// Patch 3 of level 0 centred on 120, 88 is lvl201/p03_120-88. The file name is where the patch's
// position is kept, and patchCentre reads it back.
std::string patchFile(int index, int k, int cx, int cy) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "lvl%d/p%02d_%d-%d", index + 201, k, cx, cy);
    return buf;
}
std::string patchSprite(const std::string& file) { return "Sprite/diff/target/" + file; }

// Works from the end of the name, so earlier underscores and dashes do no harm. Both numbers need
// at least one digit, and x and y are left alone when the result is false.
bool patchCentre(const std::string& file, int& x, int& y) {
    size_t us = file.rfind('_'), dash = file.rfind('-');
    if (us == file.npos || dash == file.npos || dash < us + 2 || dash + 1 >= file.size())
        return false;
    auto digits = [](const std::string& s) {
        // At most five digits, so std::stoi below can neither fail nor overflow.
        return !s.empty() && s.size() < 6 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::string xs = file.substr(us + 1, dash - us - 1), ys = file.substr(dash + 1);
    if (!digits(xs) || !digits(ys)) return false;
    x = std::stoi(xs);
    y = std::stoi(ys);
    return true;
}

namespace {

// splitmix64: the same numbers everywhere (the standard distributions are not).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // The top 53 bits divided by 2^53: a double holds them exactly, and the result is at least 0
    // and below 1.
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double a, double b) { return a + (b - a) * uniform(); }
    // n must be above zero. The remainder favours low values by an amount far too small to matter
    // for short lists.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(double p) { return uniform() < p; }

private:
    std::uint64_t s_;
};

// One bit for each scene, so a drawing can suit several and a single & tests for a match.
enum Theme : unsigned {
    kKitchen = 1, kPicnic = 2, kGarden = 4, kBeach = 8, kFarm = 16, kParty = 32, kStand = 64,
    kPlayroom = 128,
};

struct Drawing {
    const char* name;
    double height;  // its usual height in the picture
    bool flies;     // hangs or flies instead of standing on a surface
    unsigned themes;
    // 0 stands for no kin; replacement finds no recolour for such a drawing.
    int kin;        // drawings of one kin differ in shape and colour: the recolour change
};

// The library the pictures are made of.
const std::vector<Drawing>& drawings() {
    static const std::vector<Drawing> d = {
        {"apple", 66, false, kKitchen | kPicnic | kGarden | kFarm | kStand, 1},
        {"pear", 70, false, kKitchen | kPicnic | kFarm | kStand, 1},
        {"banana", 46, false, kKitchen | kPicnic | kStand, 0},
        {"orange", 60, false, kKitchen | kPicnic | kBeach | kStand, 2},
        {"lemon", 48, false, kKitchen | kPicnic | kBeach | kStand, 2},
        {"strawberry", 60, false, kPicnic | kGarden | kFarm | kParty, 3},
        {"cherries", 64, false, kKitchen | kPicnic | kGarden | kParty, 3},
        {"watermelon", 46, false, kPicnic | kBeach | kParty, 0},
        {"carrot", 82, false, kKitchen | kGarden | kFarm, 0},
        {"tomato", 56, false, kKitchen | kGarden | kFarm, 0},
        {"broccoli", 72, false, kKitchen | kGarden, 0},
        {"cheese", 52, false, kKitchen | kPicnic | kStand, 0},
        {"bread", 50, false, kKitchen | kPicnic | kStand, 0},
        {"cupcake", 74, false, kPicnic | kParty | kStand, 4},
        {"icecream", 92, false, kBeach | kParty | kStand, 4},
        {"donut", 52, false, kPicnic | kParty | kStand, 5},
        {"cookie", 56, false, kKitchen | kPicnic | kParty | kPlayroom, 5},
        {"lollipop", 96, false, kBeach | kParty | kPlayroom, 0},
        {"egg", 58, false, kKitchen | kFarm, 0},
        {"pizza", 66, false, kPicnic | kParty | kStand, 0},
        {"sandwich", 54, false, kPicnic | kStand, 0},
        {"hotdog", 40, false, kPicnic | kParty | kStand, 0},
        {"burger", 60, false, kPicnic | kParty | kStand, 0},
        {"grapes", 76, false, kPicnic | kFarm, 0},
        {"pumpkin", 66, false, kFarm | kGarden, 0},
        {"mushroom", 60, false, kGarden | kFarm, 0},
        {"cup", 56, false, kKitchen | kPicnic | kParty, 6},
        {"mug", 60, false, kKitchen | kPlayroom | kStand, 6},
        {"teapot", 66, false, kKitchen | kPicnic, 0},
        {"bowl", 40, false, kKitchen | kPicnic, 0},
        {"pot", 62, false, kKitchen, 0},
        {"pan", 36, false, kKitchen, 0},
        {"jar", 72, false, kKitchen | kStand, 0},
        {"milk", 82, false, kKitchen | kFarm | kStand, 0},
        {"ketchup", 86, false, kKitchen | kPicnic | kStand, 0},
        {"mustard", 86, false, kKitchen | kPicnic | kStand, 0},
        {"toaster", 62, false, kKitchen, 0},
        {"spoon", 84, false, kKitchen, 0},
        {"cactus", 86, false, kKitchen | kStand | kPlayroom, 0},
        {"ball", 64, false, kGarden | kBeach | kPlayroom | kParty, 0},
        {"gift", 72, false, kParty | kPlayroom, 7},
        {"drum", 60, false, kPlayroom | kParty, 7},
        {"partyhat", 72, false, kParty | kPlayroom, 0},
        {"teddy", 82, false, kPlayroom | kParty, 0},
        {"car", 52, false, kPlayroom, 0},
        {"duck", 58, false, kPlayroom | kBeach | kFarm, 8},
        {"chick", 48, false, kFarm | kGarden, 8},
        {"blocks", 60, false, kPlayroom, 0},
        {"tulip", 88, false, kGarden | kPicnic | kFarm, 9},
        {"daisy", 88, false, kGarden | kPicnic | kFarm, 9},
        {"sunflower", 116, false, kGarden | kFarm, 0},
        {"snail", 42, false, kGarden, 0},
        {"wateringcan", 58, false, kGarden, 0},
        {"bucket", 60, false, kBeach | kGarden, 0},
        {"spade", 86, false, kBeach | kGarden, 0},
        {"shell", 46, false, kBeach, 10},
        {"starfish", 56, false, kBeach, 10},
        {"sandcastle", 86, false, kBeach, 0},
        {"umbrella", 136, false, kBeach, 0},
        {"crab", 48, false, kBeach, 0},
        {"hen", 82, false, kFarm, 0},
        {"pig", 72, false, kFarm, 11},
        {"sheep", 76, false, kFarm, 11},
        {"bush", 66, false, kGarden | kFarm | kPicnic, 0},
        {"clock", 72, true, kKitchen | kPlayroom | kStand, 0},
        {"balloon", 96, true, kParty | kPlayroom | kPicnic, 12},
        {"balloon_heart", 96, true, kParty | kPlayroom | kPicnic, 12},
        {"kite", 96, true, kPicnic | kBeach | kGarden | kPlayroom, 0},
        {"butterfly", 52, true, kGarden | kPicnic | kFarm, 13},
        {"bee", 42, true, kGarden | kPicnic | kFarm, 13},
        {"bird", 50, true, kGarden | kPicnic | kBeach | kFarm, 0},
        {"fish", 44, true, kBeach, 0},
        {"cloud", 56, true, kPicnic | kGarden | kBeach | kFarm, 0},
        {"sun", 70, true, kPlayroom, 0},  // a wall picture: the sky scenes have their own sun
    };
    return d;
}

// Things stand with their bottom on the baseline, between x0 and x1 and no taller than maxH.
struct Surface {
    double baseline, x0, x1, maxH;
};
struct Scene {
    const char* name;
    unsigned theme;
    std::vector<Surface> surfaces;
    Rect air;  // where flying and hanging things go; empty for none
    // How many to aim for; the harder half of the levels asks for one more.
    int fliers;
};

// Coordinates are those of the unmirrored picture, and mx turns them round when needed.
// Builder::sceneFor takes the level number modulo 8, so the list has to hold eight scenes.
const std::vector<Scene>& scenes() {
    static const std::vector<Scene> s = {
        {"kitchen", kKitchen, {{166, 20, 550, 120}, {300, 20, 550, 110}, {442, 16, 554, 120}}, {30, 16, 230, 120}, 1},
        {"picnic", kPicnic, {{300, 20, 550, 90}, {430, 70, 500, 110}, {510, 50, 520, 120}, {600, 30, 540, 140}}, {20, 20, 530, 200}, 3},
        {"garden", kGarden, {{335, 10, 560, 150}, {470, 10, 560, 150}, {615, 10, 560, 150}}, {20, 20, 530, 180}, 3},
        {"beach", kBeach, {{385, 10, 560, 150}, {495, 10, 560, 150}, {615, 10, 560, 150}}, {20, 20, 410, 190}, 3},
        {"farm", kFarm, {{340, 210, 560, 110}, {470, 10, 560, 140}, {615, 10, 560, 150}}, {220, 20, 330, 150}, 2},
        {"party", kParty, {{248, 20, 550, 130}, {418, 16, 554, 140}, {615, 16, 554, 130}}, {20, 270, 530, 130}, 3},
        {"stand", kStand, {{278, 20, 550, 120}, {448, 16, 554, 150}, {625, 16, 554, 130}}, {20, 300, 530, 140}, 2},
        {"playroom", kPlayroom, {{198, 20, 550, 120}, {470, 20, 550, 140}, {615, 20, 550, 160}}, {20, 220, 530, 190}, 3},
    };
    return s;
}

// Rounds to the nearest half, so a thing 45 wide that starts at 10 can have its centre at 32.5 and
// its edges on whole pixels. Halves are exact in float and in the text that number writes, which
// the exact comparison in checkLevel needs.
double half(double v) { return std::round(v * 2) / 2; }

struct Thing {
    int drawing;
    double x, y, w, h;  // centre and size, picture units
    // In degrees, about the centre.
    double turn = 0;
    bool flip = false;
    // Takes the upright height even for a turned thing.
    double bottom() const { return y + h / 2; }
};

// Extent of a thing as drawn (turned boxes grow).
void bounds(const Thing& t, double& x0, double& y0, double& x1, double& y1) {
    double r = t.turn * 3.14159265358979323846 / 180.0;
    double c = std::abs(std::cos(r)), s = std::abs(std::sin(r));
    double ex = c * t.w / 2 + s * t.h / 2, ey = s * t.w / 2 + c * t.h / 2;
    x0 = t.x - ex;
    x1 = t.x + ex;
    y0 = t.y - ey;
    y1 = t.y + ey;
}

// True when the gap is smaller than `margin` in both directions. With a margin of 0, boxes that
// only touch do not meet.
bool boxesMeet(const Thing& a, const Thing& b, double margin) {
    double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    bounds(a, ax0, ay0, ax1, ay1);
    bounds(b, bx0, by0, bx1, by1);
    return ax0 - margin < bx1 && bx0 - margin < ax1 && ay0 - margin < by1 && by0 - margin < ay1;
}

// Width over height, remembered per drawing for the whole run. A drawing that cannot be found
// counts as square, and that answer is remembered too.
double aspect(int drawing) {
    static std::map<int, double> cache;
    if (auto it = cache.find(drawing); it != cache.end()) return it->second;
    auto info = eng::res::sprite(std::string("Sprite/diff/objects/") + drawings()[drawing].name);
    double a = info && info->height > 0 ? info->width / info->height : 1.0;
    cache[drawing] = a;
    return a;
}

// A drawing's average colour, for choosing swaps that stand out early and blend in later.
struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb colourOf(int drawing) {
    static std::map<int, Rgb> cache;
    if (auto it = cache.find(drawing); it != cache.end()) return it->second;
    eng::Sprite s = eng::Sprite::load(std::string("Sprite/diff/objects/") + drawings()[drawing].name);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    Rgb c;
    if (eng::render::pixelsOf(s, 0.5f, px, w, h)) {
        double n = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4) {
            // Weighted by alpha, so the empty area around a drawing does not pull the average. A
            // drawing without visible pixels stays black.
            double a = px[i + 3] / 255.0;
            c.r += px[i] * a;
            c.g += px[i + 1] * a;
            c.b += px[i + 2] * a;
            n += a;
        }
        if (n > 0) c = {c.r / n, c.g / n, c.b / n};
    }
    cache[drawing] = c;
    return c;
}
// Straight distance between the average colours: 0 for equal ones, about 441 between black and
// white.
double colourDistance(int a, int b) {
    Rgb x = colourOf(a), y = colourOf(b);
    return std::sqrt((x.r - y.r) * (x.r - y.r) + (x.g - y.g) * (x.g - y.g) + (x.b - y.b) * (x.b - y.b));
}

Layer layerOf(const Thing& t) {
    Layer l;
    l.sprite = std::string("Sprite/diff/objects/") + drawings()[t.drawing].name;
    l.x = static_cast<float>(t.x);
    l.y = static_cast<float>(t.y);
    l.w = static_cast<float>(t.w);
    l.h = static_cast<float>(t.h);
    l.turn = static_cast<float>(t.turn);
    l.flip = t.flip;
    return l;
}

// One generation attempt's whole state.
struct Builder {
    int index;
    double d;  // 0 at the first level, 1 at the last: how hard
    Rng rng;
    // Points into the static list of scenes, so it stays valid as long as the program runs.
    const Scene& scene;
    bool mirrored;
    std::vector<Thing> things;  // drawing order
    // How often each drawing has been taken, by index. pick and replacement use it to steer
    // towards drawings not shown yet.
    std::vector<int> uses;

    // The attempt goes into the seed but not into the scene or the mirroring: a retry gives a new
    // layout of the same scene. Levels 0 to 7 are plain, 8 to 15 mirrored, and so on.
    Builder(int i, int attempt)
        : index(i),
          d(i / static_cast<double>(kLevels - 1)),
          rng(0x5eed0000ull + static_cast<std::uint64_t>(i) * 7919u + static_cast<std::uint64_t>(attempt) * 104729u),
          scene(scenes()[sceneFor(i)]),
          mirrored(((i / 8) % 2) == 1),
          uses(drawings().size(), 0) {}

    // Every run of eight levels shows the eight scenes in a shuffled order; the next eight
    // show them mirrored.
    static size_t sceneFor(int i) {
        // Seeded by the group of eight alone, so the eight levels of a group build the same order
        // and each takes its own place in it. With the level number in the seed, scenes could
        // repeat within a group.
        Rng order(0xbac0ull + static_cast<std::uint64_t>(i / 8));
        std::vector<size_t> perm(scenes().size());
        for (size_t k = 0; k < perm.size(); ++k) perm[k] = k;
        // A Fisher-Yates shuffle: position k swaps with one from 0 to k, itself included, which
        // makes all orders about equally likely.
        for (size_t k = perm.size() - 1; k > 0; --k)
            std::swap(perm[k], perm[static_cast<size_t>(order.below(static_cast<int>(k + 1)))]);
        return perm[static_cast<size_t>(i % 8)];
    }

    // For centres only. A left edge passed through here would come out as a right edge.
    double mx(double x) const { return mirrored ? kWidth - x : x; }

    // Indices of the drawings that suit this scene and either stand or fly, as asked.
    std::vector<int> pool(bool flies) const {
        std::vector<int> out;
        for (size_t k = 0; k < drawings().size(); ++k) {
            const auto& dr = drawings()[k];
            if (dr.flies == flies && (dr.themes & scene.theme)) out.push_back(static_cast<int>(k));
        }
        return out;
    }

    // Favours drawings not yet used, so a picture is varied.
    int pick(const std::vector<int>& from, int avoid = -1) {
        double total = 0;
        std::vector<double> w(from.size());
        for (size_t k = 0; k < from.size(); ++k) {
            w[k] = from[k] == avoid ? 0 : 1.0 / (1 + 4 * uses[static_cast<size_t>(from[k])]);
            total += w[k];
        }
        double r = rng.uniform() * total;
        for (size_t k = 0; k < from.size(); ++k) {
            // The weight test matters when the roll is exactly 0, which would otherwise pick an
            // avoided first entry.
            if ((r -= w[k]) <= 0 && w[k] > 0) return from[k];
        }
        // Reached when rounding leaves a little of r over, or when `avoid` was the only choice and
        // the weights are all zero.
        return from.back();
    }

    // From 1.3 times the usual size at the first level down to 0.85 at the last.
    double sizeFactor() const { return 1.3 - 0.45 * d; }

    // Fills each surface from left to right, sorts the standing things by depth, then looks for
    // free places in the air. It adds to `things` and `uses`, so it runs once, on a fresh Builder,
    // before any change is proposed.
    void layout() {
        auto standing = pool(false);
        for (const auto& s : scene.surfaces) {
            double cursor = s.x0 + rng.range(0, 24);
            int last = -1;
            for (;;) {
                bool placed = false;
                // A drawing too wide for the space left may be followed by a narrower one, so a
                // surface counts as full only after four misses in a row.
                for (int tries = 0; tries < 4 && !placed; ++tries) {
                    int dr = pick(standing, last);
                    // The height is capped first and the width follows from it, so a drawing under
                    // a low shelf shrinks in proportion.
                    double h = std::round(std::min(s.maxH, drawings()[static_cast<size_t>(dr)].height *
                                                               sizeFactor() * rng.range(0.9, 1.12)));
                    double w = std::round(h * aspect(dr));
                    if (cursor + w > s.x1) continue;
                    // The cursor stays in unmirrored coordinates; only the finished centre goes
                    // through mx.
                    Thing t{dr, half(mx(cursor + w / 2)), half(s.baseline - h / 2), w, h};
                    things.push_back(t);
                    ++uses[static_cast<size_t>(dr)];
                    last = dr;
                    // Gaps run from 18 to 52 at the first level and from 6 to 24 at the last, so
                    // later pictures are fuller.
                    cursor += w + rng.range(18 - 12 * d, 52 - 28 * d);
                    placed = true;
                }
                if (!placed) break;
            }
        }
        // Back to front: what stands lower in the picture is nearer.
        std::stable_sort(things.begin(), things.end(),
                         [](const Thing& a, const Thing& b) { return a.bottom() < b.bottom(); });
        auto flying = pool(true);
        if (flying.empty() || scene.air.w <= 0) return;
        int want = scene.fliers + (d > 0.5 ? 1 : 0);
        std::vector<Thing> air;
        // Stops after 60 tries, so a crowded picture may get fewer flying things than wanted.
        for (int tries = 0; tries < 60 && static_cast<int>(air.size()) < want; ++tries) {
            int dr = pick(flying);
            double h = std::round(drawings()[static_cast<size_t>(dr)].height * sizeFactor() * rng.range(0.9, 1.1));
            double w = std::round(h * aspect(dr));
            if (w > scene.air.w || h > scene.air.h) continue;
            double x = mx(rng.range(scene.air.x + w / 2, scene.air.x + scene.air.w - w / 2));
            double y = rng.range(scene.air.y + h / 2, scene.air.y + scene.air.h - h / 2);
            Thing t{dr, half(x), half(y), w, h};
            bool clear = true;
            // Things in the air keep 10 units from each other and 6 from standing things; unlike
            // those on neighbouring surfaces, they do not overlap at this stage.
            for (auto& o : air) clear = clear && !boxesMeet(t, o, 10);
            for (auto& o : things) clear = clear && !boxesMeet(t, o, 6);
            if (!clear) continue;
            air.push_back(t);
            ++uses[static_cast<size_t>(dr)];
        }
        // Things in the air hang behind the things that stand.
        things.insert(things.begin(), air.begin(), air.end());
    }

    // Layers are drawn in list order, so the background comes first. The same function draws the
    // original and the changed list, which keeps everything but the change identical.
    Composition compose(const std::vector<Thing>& list) const {
        Composition c;
        c.width = kWidth;
        c.height = kHeight;
        Layer bg;
        bg.sprite = std::string("Sprite/diff/bg/") + scene.name;
        bg.x = kWidth / 2.0f;
        bg.y = kHeight / 2.0f;
        bg.w = kWidth;
        bg.h = kHeight;
        bg.flip = mirrored;
        c.layers.push_back(bg);
        for (const auto& t : list) c.layers.push_back(layerOf(t));
        return c;
    }

    // The rectangle a change needs: what was there and what is there, padded, at least the
    // level's minimum size, even-sized so the centre falls on a pixel.
    std::optional<Rect> rectFor(const std::vector<const Thing*>& parts) const {
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const Thing* t : parts) {
            double a, b, c, e;
            bounds(*t, a, b, c, e);
            x0 = std::min(x0, a);
            y0 = std::min(y0, b);
            x1 = std::max(x1, c);
            y1 = std::max(y1, e);
        }
        // The padding of 4 is cut at the picture's edge before the size is taken. Extents of 10 to
        // 50 become 6 to 54, which is 48 wide; if the minimum were 60, the rectangle would run
        // from 0 to 60 around the same middle.
        x0 = std::max(0.0, x0 - 4);
        y0 = std::max(0.0, y0 - 4);
        x1 = std::min<double>(kWidth, x1 + 4);
        y1 = std::min<double>(kHeight, y1 + 4);
        int side = minPatchSide(index);
        int w = std::max(side, static_cast<int>(std::ceil(x1 - x0)));
        int h = std::max(side, static_cast<int>(std::ceil(y1 - y0)));
        w += w % 2;
        h += h % 2;
        // A change that needs more than half the picture in either direction is refused.
        if (w > kWidth / 2 || h > kHeight / 2) return std::nullopt;
        Rect r{static_cast<int>(std::floor((x0 + x1) / 2 - w / 2.0)),
               static_cast<int>(std::floor((y0 + y1) / 2 - h / 2.0)), w, h};
        // Near an edge the rectangle slides inwards and keeps its size, so it cannot fall below
        // the minimum.
        r.x = std::clamp(r.x, 0, kWidth - w);
        r.y = std::clamp(r.y, 0, kHeight - h);
        return r;
    }

    const char* chooseKind() {
        // Early: things vanish, appear or become something else; later they shift a little.
        struct Weight {
            const char* kind;
            double early, late;
        };
        static const Weight table[] = {{"missing", 3, 1},   {"added", 2, 1},  {"swapped", 3, 2},
                                       {"recoloured", 2, 2}, {"resized", 2, 3}, {"turned", 1, 3}};
        // Each weight moves in a straight line from early to late as d grows. "missing" has 3 of
        // 13 at the first level and 1 of 12 at the last, while "turned" goes from 1 of 13 to 3 of
        // 12.
        double total = 0;
        for (auto& w : table) total += w.early + (w.late - w.early) * d;
        double r = rng.uniform() * total;
        for (auto& w : table)
            if ((r -= w.early + (w.late - w.early) * d) <= 0) return w.kind;
        // Only rounding leads here, when a little of r is left after the last entry.
        return "turned";
    }

    // A replacement of the same sort (standing or flying): early the most different in
    // colour of a few, later the closest.
    int replacement(int of, bool kin) {
        const auto& src = drawings()[static_cast<size_t>(of)];
        std::vector<int> cands;
        for (size_t k = 0; k < drawings().size(); ++k) {
            const auto& dr = drawings()[k];
            if (static_cast<int>(k) == of || dr.flies != src.flies) continue;
            // A recolour takes only drawings of the same kin, and a swap leaves those out, so the
            // two kinds of change stay distinct.
            if (kin ? (src.kin == 0 || dr.kin != src.kin) : (src.kin != 0 && dr.kin == src.kin))
                continue;
            // A recolour may leave the scene's theme: a cup in the picnic can become a mug, which
            // is not a picnic drawing itself.
            if (!kin && !(dr.themes & scene.theme)) continue;
            cands.push_back(static_cast<int>(k));
        }
        // The caller takes -1 to mean that this change is not possible here.
        if (cands.empty()) return -1;
        int best = -1;
        double bestScore = 0;
        // Five random draws, repeats allowed, instead of the best of all, so the same drawing does
        // not always get the same replacement.
        for (int k = 0; k < 5; ++k) {
            int c = cands[static_cast<size_t>(rng.below(static_cast<int>(cands.size())))];
            // Colour distances end near 441, so with a penalty of 150 per use, three uses outweigh
            // any gain in colour.
            double dist = colourDistance(of, c);
            // Drawings the picture already shows are poor swaps: the same crab five times.
            double score = (d < 0.5 ? dist : -dist) - 150.0 * uses[static_cast<size_t>(c)];
            if (best < 0 || score > bestScore) best = c, bestScore = score;
        }
        // Counted even if the change is turned down later, so further tries lean towards other
        // drawings.
        ++uses[static_cast<size_t>(best)];
        return best;
    }

    // One candidate change of thing `at` (or an added thing); the new list of things and the
    // rectangle it needs.
    bool change(size_t at, const char* kind, std::vector<Thing>& out, Rect& rect) {
        out = things;
        const Thing before = things[at];
        Thing after = before;
        std::string k = kind;
        if (k == "missing") {
            out.erase(out.begin() + static_cast<ptrdiff_t>(at));
            auto r = rectFor({&before});
            if (!r) return false;
            rect = *r;
            return true;
        }
        // Here `at` only tells whether the new thing stands or flies; the thing itself is not
        // touched.
        if (k == "added") {
            const auto& src = drawings()[static_cast<size_t>(before.drawing)];
            auto from = pool(src.flies);
            for (int tries = 0; tries < 24; ++tries) {
                int dr = pick(from);
                Thing t;
                t.drawing = dr;
                t.h = std::round(drawings()[static_cast<size_t>(dr)].height * sizeFactor() * rng.range(0.9, 1.1));
                t.w = std::round(t.h * aspect(dr));
                if (src.flies) {
                    if (scene.air.w < t.w || scene.air.h < t.h) continue;
                    t.x = half(mx(rng.range(scene.air.x + t.w / 2, scene.air.x + scene.air.w - t.w / 2)));
                    t.y = half(rng.range(scene.air.y + t.h / 2, scene.air.y + scene.air.h - t.h / 2));
                } else {
                    const auto& s = scene.surfaces[static_cast<size_t>(rng.below(static_cast<int>(scene.surfaces.size())))];
                    // The surface may be lower than the height just chosen, so the width is worked
                    // out again after the cap.
                    t.h = std::min(t.h, s.maxH);
                    t.w = std::round(t.h * aspect(dr));
                    if (s.x1 - s.x0 < t.w) continue;
                    t.x = half(mx(rng.range(s.x0 + t.w / 2, s.x1 - t.w / 2)));
                    t.y = half(s.baseline - t.h / 2);
                }
                bool clear = true;
                // Checked against standing and flying things alike, so the added thing neither
                // hides one nor is hidden by one.
                for (auto& o : things) clear = clear && !boxesMeet(t, o, 4);
                if (!clear) continue;
                auto r = rectFor({&t});
                if (!r) continue;
                // Into its place in the drawing order.
                auto pos = out.begin();
                // A flying thing goes to the front of the list and is drawn behind all others. A
                // standing one goes before the first standing thing that reaches lower, which
                // keeps the back-to-front order made by layout.
                if (!src.flies)
                    pos = std::find_if(out.begin(), out.end(), [&](const Thing& o) {
                        return !drawings()[static_cast<size_t>(o.drawing)].flies && o.bottom() > t.bottom();
                    });
                out.insert(pos, t);
                rect = *r;
                return true;
            }
            return false;
        }
        if (k == "swapped" || k == "recoloured") {
            int dr = replacement(before.drawing, k == "recoloured");
            if (dr < 0) return false;
            // Fits the box of what it replaces, so a tall thing does not turn into a wide giant.
            after.drawing = dr;
            // The new width may exceed the old by 15 per cent at most, before rounding. A 40 x 80
            // thing replaced by one twice as wide as tall gets height min(80, 46 / 2) = 23 and
            // width 46.
            after.h = std::round(std::min(before.h, before.w * 1.15 / aspect(dr)));
            after.w = std::round(after.h * aspect(dr));
        } else if (k == "resized") {
            // A factor of 1.5 at the first level and 1.22 at the last; half of the time its
            // inverse, so the thing shrinks instead.
            double f = 1.5 - 0.28 * d;
            if (rng.chance(0.5)) f = 1 / f;
            after.h = std::round(before.h * f);
            after.w = std::round(after.h * aspect(before.drawing));
        } else if (k == "turned") {
            // Past the first third or so of the levels, some turns become a mirror flip. Otherwise
            // the angle is 72 to 88 degrees at the first level and 22 to 38 at the last, to either
            // side.
            if (d > 0.3 && rng.chance(0.35)) {
                after.flip = !before.flip;
            } else {
                double a = 80 - 50 * d + rng.range(-8, 8);
                after.turn = std::round(rng.chance(0.5) ? a : -a);
            }
        }
        // Keeps the foot of a standing thing on its surface when the height changes. A flying one
        // keeps its centre.
        if (!drawings()[static_cast<size_t>(after.drawing)].flies) after.y = half(before.bottom() - after.h / 2);
        // Covers the old and the new shape, or a piece of the old one would remain in the picture
        // around the patch.
        auto r = rectFor({&before, &after});
        if (!r) return false;
        // Replaced in place, so the drawing order holds and checkLevel sees one layer out and one
        // in at the same position.
        out[at] = after;
        rect = *r;
        return true;
    }
};

}  // namespace

// Keeps the layers that reach into the rectangle and moves them so that its corner becomes 0, 0.
// Their order stays, which checkLevel relies on when it compares lists.
Composition crop(const Composition& full, const Rect& r) {
    Composition c;
    c.width = static_cast<float>(r.w);
    c.height = static_cast<float>(r.h);
    for (const auto& l : full.layers) {
        double rad = l.turn * 3.14159265358979323846 / 180.0;
        // Same extents as in bounds, plus one unit so that a layer ending right at the edge is not
        // dropped.
        double ex = std::abs(std::cos(rad)) * l.w / 2 + std::abs(std::sin(rad)) * l.h / 2 + 1;
        double ey = std::abs(std::sin(rad)) * l.w / 2 + std::abs(std::cos(rad)) * l.h / 2 + 1;
        if (l.x + ex <= r.x || l.x - ex >= r.x + r.w || l.y + ey <= r.y || l.y - ey >= r.y + r.h)
            continue;
        Layer m = l;
        m.x -= static_cast<float>(r.x);
        m.y -= static_cast<float>(r.y);
        c.layers.push_back(m);
    }
    return c;
}

// Draws the patch at full scale and compares it with the matching part of the picture.
// `fullPixels` must be the whole kWidth x kHeight picture at four bytes a pixel, and `r` must lie
// inside it, since the index is not checked. If the patch cannot be drawn or has another size, the
// result is returned without any counting.
Difference measure(const std::vector<std::uint8_t>& fullPixels, const Composition& patch,
                   const Rect& r) {
    Difference out;
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    if (!eng::render::composePixels(patch, 1.0f, px, w, h) || w != r.w || h != r.h) return out;
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* a = &px[(static_cast<size_t>(y) * w + x) * 4];
            const std::uint8_t* b = &fullPixels[(static_cast<size_t>(y + r.y) * kWidth + x + r.x) * 4];
            int dr = std::abs(a[0] - b[0]), dg = std::abs(a[1] - b[1]), db = std::abs(a[2] - b[2]);
            // A pixel counts as changed when its strongest channel differs by more than 40 of 255,
            // so slight differences in shading or at edges do not add up.
            if (std::max({dr, dg, db}) > 40) {
                ++out.changedPixels;
                // The mean of the three channels on a scale of 0 to 1: black against white adds 1.
                sum += (dr + dg + db) / (3.0 * 255.0);
            }
        }
    }
    out.changedShare = out.changedPixels / static_cast<double>(w * h);
    // Averaged over the changed pixels alone, so a small strong change and a large strong change
    // score alike.
    out.contrast = out.changedPixels ? sum / out.changedPixels : 0;
    return out;
}

// Starts over with a new layout until a level has at least kPatchesMin patches. The attempt
// numbered 60 is returned whatever it holds, and a picture that cannot be drawn comes back at once
// without patches, so callers have to look at the number of patches.
Level generate(int index) {
    for (int attempt = 0;; ++attempt) {
        Builder b(index, attempt);
        b.layout();
        Level level;
        level.index = index;
        level.background = b.scene.name;
        level.full = b.compose(b.things);
        std::vector<std::uint8_t> fullPx;
        int fw = 0, fh = 0;
        if (!eng::render::composePixels(level.full, 1.0f, fullPx, fw, fh) || fw != kWidth || fh != kHeight)
            return level;
        // Which things change, in an order that favours big ones early and small ones late.
        std::vector<std::pair<double, size_t>> order;
        for (size_t k = 0; k < b.things.size(); ++k) {
            double area = b.things[k].w * b.things[k].h;
            // The exponent runs from 1 to -1: at the first level the largest area comes first, in
            // the middle area ** 0 = 1 leaves the order to chance, and at the last level the
            // smallest comes first. The random factor loosens the order.
            order.push_back({std::pow(area, 1 - 2 * b.d) * b.rng.range(0.6, 1.4), k});
        }
        std::stable_sort(order.begin(), order.end(), [](auto& x, auto& y) { return x.first > y.first; });
        std::vector<Rect> taken;
        std::vector<bool> changedAlready(b.things.size(), false);
        // Later levels first take the fainter changes (a cap on how strongly the changed pixels
        // differ); a second pass without the cap fills up what is missing.
        for (double cap : {0.6 - 0.3 * b.d, 2.0}) {
            for (auto& [score, at] : order) {
                // Leaves the inner loop only; if the first pass filled the level, the second stops
                // here at once.
                if (static_cast<int>(level.patches.size()) == kPatchesWanted) break;
                // A thing gets one change at most, also across the two passes.
                if (changedAlready[at]) continue;
                for (int tries = 0; tries < 3; ++tries) {
                    const char* kind = b.chooseKind();
                    std::vector<Thing> changed;
                    Rect rect;
                    if (!b.change(at, kind, changed, rect)) continue;
                    bool free = rect.inside(kWidth, kHeight);
                    // The taken rectangle grows by 2 on each side, so patches keep a small gap and
                    // a change always belongs to one patch.
                    for (auto& t : taken) free = free && !Rect{t.x - 2, t.y - 2, t.w + 4, t.h + 4}.overlaps(rect);
                    if (!free) continue;
                    Patch p;
                    p.rect = rect;
                    p.kind = kind;
                    // Made from the untouched picture plus this one change, never on top of
                    // earlier ones, so each patch can be shown or left out independently.
                    p.picture = crop(b.compose(changed), rect);
                    Difference diff = measure(fullPx, p.picture, rect);
                    // Comes last because it has to draw the patch, while the tests above need only
                    // a few numbers.
                    if (diff.changedShare < kMinChangedShare || diff.contrast > cap) continue;
                    p.changedShare = diff.changedShare;
                    p.contrast = diff.contrast;
                    taken.push_back(rect);
                    changedAlready[at] = true;
                    level.patches.push_back(std::move(p));
                    break;
                }
            }
        }
        // kPatchesWanted is the aim, but kPatchesMin is enough to stop trying.
        if (static_cast<int>(level.patches.size()) >= kPatchesMin || attempt >= 60) return level;
    }
}

namespace {
// Whole numbers get no decimal point, others at most two digits after it with trailing zeros cut:
// 12 stays 12 and 32.50 becomes 32.5. Zeros are cut only behind a point, or 100 would become 1.
std::string number(double v) {
    char buf[32];
    if (v == std::round(v))
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    if (s.find('.') != s.npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}
}  // namespace

// A turn of 0 and a missing flip are left out, and compactDump then leaves them out as well.
nlohmann::json toJson(const Composition& c) {
    nlohmann::json j = {{"size", {c.width, c.height}}, {"layers", nlohmann::json::array()}};
    for (const auto& l : c.layers) {
        nlohmann::json o = {{"sprite", l.sprite}, {"x", l.x}, {"y", l.y}, {"w", l.w}, {"h", l.h}};
        if (l.turn != 0) o["turn"] = l.turn;
        if (l.flip) o["flip"] = true;
        j["layers"].push_back(o);
    }
    return j;
}

// One layer a line: small files that still read well in a diff.
std::string compactDump(const nlohmann::json& c) {
    std::string out = "{\"size\": [" + number(c["size"][0].get<double>()) + ", " +
                      number(c["size"][1].get<double>()) + "], \"layers\": [";
    bool first = true;
    for (const auto& l : c["layers"]) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += "{\"sprite\": \"" + l["sprite"].get<std::string>() + "\", \"x\": " +
               number(l["x"].get<double>()) + ", \"y\": " + number(l["y"].get<double>()) +
               ", \"w\": " + number(l["w"].get<double>()) + ", \"h\": " + number(l["h"].get<double>());
        if (l.contains("turn")) out += ", \"turn\": " + number(l["turn"].get<double>());
        if (l.contains("flip")) out += ", \"flip\": true";
        out += "}";
    }
    return out + "]}";
}

// The level number is a string that counts from 1, while the file names count from 201: the first
// entry has "1" and names starting with lvl201.
nlohmann::json levelTable(const std::vector<Level>& all) {
    nlohmann::json table = {{"level", nlohmann::json::array()}};
    for (const auto& l : all) {
        nlohmann::json names = nlohmann::json::array();
        for (size_t k = 0; k < l.patches.size(); ++k) {
            const Rect& r = l.patches[k].rect;
            // Widths and heights are even, so the halves are exact and checkLevel gets the same
            // rectangle back from the centre. writeLevel has to build the name in the same way, or
            // the table would point at patches that do not exist.
            names.push_back(patchFile(l.index, static_cast<int>(k), r.x + r.w / 2, r.y + r.h / 2));
        }
        table["level"].push_back({{"lvl", std::to_string(l.index + 1)}, {"filenames", names}});
    }
    return table;
}

// Writes two files for a level: the full picture under full/, and one pack that holds its patches.
void writeLevel(const Level& level, const std::string& assetsDir) {
    namespace fs = std::filesystem;
    fs::path target = fs::path(assetsDir) / "Sprite/diff/target";
    fs::create_directories(target / "full");
    std::string lvl = "lvl" + std::to_string(level.index + 201);
    std::ofstream(target / "full" / (lvl + ".sprite.json")) << compactDump(toJson(level.full)) << "\n";
    std::string pack = "{\"sprites\": {";
    for (size_t k = 0; k < level.patches.size(); ++k) {
        const Rect& r = level.patches[k].rect;
        std::string file = patchFile(level.index, static_cast<int>(k), r.x + r.w / 2, r.y + r.h / 2);
        // The pack's own name carries the level part, so its members use only what follows the
        // slash, such as p03_120-88.
        std::string member = file.substr(file.find('/') + 1);
        pack += (k ? ",\n" : "\n") + std::string("\"") + member + "\": " +
                compactDump(toJson(level.patches[k].picture));
    }
    std::ofstream(target / (lvl + ".sprites.json")) << pack << "\n}}\n";
}

// Goes on after a bad entry, so one run lists the problems of the whole table; only a wrong outer
// shape ends it early. An empty result means the table passed. It looks at the form of the data
// and does not open any pictures.
std::vector<std::string> checkTable(const nlohmann::json& table) {
    std::vector<std::string> problems;
    if (!table.is_object() || !table.contains("level") || !table["level"].is_array()) {
        problems.push_back("data: expected {\"level\": [...]}");
        return problems;
    }
    const auto& all = table["level"];
    // More levels than kLevels are accepted.
    if (all.size() < static_cast<size_t>(kLevels))
        problems.push_back("data: " + std::to_string(all.size()) + " levels, the game needs " +
                           std::to_string(kLevels));
    for (size_t i = 0; i < all.size(); ++i) {
        std::string where = "data: level[" + std::to_string(i) + "]: ";
        const auto& e = all[i];
        if (!e.is_object()) {
            problems.push_back(where + "not an object");
            continue;
        }
        auto lvl = e.find("lvl");
        if (lvl == e.end() || !lvl->is_string()) {
            problems.push_back(where + "\"lvl\" must be a string");
        } else {
            const std::string& s = lvl->get_ref<const std::string&>();
            // Skips one leading sign, but only if something follows it: a lone "-" keeps at = 0
            // and then fails the digit test.
            size_t at = s.size() > 1 && (s[0] == '-' || s[0] == '+') ? 1 : 0;
            if (s.size() == at || s.size() > 10 ||
                !std::all_of(s.begin() + static_cast<ptrdiff_t>(at), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
                problems.push_back(where + "\"lvl\" must hold a decimal integer");
        }
        auto names = e.find("filenames");
        if (names == e.end() || !names->is_array()) {
            problems.push_back(where + "\"filenames\" must be an array");
            continue;
        }
        if (names->size() < 9) problems.push_back(where + "fewer than 9 file names");
        for (const auto& n : *names) {
            int x, y;
            if (!n.is_string())
                problems.push_back(where + "file name " + n.dump() + " is not a string");
            else if (!patchCentre(n.get<std::string>(), x, y))
                problems.push_back(where + "file name \"" + n.get<std::string>() + "\" does not end in _x-y");
        }
    }
    return problems;
}

// Expects an entry that passed checkTable, since a missing list or a name that is not a string
// throws here. It gives up only when the full picture is missing or cannot be drawn; a faulty
// patch is noted and the next one is tried.
LevelCheck checkLevel(int index, const nlohmann::json& entry) {
    LevelCheck out;
    std::string where = "level " + std::to_string(index + 1) + ": ";
    auto bad = [&](const std::string& s) { out.problems.push_back(where + s); };
    auto full = eng::res::sprite(fullSprite(index));
    if (!full || !full->composed) {
        bad("no picture " + fullSprite(index));
        return out;
    }
    if (full->width != kWidth || full->height != kHeight) bad("the picture is not 570 x 640");
    std::vector<std::uint8_t> fullPx;
    int fw = 0, fh = 0;
    if (!eng::render::composePixels(*full->composed, 1.0f, fullPx, fw, fh) || fw != kWidth || fh != kHeight) {
        bad("the picture cannot be drawn");
        return out;
    }
    const auto& names = entry.at("filenames");
    if (names.size() < static_cast<size_t>(kPatchesMin))
        bad("only " + std::to_string(names.size()) + " patches");
    int side = minPatchSide(index);
    for (const auto& n : names) {
        std::string file = n.get<std::string>();
        int cx = 0, cy = 0;
        patchCentre(file, cx, cy);
        auto info = eng::res::sprite(patchSprite(file));
        if (!info || !info->composed) {
            bad("patch " + file + " does not resolve");
            continue;
        }
        int w = static_cast<int>(info->width), h = static_cast<int>(info->height);
        // Turns the centre from the file name back into a corner: a centre x of 120 with width 60
        // gives 90.
        Rect r{cx - w / 2, cy - h / 2, w, h};
        if (w % 2 || h % 2) bad("patch " + file + " has an odd size, so its centre is off a pixel");
        if (w < side || h < side)
            bad("patch " + file + " is " + std::to_string(w) + " x " + std::to_string(h) +
                ", under " + std::to_string(side) + " x " + std::to_string(side));
        if (!r.inside(kWidth, kHeight)) bad("patch " + file + " reaches outside the picture");
        for (size_t k = 0; k < out.rects.size(); ++k)
            if (out.rects[k].overlaps(r)) bad("patch " + file + " overlaps " + names[k].get<std::string>());
        out.rects.push_back(r);
        // measure would read outside the picture's pixels here. The empty entry keeps
        // `differences` in step with `rects`.
        if (!r.inside(kWidth, kHeight)) {
            out.differences.push_back({});
            continue;
        }
        // Exactly one change: the patch's layers are the picture's layers under it, but for
        // one left out, one put in, or one altered.
        Composition before = crop(*full->composed, r);
        const auto& after = info->composed->layers;
        // Exact comparison of floats works because positions are whole or half units and cropping
        // subtracts whole numbers.
        auto same = [](const Layer& a, const Layer& b) {
            return a.sprite == b.sprite && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
                   a.turn == b.turn && a.flip == b.flip;
        };
        // Strips what both lists share at the start and at the end; what is left between is the
        // change. A B C D against A X C D gives head 1 and tail 2, so one layer out and one in.
        size_t head = 0;
        while (head < before.layers.size() && head < after.size() && same(before.layers[head], after[head])) ++head;
        size_t tail = 0;
        // Counts only what `head` left over, or a layer could be matched twice. For A A against A,
        // head is 1 and tail stays 0, so one layer is out.
        while (tail < before.layers.size() - head && tail < after.size() - head &&
               same(before.layers[before.layers.size() - 1 - tail], after[after.size() - 1 - tail]))
            ++tail;
        // Both zero means that the patch shows no change at all. One out and one in with equal
        // sprite, size, turn and flip differ only in position, which is refused as well.
        size_t removed = before.layers.size() - head - tail, added = after.size() - head - tail;
        if (removed > 1 || added > 1 || removed + added == 0)
            bad("patch " + file + " is not exactly one change (" + std::to_string(removed) +
                " layers out, " + std::to_string(added) + " in)");
        else if (removed == 1 && added == 1 && before.layers[head].sprite == after[head].sprite &&
                 before.layers[head].w == after[head].w && before.layers[head].h == after[head].h &&
                 before.layers[head].turn == after[head].turn && before.layers[head].flip == after[head].flip)
            bad("patch " + file + " only moves a drawing");
        Difference diff = measure(fullPx, *info->composed, r);
        out.differences.push_back(diff);
        // The same limit that generate applies before it keeps a patch.
        if (diff.changedShare < kMinChangedShare)
            bad("patch " + file + " changes only " + std::to_string(static_cast<int>(diff.changedShare * 100)) +
                "% of its pixels");
    }
    return out;
}

}  // namespace levels

#include "engine/render/scene_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "engine/core/registry.hpp"
#include "engine/core/scenes.hpp"
#include "engine/render/ahead.hpp"
#include "engine/render/geometry.hpp"
#include "engine/resources/json_read.hpp"
#include "engine/resources/resources.hpp"

namespace eng::render::detail {
namespace {

using nlohmann::json;

constexpr int kMaxDepth = 64;
constexpr int kMaxPrefabDepth = 4;
// Size steps made below the largest for one picture an object shrinks from as it starts: down to
// a sixteenth (a pop-in's first frame on its way is at a fifth or so), then the zero size.
constexpr int kMaxSteps = 12;

// Names that are plain resource paths: anything else would be refused (and logged) by the
// resources, which is the scene load's business, not ours.
bool plainName(const std::string& s) {
    if (s.empty() || s.size() > 200 || s.front() == '/' || s.back() == '/') return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/'))
            return false;
    return s.find("//") == std::string::npos;
}

bool readFloats(const json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() < 2) return false;
    for (size_t i = 0; i < n && i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

Vec2 vec2(const json& obj, const char* key, Vec2 fallback) {
    auto it = obj.find(key);
    float f[2] = {fallback.x, fallback.y};
    if (it != obj.end() && readFloats(*it, f, 2)) return {f[0], f[1]};
    return fallback;
}

std::optional<json> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    return readJson(ss.str(), error);
}

// The alpha of a colour as the scene loader reads it ("#rrggbb", "#rrggbbaa", [r, g, b, a]).
float alphaOf(const json& c, float fallback) {
    if (c.is_string()) {
        const std::string& s = c.get_ref<const std::string&>();
        if (s.size() == 7 && s[0] == '#') return 1;
        unsigned r = 0, g = 0, b = 0, a = 0;
        if (s.size() == 9 && s[0] == '#' && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4)
            return static_cast<float>(a) / 255.0f;
        return fallback;
    }
    if (c.is_array() && c.size() >= 3) return c.size() >= 4 && c[3].is_number() ? c[3].get<float>() : 1.0f;
    return fallback;
}

float canvasScale(const json& canvas, int screenW, int screenH);

const json* canvasOf(const json& root) {
    if (auto c = root.find("components"); c != root.end() && c->is_array())
        for (auto& one : *c)
            if (one.is_object() && one.value("type", "") == "Canvas") return &one;
    return nullptr;
}

struct Walker {
    using Expected = ahead::detail::Expected;
    float pxPerUnit = 1;  // target pixels per canvas unit of the root canvas being walked
    Rect rootRect{0, 0, 0, 0};  // that canvas's rectangle: the screen, in canvas units
    ScenePictures& out;
    std::set<std::pair<const res::SpriteInfo*, int>> seen;
    std::set<std::string> scenesSeen;
    std::string self;
    int prefabDepth = 0;
    float shrink = 1;  // the least share of its size the object walked is drawn at (code's scales)
    float pressed = 1;  // the share of its size a pressed button shows what a click swaps in at
    float toTarget = 1;  // target pixels per screen pixel
    int screenW = 0, screenH = 0;
    int rootDepth = 0;  // the prefab depth the root canvas being walked is at
    const std::vector<Expected>* expected = nullptr;
    // Copies said by code: where the copied object and the parent of the copies were found.
    struct Frame {
        float sx = 0, sy = 0;
        Rect rect{0, 0, 0, 0};
        const json* j = nullptr;
        bool found = false;
    };
    std::vector<Frame> samples, unders;  // per entry of `expected`
    const Expected* copying = nullptr;   // walking a copy: its strings and sprites
    std::set<std::tuple<std::string, int, int, int, int, bool>> textsSeen;

    void wantText(const std::string& text, int px, int outline, int wrap, int align, bool bold) {
        if (text.empty() || px <= 0) return;
        if (!textsSeen.insert({text, px, outline, wrap, align, bold}).second) return;
        out.texts.push_back({text, px, outline, wrap, align, bold});
    }

    // A Text component's keys as the renderer will form them (its `text()`), for each string.
    void text(const json& t, float px, float py, Rect rect, const std::vector<std::string>& strings) {
        auto number = [&](const char* k, float fallback) {
            auto it = t.find(k);
            return it != t.end() && it->is_number() && std::isfinite(it->get<float>()) ? it->get<float>() : fallback;
        };
        auto flag = [&](const char* k, bool fallback) {
            auto it = t.find(k);
            return it != t.end() && it->is_boolean() ? it->get<bool>() : fallback;
        };
        if (auto c = t.find("color"); c != t.end() && !(alphaOf(*c, 1) > 0)) return;
        if (!(px > 0 && py > 0)) return;
        // An int in the component; anything else in the file is the loader's to refuse.
        const float fontSize = std::trunc(std::clamp(number("fontSize", 40), -1.0e6f, 1.0e6f));
        // The renderer's product of matrices may round a hair apart from this one: a value on the
        // edge of a whole pixel is asked for both ways.
        auto both = [](float v, auto round) {
            const int a = round(v * (1 - 1e-5f)), b = round(v * (1 + 1e-5f));
            return std::pair<int, int>{a, b};
        };
        const auto sizes = both(std::clamp(fontSize * py, 0.0f, 1000.0f),
                                [](float v) { return static_cast<int>(std::lround(v)); });
        std::string alignment = "center";
        if (auto a = t.find("alignment"); a != t.end() && a->is_string()) alignment = *a;
        const int align = alignment == "left" ? 0 : alignment == "right" ? 2 : 1;
        const bool bold = flag("bold", true);
        const auto wraps = rect.width > 0 ? both(std::min(rect.width * px, 1.0e6f),
                                                 [](float v) { return static_cast<int>(std::floor(v)); })
                                          : std::pair<int, int>{0, 0};
        const float outlineWidth = number("outlineWidth", 0);
        float outlineAlpha = 0;
        if (auto c = t.find("outlineColor"); c != t.end()) outlineAlpha = alphaOf(*c, 0);
        const int outline = outlineAlpha > 0 && outlineWidth > 0
                                ? std::max(1, static_cast<int>(std::lround(std::min(outlineWidth * py, 100.0f))))
                                : 0;
        auto one = [&](const std::string& s) {
            for (int size : {sizes.first, sizes.second})
                for (int wrap : {wraps.first, wraps.second}) {
                    wantText(s, size, 0, wrap, align, bold);
                    if (outline > 0) wantText(s, size, outline, wrap, align, bold);
                }
        };
        if (auto it = t.find("text"); it != t.end() && it->is_string()) one(*it);
        for (const std::string& s : strings) one(s);
    }

    // Any sprite code may show, composed ones too (looked up the way the code will).
    std::shared_ptr<const res::SpriteInfo> anySprite(const std::string& name) {
        if (!plainName(name) || name.rfind("Sprite/", 0) != 0) return nullptr;
        if (!res::find(name, {".svg", ".png", ".sprite.json"})) {
            // A member of a packed folder: its pack must be there.
            auto slash = name.rfind('/');
            if (slash == std::string::npos || !res::find(name.substr(0, slash), {".sprites.json"})) return nullptr;
        }
        auto info = res::sprite(name);
        if (!info || !(info->width > 0 && info->height > 0)) return nullptr;
        return info;
    }

    std::shared_ptr<const res::SpriteInfo> sprite(const std::string& name) {
        return name.rfind("Sprite/", 0) == 0 ? drawnSprite(name) : nullptr;
    }

    // A root canvas: laid out for the screen, its scale its layout's.
    void canvasRoot(const json& root, const json& canvas) {
        const float keepPx = pxPerUnit;
        const Rect keepRect = rootRect;
        const float sf = canvasScale(canvas, screenW, screenH);
        pxPerUnit = sf * toTarget;
        rootRect = {0, 0, static_cast<float>(screenW) / sf, static_cast<float>(screenH) / sf};
        object(root, 1, 1, {0, 0, 0, 0}, 0);
        pxPerUnit = keepPx;
        rootRect = keepRect;
    }

    // A prefab code makes: where it has its own canvas, drawn on it; otherwise at `sx`, `sy`.
    void prefabAt(const json& prefab, float sx, float sy) {
        ++prefabDepth;
        if (const json* canvas = canvasOf(prefab); canvas && screenW > 0 && screenH > 0) {
            const int keep = rootDepth;
            rootDepth = prefabDepth;  // its root is a root
            canvasRoot(prefab, *canvas);
            rootDepth = keep;
        } else {
            object(prefab, sx / pxPerUnit, sy / pxPerUnit, {0, 0, 0, 0}, 0);
        }
        --prefabDepth;
    }

    // Copies said by code, once the root they are in was walked: the copied object again, under
    // the parent of the copies.
    void copiesFound() {
        if (!expected) return;
        for (size_t e = 0; e < expected->size(); ++e) {
            const Expected& x = (*expected)[e];
            if (x.kind != Expected::Copies || !samples[e].found || !unders[e].found) continue;
            copying = &x;
            // The copy keeps its own scale; its anchors are taken in the new parent's rectangle.
            object(*samples[e].j, unders[e].sx, unders[e].sy, unders[e].rect, 1, false, x.under);
            copying = nullptr;
            samples[e].found = unders[e].found = false;
        }
    }

    void wantOne(const std::shared_ptr<const res::SpriteInfo>& info, float need) {
        if (!info || !(need >= 0) || !std::isfinite(need)) return;
        // Kept apart by a hair under the renderer's size steps; it picks the exact step.
        int key = need > 0 ? static_cast<int>(std::lround(std::log(need) * 1000)) : INT32_MIN;
        if (!seen.insert({info.get(), key}).second) return;
        out.pictures.push_back({info, need});
    }

    // At `need`, and where code shrinks the object as it starts, every size step down to the
    // smallest it is drawn at (the renderer's steps).
    void want(const std::shared_ptr<const res::SpriteInfo>& info, float need) {
        wantOne(info, need);
        if (shrink >= 1 || !(need > 0)) return;
        const float least = need * shrink;
        int steps = 0;
        for (float n = need / 1.25f; n > least && steps < kMaxSteps; n /= 1.25f, ++steps) wantOne(info, n);
        wantOne(info, steps < kMaxSteps ? least : 0);
    }

    // A name a component's code shows (any folder): a prefab it makes, or a sprite.
    void shown(const std::string& s, float sx, float sy, Rect rect, const res::SpriteInfo* shownIn) {
        if (!plainName(s)) return;
        if (prefabDepth < kMaxPrefabDepth && res::find(s, {".json"})) {
            if (auto prefab = res::json(s)) prefabAt(*prefab, sx, sy);
            return;
        }
        inRect(drawnSprite(s), sx, sy, rect, shownIn);
    }

    // Swapped into the object's image: drawn in its rectangle; otherwise at its own size.
    void inRect(const std::shared_ptr<const res::SpriteInfo>& info, float sx, float sy, Rect rect,
                const res::SpriteInfo* shownIn) {
        if (!info) return;
        const float need = shownIn && rect.width > 0 && rect.height > 0
                               ? std::max(sx * rect.width / info->width, sy * rect.height / info->height)
                               : std::max(sx, sy);
        want(info, need);
        if (pressed != 1) want(info, need * pressed);
    }

    // Every string in a component: sprites it may swap in, scenes it leads to, prefabs it makes.
    void strings(const json& j, float sx, float sy, Rect rect, const res::SpriteInfo* shownIn, int depth) {
        if (depth > 8) return;
        if (j.is_object() || j.is_array()) {
            for (auto& v : j) strings(v, sx, sy, rect, shownIn, depth + 1);
            return;
        }
        if (!j.is_string()) return;
        const std::string& s = j.get_ref<const std::string&>();
        if (s.rfind("Sprite/", 0) == 0) {
            inRect(sprite(s), sx, sy, rect, shownIn);
        } else if (s.rfind("prefabs/", 0) == 0 && plainName(s) && prefabDepth < kMaxPrefabDepth) {
            if (auto doc = res::find(s, {".json"})) {
                if (auto prefab = res::json(s)) prefabAt(*prefab, sx, sy);
            }
        } else if (s != self && plainName(s) && scenes::exists(s) && scenesSeen.insert(s).second) {
            out.leadsTo.push_back(s);
        }
    }

    // Particles are drawn at the largest size alive: every size step between the start and the
    // end size may be asked for.
    void particles(const json& ps, float px) {
        auto s = ps.find("sprite");
        if (s == ps.end() || !s->is_string()) return;
        auto info = sprite(*s);
        if (!info) return;
        auto number = [&](const char* k, float fallback) {
            auto it = ps.find(k);
            return it != ps.end() && it->is_number() ? it->get<float>() : fallback;
        };
        float a = number("startSize", 32), b = number("endSize", 32);
        float lo = std::max(1.0f, std::min(a, b)), hi = std::min(4096.0f, std::max(a, b));
        for (float size = hi; size >= lo * 0.8f; size /= 1.25f) want(info, px * std::max(size, lo) / info->width);
    }

    // `psx`, `psy`: the parent's scale in canvas units; `parent`: its rectangle; `path`: its
    // path from the root ("" for a root).
    void object(const json& j, float psx, float psy, Rect parent, int depth, bool fromNothing = false,
                const std::string& parentPath = "") {
        if (!j.is_object() || depth > kMaxDepth) return;
        const json* prefab = nullptr;
        if (auto p = j.find("prefab"); p != j.end() && p->is_string() && plainName(*p) &&
                                       prefabDepth < kMaxPrefabDepth) {
            std::string name = p->get<std::string>();
            if (res::find(name, {".json"})) {
                auto doc = res::json(name);
                if (doc && doc->is_object()) prefab = doc.get();
            }
        }
        // A placed prefab: the placement's keys over the prefab's root; components and
        // children of both.
        auto key = [&](const char* k) -> const json* {
            if (auto it = j.find(k); it != j.end()) return &*it;
            if (prefab)
                if (auto it = prefab->find(k); it != prefab->end()) return &*it;
            return nullptr;
        };
        const bool root = depth == 0 && prefabDepth == rootDepth;
        float sx = 1, sy = 1;
        bool fromNothingHere = false;
        // A root canvas's scale is its layout's, which the walk starts from.
        if (const json* s = root ? nullptr : key("scale")) {
            float f[3] = {1, 1, 1};
            if (s->is_number()) f[0] = f[1] = s->get<float>();
            else readFloats(*s, f, 3);
            // An object that grows in from nothing is usually headed for its natural size.
            sx = f[0] == 0 ? 1 : std::abs(f[0]);
            sy = f[1] == 0 ? 1 : std::abs(f[1]);
            // Its first frames are drawn at no size at all (a picture of a pixel).
            fromNothingHere = f[0] == 0 || f[1] == 0;
        }
        std::vector<const json*> components;
        for (const json* owner : {prefab, &j})
            if (owner)
                if (auto c = owner->find("components"); c != owner->end() && c->is_array())
                    for (auto& one : *c)
                        if (one.is_object()) components.push_back(&one);
        // What the components' code does that the file cannot tell.
        std::vector<std::pair<const TypeInfo*, const json*>> hinted;
        for (const json* c : components)
            if (auto t = c->find("type"); t != c->end() && t->is_string())
                if (const TypeInfo* info = Registry::get().find(t->get_ref<const std::string&>()))
                    if (info->pictures.scaled || info->pictures.shows) hinted.emplace_back(info, c);
        const float outer = shrink;
        for (auto [type, c] : hinted) {
            if (!type->pictures.scaled) continue;
            // The code's scales replace the file's (a root canvas keeps its layout's): drawn from
            // its smallest to its largest.
            const Vec3 lo = type->pictures.lo, hi = type->pictures.hi;
            if (!root) {
                sx = std::abs(hi.x) > 0 ? std::abs(hi.x) : 1;
                sy = std::abs(hi.y) > 0 ? std::abs(hi.y) : 1;
            }
            const float least = std::min(std::abs(hi.x) > 0 ? std::abs(lo.x) / std::abs(hi.x) : 1.0f,
                                         std::abs(hi.y) > 0 ? std::abs(lo.y) / std::abs(hi.y) : 1.0f);
            shrink = outer * std::clamp(least, 0.0f, 1.0f);
            fromNothingHere = false;
        }
        // Code shows what the file hides by popping it in from nothing as often as not: its
        // first frame is drawn at no size, in the very frame its grow starts.
        if (const json* a = root ? nullptr : key("active"); a && a->is_boolean() && !a->get<bool>())
            fromNothingHere = true;
        fromNothing = fromNothing || fromNothingHere;
        sx *= psx;
        sy *= psy;
        auto typed = [&](const char* type) -> const json* {
            for (const json* c : components)
                if (auto t = c->find("type"); t != c->end() && *t == type) return c;
            return nullptr;
        };
        std::string name;
        if (const json* n = key("name"); n && n->is_string()) name = *n;
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        bool fits = false;
        for (const json* c : components)
            if (auto t = c->find("type"); t != c->end() && t->is_string() && ahead::detail::fitsParent(*t)) fits = true;
        const json* image = typed("Image");
        std::shared_ptr<const res::SpriteInfo> info;
        if (image)
            // An image's sprite field names a sprite whatever its folder (the ads dialog's are in Ads/).
            if (auto s = image->find("sprite"); s != image->end() && s->is_string()) info = drawnSprite(*s);
        Rect rect{0, 0, 0, 0};
        Vec2 aMin{0.5f, 0.5f}, aMax{0.5f, 0.5f}, size{0, 0}, pivot{0.5f, 0.5f};
        if (const json* rt = typed("RectTransform")) {
            aMin = vec2(*rt, "anchorMin", aMin);
            aMax = vec2(*rt, "anchorMax", aMax);
            size = vec2(*rt, "sizeDelta", size);
            pivot = vec2(*rt, "pivot", pivot);
        }
        if (info && size.x == 0 && size.y == 0 && aMin.x == aMax.x && aMin.y == aMax.y)
            size = {info->width, info->height};
        rect.width = (aMax.x - aMin.x) * parent.width + size.x;
        rect.height = (aMax.y - aMin.y) * parent.height + size.y;
        if (info && typed("AspectCover") && parent.width > 0 && parent.height > 0) {
            float aspect = info->width / info->height;
            rect.width = std::max(parent.width, parent.height * aspect);
            rect.height = std::max(parent.height, parent.width / aspect);
        }
        if (root) rect = rootRect, pivot = {0.5f, 0.5f};
        rect.x = -pivot.x * rect.width;
        rect.y = -pivot.y * rect.height;
        if (fits && !root && rect.width > 0 && rect.height > 0 && parent.width > 0 && parent.height > 0) {
            sx = psx * parent.width / rect.width;
            sy = psy * parent.height / rect.height;
        }
        const float px = sx * pxPerUnit, py = sy * pxPerUnit;
        // What code said about this object, or about the copy being walked.
        static const std::vector<std::string> kNone;
        const std::vector<std::string>* textStrings = copying ? &copying->strings : &kNone;
        std::vector<std::shared_ptr<const res::SpriteInfo>> given;  // sprites code gives its image
        if (copying && image)
            for (const std::string& sp : copying->sprites)
                if (auto one = anySprite(sp)) given.push_back(one);
        if (expected && !copying)
            for (size_t e = 0; e < expected->size(); ++e) {
                const Expected& x = (*expected)[e];
                if (x.kind == Expected::Copies) {
                    if (x.path == path && !samples[e].found) samples[e] = {sx / psx, sy / psy, rect, &j, true};
                    if (x.under == path && !unders[e].found) unders[e] = {sx, sy, rect, &j, true};
                    continue;
                }
                if (x.path != path) continue;
                if (x.kind == Expected::Texts) textStrings = &x.strings;
                for (const std::string& sp : x.sprites) {
                    auto one = anySprite(sp);
                    if (!one) continue;
                    if (x.kind == Expected::Children)
                        want(one, std::max(px, py));
                    else
                        given.push_back(one);
                }
            }
        if (const json* t = typed("Text")) text(*t, px, py, rect, *textStrings);
        for (const auto& one : given) {
            if (!(rect.width > 0 && rect.height > 0)) break;
            bool aspect = false;
            if (image)
                if (auto a = image->find("preserveAspect"); a != image->end() && a->is_boolean()) aspect = *a;
            Rect at = aspect ? fitAspect(rect, one->width, one->height, pivot) : rect;
            want(one, std::max(px * at.width / one->width, py * at.height / one->height));
        }
        if (info && rect.width > 0 && rect.height > 0) {
            std::string type = "simple";
            if (auto t = image->find("imageType"); t != image->end() && t->is_string()) type = *t;
            bool aspect = false;
            if (auto a = image->find("preserveAspect"); a != image->end() && a->is_boolean()) aspect = *a;
            float need = std::max(px, py);
            if (type == "simple" || type == "filled") {
                Rect shown = aspect && type == "simple" ? fitAspect(rect, info->width, info->height, pivot) : rect;
                need = std::max(px * shown.width / info->width, py * shown.height / info->height);
            }
            want(info, need);
            if (fromNothing) want(info, 0);
        }
        if (const json* ps = typed("ParticleSystem")) particles(*ps, std::max(px, py));
        // A click swaps pictures in while its button is still pressed (shrunk).
        const float outerPressed = pressed;
        pressed = 1;
        if (const json* b = typed("Button"))
            if (auto ps = b->find("pressScale"); ps != b->end() && ps->is_number()) {
                const float f = std::abs(ps->get<float>());
                if (f > 0 && f < 1) pressed = f;
            }
        for (const json* c : components)
            if (c != typed("ParticleSystem")) strings(*c, px, py, rect, info.get(), 0);
        for (auto [type, c] : hinted)
            if (type->pictures.shows) {
                std::vector<std::string> names;
                type->pictures.shows(*c, names);
                for (const std::string& n : names) shown(n, px, py, rect, info.get());
            }
        pressed = outerPressed;
        for (const json* owner : {prefab, &j})
            if (owner)
                if (auto ch = owner->find("children"); ch != owner->end() && ch->is_array()) {
                    if (owner == prefab) ++prefabDepth;
                    for (auto& child : *ch) object(child, sx, sy, rect, depth + 1, fromNothing, path);
                    if (owner == prefab) --prefabDepth;
                }
        shrink = outer;
    }
};

float canvasScale(const json& canvas, int screenW, int screenH) {
    Vec2 ref = vec2(canvas, "referenceResolution", {1280, 720});
    if (!(ref.x > 0 && ref.y > 0)) return 1;
    std::string mode = "expand";
    if (auto m = canvas.find("screenMatchMode"); m != canvas.end() && m->is_string()) mode = *m;
    const float w = static_cast<float>(screenW), h = static_cast<float>(screenH);
    if (mode == "expand") return std::min(w / ref.x, h / ref.y);
    float match = 1;
    if (auto m = canvas.find("matchWidthOrHeight"); m != canvas.end() && m->is_number()) match = *m;
    const float lw = std::log2(w / ref.x), lh = std::log2(h / ref.y);
    return std::exp2(lw + (lh - lw) * match);
}

}  // namespace

std::shared_ptr<const res::SpriteInfo> drawnSprite(const std::string& name) {
    if (!plainName(name)) return nullptr;
    // Only files the renderer draws by itself (compositions read other resources).
    auto file = res::find(name, {".svg", ".png", ".sprite.json"});
    if (!file) return nullptr;
    std::string ext = file->extension().string();
    if (ext != ".svg" && ext != ".png") return nullptr;
    auto info = res::sprite(name);
    if (!info || info->composed || !(info->width > 0 && info->height > 0)) return nullptr;
    return info;
}

ScenePictures scenePictures(const std::string& scene, int outW, int outH, int screenW, int screenH) {
    ScenePictures result;
    if (!plainName(scene) || !scenes::exists(scene) || screenW <= 0 || screenH <= 0) return result;
    auto file = res::find("scenes/" + scene, {".json"});
    if (!file) return result;
    auto doc = readFile(*file);
    if (!doc || !doc->is_object()) return result;
    auto objs = doc->find("objects");
    if (objs == doc->end() || !objs->is_array()) return result;
    Walker w{1, {0, 0, 0, 0}, result, {}, {}, scene, 0};
    w.expected = ahead::detail::expected(scene);
    if (w.expected) {
        w.samples.resize(w.expected->size());
        w.unders.resize(w.expected->size());
    }
    const float toTarget = static_cast<float>(outW) / static_cast<float>(screenW);
    (void)outH;
    w.toTarget = toTarget;
    w.screenW = screenW;
    w.screenH = screenH;
    for (auto& root : *objs) {
        if (!root.is_object()) continue;
        const json* canvas = canvasOf(root);
        if (!canvas) {
            // Not drawn, but a camera or a manager can still name scenes and prefabs.
            if (auto c = root.find("components"); c != root.end() && c->is_array())
                for (auto& one : *c) w.strings(one, toTarget, toTarget, {0, 0, 0, 0}, nullptr, 0);
            continue;
        }
        w.canvasRoot(root, *canvas);
        w.copiesFound();
    }
    return result;
}

}  // namespace eng::render::detail

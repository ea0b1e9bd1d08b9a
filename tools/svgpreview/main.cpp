// svgpreview: rasterises sprites with SDL2_image (the same nanosvg the game uses) and lays them
// out on one PNG so the art can be looked at without a display. nanosvg skips what it cannot
// draw without a word, so the files are also checked for constructs it ignores.
//
//   svgpreview [-o sheet.png] [-s scale] [-w width] [-g] [-b check|light|dark] file.svg...
//
// "panel.svg@700x240" draws a sliced sprite stretched to that size by its data-border.
// "a.svg+b.svg" draws b over a in one cell with their pivots on the same point, to check that
// overlays (dirt on potato, water in basin) and attached parts (stream under tap) line up.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"

namespace {

struct Options {
    std::string out = "svgpreview.png";
    float scale = 1.0f;
    int sheetWidth = 2048;
    bool guides = false;
    std::string background = "check";
    std::vector<std::string> files;  // one entry per cell; '+' joins layers
};

// lint fills in size, pivot and border from the text, and load makes the surface. Size and border
// are in document units, the surface is in pixels, and the pivot is a fraction measured from the
// bottom left. There is no destructor: main frees the surface, so copies share one pointer and it
// must be freed only once.
struct Sprite {
    std::string path;
    std::string text;
    float width = 0, height = 0;
    float pivotX = 0.5f, pivotY = 0.5f;
    bool hasBorder = false;
    float border[4] = {0, 0, 0, 0};  // left bottom right top
    SDL_Surface* surface = nullptr;
    int x = 0, y = 0;  // top left on the sheet
};

// Layers drawn in one place, each pivot on the first one's.
struct Cell {
    std::vector<Sprite> layers;
    // w and h enclose all layers, in pixels. The layers' own x and y are relative to the cell
    // until main adds the cell's place on the sheet.
    int w = 0, h = 0;
    int x = 0, y = 0;
};

// Both pivot helpers read the surface, so the sprite must be loaded, and sliced if it is to be,
// first.
int pivotPixelX(const Sprite& s) {
    return static_cast<int>(std::lround(s.pivotX * static_cast<float>(s.surface->w)));
}
// The pivot counts up from the bottom but pixel rows count down: pivotY 0.25 on a surface 100 high
// is row 75.
int pivotPixelY(const Sprite& s) {
    return static_cast<int>(std::lround((1.0f - s.pivotY) * static_cast<float>(s.surface->h)));
}

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Attribute value from one tag's text; the leading space keeps "width" from matching
// "stroke-width".
bool attribute(const std::string& tag, const std::string& name, std::string& value) {
    // Each kind of whitespace that may precede the name is tried in turn. Only double-quoted
    // values match, and value is left alone when the result is false.
    for (const char* sep : {" ", "\n", "\t"}) {
        const std::string key = sep + name + "=\"";
        const auto at = tag.find(key);
        if (at == std::string::npos) continue;
        const auto start = at + key.size();
        const auto end = tag.find('"', start);
        if (end == std::string::npos) return false;
        value = tag.substr(start, end - start);
        return true;
    }
    return false;
}

std::vector<float> numbers(const std::string& s) {
    std::vector<float> out;
    std::string clean = s;
    // Commas become spaces, so "0,0,64,64" and "0 0 64 64" read alike. Reading stops at the first
    // thing that is not a number, so callers check the count.
    std::replace(clean.begin(), clean.end(), ',', ' ');
    std::istringstream in(clean);
    float v;
    while (in >> v) out.push_back(v);
    return out;
}

// Returns the number of problems found; each gets one log line.
int lint(Sprite& s) {
    // Besides checking, this stores width, height, pivot and border in s, so it has to run before
    // load and nineSlice. A rejected pivot or border leaves the defaults, and only a missing root
    // ends the checks early.
    int problems = 0;
    const std::string name = baseName(s.path);
    auto report = [&](const std::string& what) {
        eng::log::write("svgpreview: " + name + ": " + what);
        ++problems;
    };

    const auto open = s.text.find("<svg");
    // If open is npos it is carried into close, so the one test below covers both failures.
    const auto close = open == std::string::npos ? open : s.text.find('>', open);
    if (close == std::string::npos) {
        report("no <svg> root element");
        return problems;
    }
    const std::string root = s.text.substr(open, close - open);
    std::string w, h, vb, pivot, border;
    const bool hasW = attribute(root, "width", w);
    const bool hasH = attribute(root, "height", h);
    if (!hasW || !hasH) {
        report("root needs width and height");
    } else {
        char* endW = nullptr;
        char* endH = nullptr;
        s.width = std::strtof(w.c_str(), &endW);
        s.height = std::strtof(h.c_str(), &endH);
        // "64px" stops strtof at the p and is rejected. An empty value passes the end test but
        // gives 0, which the size test catches.
        if (*endW != '\0' || *endH != '\0' || s.width <= 0 || s.height <= 0) {
            report("width/height must be plain positive numbers (got \"" + w + "\" \"" + h + "\")");
            // Zero makes load use the file's own size, and makes any data-border fail below.
            s.width = s.height = 0;
        }
    }
    if (!attribute(root, "viewBox", vb)) {
        report("root needs a viewBox");
    } else {
        const auto v = numbers(vb);
        if (v.size() != 4 || v[0] != 0 || v[1] != 0 || v[2] != s.width || v[3] != s.height)
            report("viewBox \"" + vb + "\" does not match width and height");
    }
    if (attribute(root, "data-pivot", pivot)) {
        const auto p = numbers(pivot);
        if (p.size() != 2 || p[0] < 0 || p[0] > 1 || p[1] < 0 || p[1] > 1) {
            report("data-pivot must be two numbers in 0..1");
        } else {
            s.pivotX = p[0];
            s.pivotY = p[1];
        }
    }
    if (attribute(root, "data-border", border)) {
        const auto b = numbers(border);
        // The count is tested first, which makes the indexing and min_element valid. At width 64,
        // left 32 with right 32 is refused because no middle is left. With a size of 0 nothing
        // passes, so hasBorder implies a positive width, which the later divisions by s.width rely
        // on.
        if (b.size() != 4 || b[0] + b[2] >= s.width || b[1] + b[3] >= s.height ||
            *std::min_element(b.begin(), b.end()) < 0) {
            report("data-border must be four insets that leave a middle");
        } else {
            s.hasBorder = true;
            std::copy(b.begin(), b.end(), s.border);
        }
    }

    // Things nanosvg drops without a word.
    static const char* const kIgnored[] = {"<text",
                                           "<use",
                                           "<image",
                                           "<style",
                                           "class=",
                                           "<filter",
                                           "filter=",
                                           "<mask",
                                           "mask=",
                                           "<clipPath",
                                           "clip-path",
                                           "<pattern",
                                           "stroke-dasharray",
                                           "<symbol",
                                           "<tspan",
                                           "xlink:href",
                                           "<foreignObject"};
    // A plain substring search over the whole text, SVG comments included; each entry is reported
    // at most once per file.
    for (const char* bad : kIgnored) {
        if (s.text.find(bad) != std::string::npos)
            report(std::string("uses ") + bad + " which the renderer ignores");
    }

    // Every url(#id) must name a gradient defined in the file, or the shape is left unfilled.
    std::set<std::string> ids;
    // All ids are gathered before any reference is checked, so a gradient may be defined after its
    // use. The ids of other elements count too.
    for (auto at = s.text.find(" id=\""); at != std::string::npos;
         at = s.text.find(" id=\"", at + 1)) {
        const auto start = at + 5;
        ids.insert(s.text.substr(start, s.text.find('"', start) - start));
    }
    for (auto at = s.text.find("url(#"); at != std::string::npos;
         at = s.text.find("url(#", at + 1)) {
        const auto start = at + 5;
        const std::string id = s.text.substr(start, s.text.find(')', start) - start);
        if (!ids.count(id)) report("url(#" + id + ") names nothing in the file");
    }
    return problems;
}

bool load(Sprite& s, float scale) {
    // The stream reads straight from s.text, so the text has to stay unchanged until SDL_RWclose.
    SDL_RWops* rw = SDL_RWFromConstMem(s.text.data(), static_cast<int>(s.text.size()));
    if (!rw) return false;
    if (s.width > 0 && s.height > 0) {
        // Rounding may not fall to 0: 10 units at scale 0.02 give 0.2, which is raised to 1 pixel.
        const int w = std::max(1, static_cast<int>(std::lround(s.width * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(s.height * scale)));
        s.surface = IMG_LoadSizedSVG_RW(rw, w, h);
    } else {
        s.surface = IMG_LoadSVG_RW(rw);
    }
    SDL_RWclose(rw);
    if (!s.surface) return false;
    // RGBA32 puts the bytes in memory as R, G, B, A on any machine, which drawsSomething relies
    // on. The old surface is freed either way, so a failed conversion leaves s.surface null.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s.surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s.surface);
    s.surface = rgba;
    if (s.surface) SDL_SetSurfaceBlendMode(s.surface, SDL_BLENDMODE_BLEND);
    return s.surface != nullptr;
}

// Stretches a sliced sprite to w x h document units the way a nine-patch draw does: corners
// kept, edges stretched one way, the middle both ways.
bool nineSlice(Sprite& s, float w, float h) {
    if (!s.hasBorder) return false;
    // Pixels per document unit as rendered, which includes the -s scale; the target size and the
    // borders are converted with the same factor.
    const float k = static_cast<float>(s.surface->w) / s.width;
    auto px = [k](float v) { return static_cast<int>(std::lround(v * k)); };
    const int sw = s.surface->w, sh = s.surface->h;
    const int dw = px(w), dh = px(h);
    const int l = px(s.border[0]), b = px(s.border[1]), r = px(s.border[2]), t = px(s.border[3]);
    // Corners are never shrunk, so a target smaller than them is refused. On false the sprite is
    // untouched and main still draws it unstretched.
    if (dw < l + r || dh < t + b) return false;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return false;
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 0, 0, 0, 0));
    // With blending off, alpha is copied as it is into the cleared target instead of being mixed
    // with it.
    SDL_SetSurfaceBlendMode(s.surface, SDL_BLENDMODE_NONE);
    // Cut positions along x for source and target. A surface 64 wide with 16-pixel borders,
    // stretched to 200, is cut at 0, 16, 48, 64 and placed at 0, 16, 184, 200, so the middle grows
    // from 32 to 168.
    const int sx[4] = {0, l, sw - r, sw}, dx[4] = {0, l, dw - r, dw};
    const int sy[4] = {0, t, sh - b, sh}, dy[4] = {0, t, dh - b, dh};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            SDL_Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            SDL_Rect dst{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            SDL_BlitScaled(s.surface, &src, out, &dst);
        }
    }
    SDL_FreeSurface(s.surface);
    s.surface = out;
    SDL_SetSurfaceBlendMode(s.surface, SDL_BLENDMODE_BLEND);
    // The new size keeps the ratio of surface width to s.width as it was, so drawGuides still puts
    // the border lines in the right place.
    s.width = w;
    s.height = h;
    return true;
}

// A sprite whose every pixel is transparent has lost all its shapes to unsupported markup.
bool drawsSomething(SDL_Surface* surface) {
    SDL_LockSurface(surface);
    bool any = false;
    for (int y = 0; y < surface->h && !any; ++y) {
        // Rows are stepped by pitch, which may be larger than four bytes per pixel times the
        // width. Alpha is the fourth byte in RGBA32.
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            if (row[x * 4 + 3] != 0) {
                any = true;
                break;
            }
        }
    }
    SDL_UnlockSurface(surface);
    return any;
}

void fill(SDL_Surface* sheet, int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    // SDL clips the rectangle to the sheet, so guides and checker squares may stick out over the
    // edge.
    SDL_Rect rect{x, y, w, h};
    SDL_FillRect(sheet, &rect, SDL_MapRGB(sheet->format, r, g, b));
}

void background(SDL_Surface* sheet, const std::string& kind) {
    if (kind == "light") {
        fill(sheet, 0, 0, sheet->w, sheet->h, 0xf2, 0xf0, 0xea);
    } else if (kind == "dark") {
        fill(sheet, 0, 0, sheet->w, sheet->h, 0x40, 0x44, 0x4c);
    } else {
        const int cell = 16;
        for (int y = 0; y < sheet->h; y += cell)
            for (int x = 0; x < sheet->w; x += cell) {
                const bool odd = ((x / cell) + (y / cell)) % 2 != 0;
                const Uint8 v = odd ? 0xcc : 0xe8;
                fill(sheet, x, y, cell, cell, v, v, v);
            }
    }
}

void drawGuides(SDL_Surface* sheet, const Sprite& s) {
    // Needs s.x and s.y as sheet positions, so main calls it after adding the cell's offset.
    const int w = s.surface->w;
    const int h = s.surface->h;
    // Frame: the sprite's native box, so transparent margins show.
    fill(sheet, s.x, s.y, w, 1, 0x80, 0x80, 0x80);
    fill(sheet, s.x, s.y + h - 1, w, 1, 0x80, 0x80, 0x80);
    fill(sheet, s.x, s.y, 1, h, 0x80, 0x80, 0x80);
    fill(sheet, s.x + w - 1, s.y, 1, h, 0x80, 0x80, 0x80);
    if (s.hasBorder) {
        const float k = static_cast<float>(w) / s.width;
        const int l = s.x + static_cast<int>(s.border[0] * k);
        const int r = s.x + w - static_cast<int>(s.border[2] * k);
        const int t = s.y + static_cast<int>(s.border[3] * k);
        const int b = s.y + h - static_cast<int>(s.border[1] * k);
        fill(sheet, l, s.y, 1, h, 0x00, 0xb0, 0xe0);
        fill(sheet, r, s.y, 1, h, 0x00, 0xb0, 0xe0);
        fill(sheet, s.x, t, w, 1, 0x00, 0xb0, 0xe0);
        fill(sheet, s.x, b, w, 1, 0x00, 0xb0, 0xe0);
    }
    // Pivot: y counts from the bottom.
    const int px = s.x + static_cast<int>(s.pivotX * static_cast<float>(w));
    // For a sprite at y 24, 100 high, with pivotY 0.25: 24 + 100 - 25 = 99. The cross is 17 pixels
    // long and 3 thick, centred there.
    const int py = s.y + h - static_cast<int>(s.pivotY * static_cast<float>(h));
    fill(sheet, px - 8, py - 1, 17, 3, 0xff, 0x00, 0xc0);
    fill(sheet, px - 1, py - 8, 3, 17, 0xff, 0x00, 0xc0);
}

bool parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument and moves i past it, so the loop does not see it as a file;
        // false when there is none.
        auto next = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "-o") {
            if (!next(o.out)) return false;
        } else if (a == "-s") {
            if (!next(v)) return false;
            o.scale = std::strtof(v.c_str(), nullptr);
            // The negated range also refuses NaN, and text that is no number gives 0 and fails as
            // well.
            if (!(o.scale > 0.01f && o.scale <= 8.0f)) return false;
        } else if (a == "-w") {
            if (!next(v)) return false;
            o.sheetWidth = std::atoi(v.c_str());
            if (o.sheetWidth < 64) return false;
        } else if (a == "-b") {
            if (!next(o.background)) return false;
        } else if (a == "-g") {
            o.guides = true;
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else {
            o.files.push_back(a);
        }
    }
    return !o.files.empty();
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for bad arguments, 1 for a setup failure, nothing to draw or any counted
    // problem, 0 otherwise.
    Options opt;
    if (!parseArgs(argc, argv, opt)) {
        std::fprintf(stderr,
                     "usage: svgpreview [-o sheet.png] [-s scale] [-w width] [-g] "
                     "[-b check|light|dark] file.svg...\n"
                     "  -g  draw the native box, the pivot (magenta) and slice borders (cyan)\n"
                     "  a.svg+b.svg  draw b over a, pivots together\n"
                     "  a.svg@WxH    stretch a sliced sprite to W x H by its data-border\n");
        return 2;
    }
    if (SDL_Init(0) != 0) {
        eng::log::write(std::string("svgpreview: SDL_Init failed: ") + SDL_GetError());
        return 1;
    }

    int problems = 0;
    std::vector<Cell> cells;
    for (const auto& entry : opt.files) {
        Cell cell;
        std::string rest = entry;
        while (!rest.empty()) {
            const auto plus = rest.find('+');
            Sprite s;
            // With no '+', plus is npos and substr takes the whole rest. The '@' size is split off
            // after this, so every layer may have its own.
            s.path = rest.substr(0, plus);
            rest = plus == std::string::npos ? std::string() : rest.substr(plus + 1);
            // "name.svg@WxH": draw a sliced sprite stretched to W x H.
            float sliceW = 0, sliceH = 0;
            if (const auto at = s.path.rfind('@'); at != std::string::npos) {
                std::string sizeText = s.path.substr(at + 1);
                std::replace(sizeText.begin(), sizeText.end(), 'x', ' ');
                const auto size = numbers(sizeText);
                s.path = s.path.substr(0, at);
                if (size.size() == 2 && size[0] > 0 && size[1] > 0) {
                    sliceW = size[0];
                    sliceH = size[1];
                }
            }
            if (!readFile(s.path, s.text)) {
                eng::log::write("svgpreview: cannot read " + s.path);
                ++problems;
                // Only this layer is skipped; the cell's other layers are still drawn, and the
                // first one that loads becomes the anchor.
                continue;
            }
            problems += lint(s);
            if (!load(s, opt.scale)) {
                eng::log::write("svgpreview: " + baseName(s.path) +
                                ": load failed: " + IMG_GetError());
                ++problems;
                continue;
            }
            if (sliceW > 0 && !nineSlice(s, sliceW, sliceH)) {
                eng::log::write("svgpreview: " + baseName(s.path) +
                                ": cannot slice (no data-border, or smaller than its borders)");
                ++problems;
            }
            // Tested after slicing, on the surface that will be drawn. A failed slice or an empty
            // picture is counted, but the sprite still goes on the sheet.
            if (!drawsSomething(s.surface)) {
                eng::log::write("svgpreview: " + baseName(s.path) + ": renders fully transparent");
                ++problems;
            }
            cell.layers.push_back(std::move(s));
        }
        if (cell.layers.empty()) continue;
        // Place layers relative to the first one's pivot, then shift so the cell starts at 0,0.
        const int ax = pivotPixelX(cell.layers[0]);
        const int ay = pivotPixelY(cell.layers[0]);
        // The first layer lands at 0,0, so 0 is a true starting bound. With centred pivots, a
        // first layer 100 wide and an overlay 140 wide, the overlay's x is 50 - 70 = -20, the
        // bounds run from -20 to 120, and after the shift the first layer sits at 20 in a cell 140
        // wide.
        int minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (auto& l : cell.layers) {
            l.x = ax - pivotPixelX(l);
            l.y = ay - pivotPixelY(l);
            minX = std::min(minX, l.x);
            minY = std::min(minY, l.y);
            maxX = std::max(maxX, l.x + l.surface->w);
            maxY = std::max(maxY, l.y + l.surface->h);
        }
        for (auto& l : cell.layers) {
            l.x -= minX;
            l.y -= minY;
        }
        cell.w = maxX - minX;
        cell.h = maxY - minY;
        cells.push_back(std::move(cell));
    }
    if (cells.empty()) {
        SDL_Quit();
        return 1;
    }

    // Shelf layout: left to right, a new row when the next one would not fit.
    const int pad = 24;
    int x = pad, y = pad, rowH = 0, sheetW = 0;
    for (auto& c : cells) {
        // The x > pad test always lets the first cell into a row, so one wider than -w widens the
        // sheet. At width 200, cells 80 wide: the first goes at 24, the second would start at 128,
        // and 128 + 80 + 24 = 232 sends it to a new row.
        if (x > pad && x + c.w + pad > opt.sheetWidth) {
            x = pad;
            y += rowH + pad;
            rowH = 0;
        }
        c.x = x;
        c.y = y;
        x += c.w + pad;
        rowH = std::max(rowH, c.h);
        // x already includes the padding after the cell, so the sheet is as wide as its widest
        // row, which may be less than -w.
        sheetW = std::max(sheetW, x);
    }
    const int sheetH = y + rowH + pad;

    SDL_Surface* sheet =
        SDL_CreateRGBSurfaceWithFormat(0, sheetW, sheetH, 32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet) {
        eng::log::write(std::string("svgpreview: cannot make the sheet: ") + SDL_GetError());
        SDL_Quit();
        return 1;
    }
    background(sheet, opt.background);
    for (size_t i = 0; i < cells.size(); ++i) {
        auto& c = cells[i];
        for (auto& l : c.layers) {
            l.x += c.x;
            l.y += c.y;
            SDL_Rect dst{l.x, l.y, l.surface->w, l.surface->h};
            SDL_BlitSurface(l.surface, nullptr, sheet, &dst);
        }
        // Drawn after all the cell's layers, so no overlay covers the lines.
        if (opt.guides)
            for (const auto& l : c.layers) drawGuides(sheet, l);
        std::string names;
        for (const auto& l : c.layers) names += (names.empty() ? "" : "+") + baseName(l.path);
        std::printf("%2zu %-24s %4dx%-4d at %d,%d\n", i, names.c_str(), c.w, c.h, c.x, c.y);
    }
    if (IMG_SavePNG(sheet, opt.out.c_str()) != 0) {
        eng::log::write("svgpreview: cannot write " + opt.out + ": " + IMG_GetError());
        ++problems;
    } else {
        std::printf("wrote %s (%dx%d), %d problem(s)\n", opt.out.c_str(), sheetW, sheetH, problems);
    }
    for (auto& c : cells)
        for (auto& l : c.layers) SDL_FreeSurface(l.surface);
    SDL_FreeSurface(sheet);
    SDL_Quit();
    return problems == 0 ? 0 : 1;
}

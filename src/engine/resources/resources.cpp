/*
 * Turns slash-separated resource names into files under an ordered list of root folders, and loads
 * them as text, JSON, sprites, sound clips or folder listings. The loaders share one State: each
 * looks in its cache first, and on a miss checks the name, searches the roots, confirms that the
 * resolved path lies inside its root, reads the file and stores the outcome, null included. Of an
 * SVG or PNG only the size and a few attributes are kept, though an SVG's whole markup is scanned
 * and vetted before it is accepted. Until setRoots is called no file is found, and each call to it
 * empties the caches.
 */
#include "engine/resources/resources.hpp"

#include "engine/resources/json_read.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/charconv.hpp"
#include "engine/core/log.hpp"

namespace eng::res {
namespace fs = std::filesystem;

namespace {

// The roots and everything loaded from them. A null pointer in a cache is a remembered failure,
// not a gap. No lock guards any of it, so callers must not come from two threads at once.
struct State {
    std::vector<fs::path> roots;
    // Ordered with transparent compare: a cache hit looks up a string_view without allocating.
    template <class T>
    using Cache = std::map<std::string, T, std::less<>>;
    Cache<std::shared_ptr<const std::string>> texts;
    Cache<std::shared_ptr<const nlohmann::json>> jsons;
    Cache<std::shared_ptr<const SpriteInfo>> sprites;
    Cache<std::shared_ptr<const ClipInfo>> clips;
    Cache<std::vector<std::shared_ptr<const ClipInfo>>> folders;
    Cache<std::shared_ptr<const nlohmann::json>> packs;  // by file path
};

State& state() {
    // Built on first use, so a load made while other globals are still being constructed finds it
    // ready.
    static State s;
    return s;
}

// Names end up in log lines; a NUL or control byte there would garble the line.
std::string printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        // A name holding a line break, "a\nb", is logged as a\x0ab on one line. Bytes from 0x80 up
        // pass unchanged, which keeps UTF-8 names readable.
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void logRefused(std::string_view name) {
    log::write("resource path refused: " + printable(name));
}

// Accepts only relative names whose parts, split at '/', are all real names. The empty name stands
// for a root itself, so only folder lookups allow it.
bool validName(std::string_view name, bool allowEmpty) {
    if (name.empty()) return allowEmpty;
    if (name.find('\0') != name.npos || name.find('\\') != name.npos) return false;
    if (name.front() == '/' || name.front() == '~') return false;
    size_t start = 0;
    // The <= matters: for "a/" the last round starts at the very end of the name, finds an empty
    // part and refuses it. For "a", start becomes 2, past the size of 1, and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == name.npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Both paths canonical.
bool within(const fs::path& root, const fs::path& p) {
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        if (q == p.end() || *r != *q) return false;
    }
    return true;
}

// Whether `p` (existing) resolves inside `root`.
bool confined(const fs::path& root, const fs::path& p) {
    std::error_code ec;
    // canonical() resolves symbolic links, so a link inside the root that points outside it is
    // caught here, which a check of the name alone cannot do. It fails on a path that does not
    // exist; any such error counts as not confined.
    fs::path croot = fs::canonical(root, ec);
    if (ec) return false;
    fs::path cp = fs::canonical(p, ec);
    return !ec && within(croot, cp);
}

std::string dotted(std::string_view ext) {
    if (ext.empty() || ext.front() == '.') return std::string(ext);
    return "." + std::string(ext);
}

// Keeps a miss apart from a refusal: locate logs a refusal itself and the search is over, while a
// miss is left to the caller, who may look elsewhere or log it.
enum class Found { yes, no, refused };

// Searches root by root and, within a root, extension by extension, so an earlier root wins
// whatever the extension: with a.png in the first root and a.svg in the second, sprite "a" is the
// PNG. `out` is set only for Found::yes.
Found locate(std::string_view name, std::initializer_list<std::string_view> extensions,
             fs::path& out) {
    if (!validName(name, false)) {
        logRefused(name);
        return Found::refused;
    }
    // With no extensions given, one empty extension makes the loop below try the name exactly as
    // written.
    static constexpr std::string_view kAsIs[] = {""};
    auto exts = extensions.size()
                    ? std::vector<std::string_view>(extensions)
                    : std::vector<std::string_view>(std::begin(kAsIs), std::end(kAsIs));
    for (const auto& root : state().roots) {
        for (auto ext : exts) {
            // The extension is appended and never replaces one, so "icon.v2" with ".png" looks for
            // icon.v2.png.
            fs::path candidate = root / (std::string(name) + dotted(ext));
            std::error_code ec;
            if (!fs::is_regular_file(candidate, ec)) continue;
            if (!confined(root, candidate)) {
                logRefused(name);
                // Ends the whole search: a file that leads out of its root is not passed over in
                // favour of one in a later root.
                return Found::refused;
            }
            out = std::move(candidate);
            return Found::yes;
        }
    }
    return Found::no;
}

std::string extensionList(std::initializer_list<std::string_view> extensions) {
    std::string s;
    for (auto e : extensions) s += (s.empty() ? "" : " ") + dotted(e);
    // Without this hint, a program that never set its roots would log only a string of puzzling
    // misses.
    if (state().roots.empty()) s += "; no asset roots set";
    return s;
}

// Finds a file for a loader, logging a miss; refusals were already logged.
std::optional<fs::path> locateFor(std::string_view kind, std::string_view name,
                                  std::initializer_list<std::string_view> extensions) {
    fs::path p;
    switch (locate(name, extensions, p)) {
        case Found::yes:
            return p;
        case Found::no:
            log::write("resource not found: " + std::string(kind) + " \"" + printable(name) +
                       "\" (" + extensionList(extensions) + ")");
            return std::nullopt;
        case Found::refused:
            break;
    }
    return std::nullopt;
}

// Reads the whole file, or with a limit at most that many bytes from its start, which is enough to
// check a header. A file shorter than the limit is no failure: `out` is just shorter, so callers
// must check its size.
bool readFile(const fs::path& path, std::string& out, size_t limit = SIZE_MAX) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    if (limit == SIZE_MAX) {
        std::ostringstream buffer;
        // An empty file sets the fail bit on `buffer`, not on `in`, so it reads as an empty string
        // and counts as success.
        buffer << in.rdbuf();
        if (in.bad()) return false;
        out = std::move(buffer).str();
        return true;
    }
    out.resize(limit);
    in.read(out.data(), static_cast<std::streamsize>(limit));
    // A short read sets the eof and fail bits but not the bad bit, so the buffer is cut to what
    // arrived and the result is still true.
    out.resize(static_cast<size_t>(in.gcount()));
    return !in.bad();
}

// Roots merged, first root and then first extension winning per stem.
std::vector<fs::path> listMerged(std::string_view folder,
                                 std::initializer_list<std::string_view> extensions,
                                 bool& anyFolder) {
    // Tells the caller whether a folder was found in any root, which an empty list alone cannot:
    // the folder may exist and hold nothing that matches.
    anyFolder = false;
    if (!validName(folder, true)) {
        logRefused(folder);
        return {};
    }
    std::vector<std::string> exts;
    for (auto e : extensions) exts.push_back(dotted(e));
    // The best file so far for one stem: the index of its root, the position of its extension in
    // the list, and its path.
    struct Pick {
        size_t root, rank;
        fs::path path;
    };
    std::map<std::string, Pick> picks;
    const auto& roots = state().roots;
    for (size_t ri = 0; ri < roots.size(); ++ri) {
        fs::path dir = folder.empty() ? roots[ri] : roots[ri] / std::string(folder);
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        if (!confined(roots[ri], dir)) {
            logRefused(folder);
            return {};
        }
        anyFolder = true;
        // An error while stepping through the directory ends this root's listing and keeps the
        // files already picked.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string file = it->path().filename().string();
            if (file.empty() || file.front() == '.') continue;
            size_t rank = 0;
            std::string stem;
            if (exts.empty()) {
                stem = it->path().stem().string();
            } else {
                for (rank = 0; rank < exts.size(); ++rank) {
                    const auto& e = exts[rank];
                    // The strict > leaves out a file that is nothing but an extension, which would
                    // have an empty stem.
                    if (file.size() > e.size() &&
                        file.compare(file.size() - e.size(), e.size(), e) == 0)
                        break;
                }
                if (rank == exts.size()) continue;
                stem = file.substr(0, file.size() - exts[rank].size());
            }
            std::error_code fec;
            if (!fs::is_regular_file(it->path(), fec)) continue;
            // Each file is checked as well as its folder, since an entry can itself be a link. A
            // file that leads outside is skipped and the rest of the listing goes on, unlike a
            // refused folder, which ends it.
            if (!confined(roots[ri], it->path())) {
                logRefused(folder.empty() ? file : std::string(folder) + "/" + file);
                continue;
            }
            auto found = picks.find(stem);
            if (found == picks.end()) {
                picks.emplace(stem, Pick{ri, rank, it->path()});
            } else if (found->second.root == ri && rank < found->second.rank) {
                found->second = Pick{ri, rank, it->path()};
            }
        }
    }
    std::vector<fs::path> out;
    out.reserve(picks.size());
    // The map is ordered by stem, so the result does not depend on the order in which the file
    // system lists names.
    for (auto& [stem, pick] : picks) out.push_back(std::move(pick.path));
    return out;
}

// ---- a small XML tag scanner: enough to read an SVG's tags and attributes ----

struct Tag {
    std::string_view name;  // without namespace prefix
    std::vector<std::pair<std::string_view, std::string_view>> attrs;
    int line = 1;
    bool closing = false;
    bool selfClosing = false;  // <x/>

    // Returns the first attribute with that key, or null. The pointer leads into attrs and goes
    // stale when the tag is changed or destroyed.
    const std::string_view* attr(std::string_view key) const {
        for (auto& [k, v] : attrs)
            if (k == key) return &v;
        return nullptr;
    }
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Cuts a prefix, so "svg:rect" and "rect" compare equal.
std::string_view localName(std::string_view name) {
    size_t colon = name.find(':');
    return colon == name.npos ? name : name.substr(colon + 1);
}

// Calls `onTag` for each start and end tag until it returns false. False with `error` set when
// the markup is broken.
bool scanTags(std::string_view doc, const std::function<bool(const Tag&)>& onTag,
              std::string& error) {
    size_t i = 0, counted = 0;
    int line = 1;
    // Counts line breaks onward from the last position asked for, so a whole scan reads the text
    // for this only once. Positions must not go backwards: an earlier one would get the later
    // line.
    auto lineAt = [&](size_t pos) {
        for (; counted < pos && counted < doc.size(); ++counted)
            if (doc[counted] == '\n') ++line;
        return line;
    };
    auto fail = [&](size_t pos, std::string_view what) {
        error = "line " + std::to_string(lineAt(pos)) + ": " + std::string(what);
        return false;
    };
    auto skipTo = [&](size_t from, std::string_view end) {
        size_t at = doc.find(end, from);
        return at == doc.npos ? at : at + end.size();
    };
    Tag tag;
    while ((i = doc.find('<', i)) != doc.npos) {
        size_t start = i;
        std::string_view rest = doc.substr(i);
        // Comments and CDATA must be tested before the general "<!" below, which would end "<!-- a
        // > b -->" at its first '>'.
        if (rest.starts_with("<!--")) {
            if ((i = skipTo(i + 4, "-->")) == doc.npos) return fail(start, "unterminated comment");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            if ((i = skipTo(i + 9, "]]>")) == doc.npos) return fail(start, "unterminated CDATA");
            continue;
        }
        if (rest.starts_with("<?")) {
            if ((i = skipTo(i + 2, "?>")) == doc.npos) return fail(start, "unterminated <?");
            continue;
        }
        if (rest.starts_with("<!")) {
            // DOCTYPE, possibly with an internal subset in brackets.
            int depth = 0;
            // A '>' inside brackets belongs to the internal subset: in <!DOCTYPE svg [<!ENTITY a
            // "b">]> the first one is met at depth 1 and passed over, the last at depth 0 ends the
            // declaration.
            for (++i; i < doc.size(); ++i) {
                if (doc[i] == '[')
                    ++depth;
                else if (doc[i] == ']')
                    --depth;
                else if (doc[i] == '>' && depth <= 0)
                    break;
            }
            if (i >= doc.size()) return fail(start, "unterminated <!");
            ++i;
            continue;
        }
        // One Tag is reused for all callbacks, so what the last tag left is cleared here, and a
        // callback that wants to keep a tag must copy it.
        tag.attrs.clear();
        tag.selfClosing = false;
        tag.closing = rest.starts_with("</");
        tag.line = lineAt(start);
        i += tag.closing ? 2 : 1;
        size_t nameStart = i;
        while (i < doc.size() && !isSpace(doc[i]) && doc[i] != '/' && doc[i] != '>') ++i;
        if (i == nameStart) return fail(start, "tag without a name");
        tag.name = localName(doc.substr(nameStart, i - nameStart));
        for (;;) {
            while (i < doc.size() && isSpace(doc[i])) ++i;
            if (i >= doc.size()) return fail(start, "unterminated tag");
            if (doc[i] == '>') {
                ++i;
                break;
            }
            if (doc[i] == '/' && i + 1 < doc.size() && doc[i + 1] == '>') {
                tag.selfClosing = true;
                i += 2;
                break;
            }
            // After its name an end tag may hold only white space.
            if (tag.closing) return fail(start, "junk in an end tag");
            size_t keyStart = i;
            while (i < doc.size() && !isSpace(doc[i]) && doc[i] != '=' && doc[i] != '/' &&
                   doc[i] != '>')
                ++i;
            std::string_view key = doc.substr(keyStart, i - keyStart);
            // The key is empty when the scan stopped at once, as on a '/' that no '>' follows.
            if (key.empty()) return fail(start, "stray '/' in a tag");
            while (i < doc.size() && isSpace(doc[i])) ++i;
            if (i >= doc.size() || doc[i] != '=') return fail(start, "attribute without a value");
            ++i;
            while (i < doc.size() && isSpace(doc[i])) ++i;
            if (i >= doc.size() || (doc[i] != '"' && doc[i] != '\''))
                return fail(start, "attribute value without quotes");
            char quote = doc[i++];
            // Only the same kind of quote ends a value, so it may contain '>', '/' and the other
            // quote.
            size_t valueEnd = doc.find(quote, i);
            if (valueEnd == doc.npos) return fail(start, "unterminated attribute value");
            tag.attrs.emplace_back(key, doc.substr(i, valueEnd - i));
            i = valueEnd + 1;
        }
        // Stopping early is a success, and the text after this tag has not been looked at. A true
        // result therefore vouches for the markup only when the callback never stopped the scan.
        if (!onTag(tag)) return true;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The whole string must be one finite number: leftovers, as in "12abc", make it fail.
bool parseNumber(std::string_view s, float& out) {
    if (s.empty()) return false;
    auto [end, ec] = eng::fromChars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// A positive SVG length in user units: "64", "64.5", "64px".
bool parseLength(std::string_view s, float& out) {
    s = trim(s);
    if (s.ends_with("px")) s = trim(s.substr(0, s.size() - 2));
    return parseNumber(s, out) && out > 0;
}

// Exactly `count` numbers separated by spaces and/or commas.
bool parseList(std::string_view s, float* out, size_t count) {
    size_t n = 0;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (isSpace(s[i]) || s[i] == ',')) ++i;
        if (i >= s.size()) break;
        size_t start = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != ',') ++i;
        // The n == count test comes first, so a surplus number is refused before it could be
        // written past the end of `out`: for "1 2 3" with count 2, the third meets n = 2. After a
        // failure `out` may be partly filled.
        if (n == count || !parseNumber(s.substr(start, i - start), out[n])) return false;
        ++n;
    }
    return n == count;
}

// The root <svg> tag, or an error.
bool svgRoot(std::string_view doc, Tag& root, std::string& error) {
    bool seen = false;
    bool ok = scanTags(
        doc,
        [&](const Tag& t) {
            if (t.closing) return true;
            root = t;
            seen = true;
            return false;
        },
        error);
    if (!ok) return false;
    if (!seen) {
        error = "no elements";
        return false;
    }
    if (root.name != "svg") {
        error = "root element is <" + printable(root.name) + ">, not <svg>";
        return false;
    }
    return true;
}

// Reports both sides at once, joined by "; ". An empty result promises that width and height exist
// and parse as positive, which loadSvg relies on when it dereferences them.
std::string sizeProblem(const Tag& root) {
    std::string problems;
    for (const char* key : {"width", "height"}) {
        float v;
        const std::string_view* value = root.attr(key);
        std::string p;
        if (!value)
            p = std::string("root <svg> has no ") + key;
        else if (!parseLength(*value, v))
            p = std::string("root <svg> ") + key + " \"" + printable(*value) +
                "\" is not a positive number (px)";
        if (!p.empty()) problems += (problems.empty() ? "" : "; ") + p;
    }
    return problems;
}

// SDL2_image's SVG reader trusts its input (a gradient stop at "101e300%" crashes it, broken
// markup makes it read past its buffer). What it is given must pass this first: well-formed,
// balanced markup, printable bytes, no style sheets, and every number in every attribute finite
// and of a drawable size. Empty when safe.
constexpr double kMaxSvgNumber = 1.0e6;
// Stricter than the limit for numbers at large: a root width of 500000 passes badNumberIn and is
// refused by this one.
constexpr float kMaxSvgSide = 1.0e5f;
constexpr int kMaxSvgDepth = 64;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first number in `v` that is not finite or beyond kMaxSvgNumber, or empty.
std::string badNumberIn(std::string_view v) {
    for (size_t i = 0; i < v.size();) {
        // Without this a colour such as #1e9000 would be read as the number 1e9000 and refused.
        if (v[i] == '#') {  // a colour or a reference, not a number
            for (++i; i < v.size() && std::isalnum(static_cast<unsigned char>(v[i]));) ++i;
            continue;
        }
        // A number starts at a digit, or at a dot with a digit after it. A sign is not part of it,
        // as only the magnitude counts: "M10-20" yields 10 and 20.
        if (!isDigit(v[i]) && !(v[i] == '.' && i + 1 < v.size() && isDigit(v[i + 1]))) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < v.size() && isDigit(v[i])) ++i;
        if (i < v.size() && v[i] == '.')
            for (++i; i < v.size() && isDigit(v[i]);) ++i;
        if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
            size_t e = i + 1;
            if (e < v.size() && (v[e] == '+' || v[e] == '-')) ++e;
            // An 'e' belongs to the number only if digits follow, so "2em" yields 2 and the scan
            // goes on at "em".
            if (e < v.size() && isDigit(v[e])) {
                for (i = e; i < v.size() && isDigit(v[i]);) ++i;
            }
        }
        std::string_view token = v.substr(start, i - start);
        double d = 0;
        auto [end, ec] = eng::fromChars(token.data(), token.data() + token.size(), d);
        // For "101e300%" the token is 101e300, finite as a double yet far beyond the limit, so it
        // is returned as the offender.
        if (ec != std::errc() || !std::isfinite(d) || std::fabs(d) > kMaxSvgNumber)
            return std::string(token.size() > 40 ? token.substr(0, 40) : token);
    }
    return {};
}

// Checks the raw bytes first, then walks all tags with a stack of open elements, and returns the
// first problem found. scanTags sees only the form of each tag; the balance between tags is kept
// here.
std::string svgUnsafe(std::string_view doc) {
    for (unsigned char c : doc)
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7f)
            return "control byte " + std::to_string(c) + " in the file";
    // Names of the elements still open, outermost first; an end tag must match the last one.
    std::vector<std::string_view> open;
    std::string problem;
    bool rootClosed = false;
    std::string error;
    bool ok = scanTags(
        doc,
        [&](const Tag& t) {
            auto fail = [&](const std::string& why) {
                problem = "line " + std::to_string(t.line) + ": " + why;
                return false;
            };
            // Set once the root has ended. Comments may still follow it, because scanTags does not
            // report them.
            if (rootClosed) return fail("markup after the root element");
            if (t.closing) {
                if (open.empty()) return fail("</" + printable(t.name) + "> closes nothing open");
                if (open.back() != t.name)
                    return fail("</" + printable(t.name) + "> does not close <" +
                                printable(open.back()) + ">");
                open.pop_back();
                rootClosed = open.empty();
                return true;
            }
            if (t.name == "style") return fail("<style> sheets are not read safely");
            for (auto& [key, value] : t.attrs) {
                // These hold names and not quantities, so digits in them, as in the id
                // "g20000000", are no ground for refusal.
                if (key.starts_with("xmlns") || key == "id") continue;
                if (auto bad = badNumberIn(value); !bad.empty())
                    return fail("attribute " + printable(key) + " has a number out of range (" +
                                printable(bad) + ")");
            }
            // Nothing is open only at the root, since any tag after it has closed is refused
            // above.
            if (open.empty())
                for (const char* key : {"width", "height"}) {
                    float v = 0;
                    if (const auto* value = t.attr(key); value && parseLength(*value, v) &&
                                                         v > kMaxSvgSide)
                        return fail(std::string("root ") + key + " beyond 100000");
                }
            if (!t.selfClosing) {
                // Only elements that stay open count: with 64 open, a further <g> is refused while
                // a <path/> is accepted.
                if (open.size() >= kMaxSvgDepth) return fail("elements nested too deep");
                open.push_back(t.name);
            } else {
                rootClosed = open.empty();
            }
            return true;
        },
        error);
    // False means that the scan itself failed. When the callback stopped it, the result is true
    // and the reason is in `problem`.
    if (!ok) return error;
    // Asked only when nothing else went wrong, since a scan stopped early leaves elements open as
    // a matter of course.
    if (problem.empty() && !open.empty()) problem = "<" + printable(open.back()) + "> is never closed";
    return problem;
}

// Reads the size and two optional attributes, and draws nothing. A bad size or refused markup
// loses the sprite, while a bad data-pivot or data-border is only logged and leaves the SpriteInfo
// default in place.
std::shared_ptr<SpriteInfo> loadSvg(std::string_view name, const fs::path& file,
                                    std::string& error) {
    std::string doc;
    if (!readFile(file, doc)) {
        error = "cannot read the file";
        return nullptr;
    }
    Tag root;
    if (!svgRoot(doc, root, error)) return nullptr;
    // Must pass before the width and height are dereferenced below.
    if (error = sizeProblem(root); !error.empty()) return nullptr;
    if (error = svgUnsafe(doc); !error.empty()) return nullptr;
    auto info = std::make_shared<SpriteInfo>();
    parseLength(*root.attr("width"), info->width);
    parseLength(*root.attr("height"), info->height);
    std::string where = "sprite \"" + printable(name) + "\": " + file.string() + ": ";
    if (const auto* pivot = root.attr("data-pivot")) {
        float p[2];
        if (parseList(*pivot, p, 2)) {
            info->pivotX = p[0];
            info->pivotY = p[1];
        } else {
            log::write(where + "bad data-pivot \"" + printable(*pivot) + "\"; using the centre");
        }
    }
    if (const auto* border = root.attr("data-border")) {
        float b[4];
        // The first and third numbers share the width, the second and fourth the height. On a
        // sprite 64 wide, "40 0 30 0" needs 70 and is refused.
        bool ok = parseList(*border, b, 4) && b[0] >= 0 && b[1] >= 0 && b[2] >= 0 && b[3] >= 0 &&
                  b[0] + b[2] <= info->width && b[1] + b[3] <= info->height;
        if (ok) {
            std::copy(b, b + 4, info->border);
        } else {
            log::write(where + "bad data-border \"" + printable(*border) +
                       "\" (four numbers >= 0 that fit the size); using none");
        }
    }
    return info;
}

uint32_t bigEndian32(const std::string& s, size_t at) {
    // Goes through unsigned char because char may be signed, and a byte from 0x80 up would then
    // spread ones over the higher bytes. The bytes 00 00 01 40 give 320.
    auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + k])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

std::shared_ptr<SpriteInfo> loadPng(const fs::path& file, std::string& error) {
    std::string head;
    // These 24 bytes are the signature (8), the first chunk's length (4) and type (4), then width
    // and height (4 each). Nothing after them is read, so damaged picture data is not noticed
    // here.
    if (!readFile(file, head, 24)) {
        error = "cannot read the file";
        return nullptr;
    }
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (head.size() < 24 || head.compare(0, 8, kSignature, 8) != 0 ||
        head.compare(12, 4, "IHDR") != 0) {
        error = "not a PNG file";
        return nullptr;
    }
    uint32_t w = bigEndian32(head, 16), h = bigEndian32(head, 20);
    // PNG allows sides from 1 to 2^31 - 1.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) {
        error = "bad PNG size";
        return nullptr;
    }
    auto info = std::make_shared<SpriteInfo>();
    info->width = static_cast<float>(w);
    info->height = static_cast<float>(h);
    return info;
}

// A composed sprite from its own file, or from a pack (`member` set). Packs are cached as JSON.
std::shared_ptr<SpriteInfo> loadComposed(const fs::path& file, const std::string* member,
                                         std::string& error);

// Goes by the content and not by the extension. Ogg shows in the first 4 bytes; WAV needs 12:
// "RIFF", a 4-byte size, then "WAVE".
bool looksLikeClip(const fs::path& file) {
    std::string head;
    if (!readFile(file, head, 12) || head.size() < 4) return false;
    if (head.compare(0, 4, "OggS") == 0) return true;
    return head.size() == 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0;
}

// Returns the stored value or loads and stores it. Failures are stored too, so a missing file is
// searched for and logged once, and a file added later is not seen until clearCache. The value is
// returned as a copy, which for the pointer caches shares the object.
template <class Map, class Load>
auto cached(Map& cache, std::string_view name, Load load) {
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    auto value = load();
    cache.emplace(std::string(name), value);
    return value;
}

}  // namespace

namespace {

std::shared_ptr<SpriteInfo> loadComposed(const fs::path& file, const std::string* member,
                                         std::string& error) {
    std::shared_ptr<const nlohmann::json> doc;
    std::string key = file.string();
    auto& packs = state().packs;
    // A null entry marks a file that did not parse, so asking for another of its members fails
    // without reading it again.
    if (auto it = packs.find(key); it != packs.end()) {
        doc = it->second;
    } else {
        std::string text;
        if (!readFile(file, text)) {
            error = "cannot read the file";
            return nullptr;
        }
        auto parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_discarded()) {
            error = "not valid JSON";
            packs.emplace(key, nullptr);
            return nullptr;
        }
        doc = std::make_shared<const nlohmann::json>(std::move(parsed));
        // Only packs are kept: a single composition is read once, through the sprite cache.
        if (member) packs.emplace(key, doc);
    }
    if (!doc) {
        error = "not valid JSON";
        return nullptr;
    }
    // Points into the document, which `doc` keeps alive to the end of the function even if it is
    // in no cache.
    const nlohmann::json* body = doc.get();
    if (member) {
        const auto* sprites = doc->is_object() && doc->contains("sprites") ? &(*doc)["sprites"]
                                                                            : nullptr;
        if (!sprites || !sprites->is_object()) {
            error = "a sprite pack needs {\"sprites\": {name: composition}}";
            return nullptr;
        }
        auto it = sprites->find(*member);
        if (it == sprites->end()) {
            error = "no sprite \"" + printable(*member) + "\" in the pack";
            return nullptr;
        }
        body = &*it;
    }
    auto comp = std::make_shared<Composition>();
    if (!readComposition(*body, *comp, error)) return nullptr;
    auto info = std::make_shared<SpriteInfo>();
    info->width = comp->width;
    info->height = comp->height;
    info->composed = std::move(comp);
    return info;
}

}  // namespace

// Fills `out` from JSON and stops at the first fault, naming the layer by its index. `out` is
// reset first and may be partly filled on failure. Layer sprites are checked only for the form of
// their names, not looked up.
bool readComposition(const nlohmann::json& doc, Composition& out, std::string& error) {
    // Bounds keep a hostile file from asking for absurd pictures or endless work.
    constexpr double kMaxSide = 4096, kMaxCoord = 1e5;
    constexpr size_t kMaxLayers = 1024;
    // Writes dst only when the value is a finite number from lo to hi, both included.
    auto number = [](const nlohmann::json& v, double lo, double hi, float& dst) {
        if (!v.is_number()) return false;
        double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi) return false;
        dst = static_cast<float>(d);
        return true;
    };
    out = {};
    if (!doc.is_object()) {
        error = "a composition is a JSON object";
        return false;
    }
    auto size = doc.find("size");
    if (size == doc.end() || !size->is_array() || size->size() != 2 ||
        !number((*size)[0], 1, kMaxSide, out.width) ||
        !number((*size)[1], 1, kMaxSide, out.height)) {
        error = "\"size\" must be [width, height], each 1 to 4096";
        return false;
    }
    auto layers = doc.find("layers");
    if (layers == doc.end() || !layers->is_array() || layers->size() > kMaxLayers) {
        error = "\"layers\" must be an array of at most 1024 layers";
        return false;
    }
    out.layers.reserve(layers->size());
    for (size_t i = 0; i < layers->size(); ++i) {
        const auto& l = (*layers)[i];
        std::string where = "layers[" + std::to_string(i) + "]: ";
        Composition::Layer layer;
        auto get = [&](const char* k) -> const nlohmann::json* {
            auto it = l.find(k);
            return it == l.end() ? nullptr : &*it;
        };
        if (!l.is_object()) {
            error = where + "not an object";
            return false;
        }
        const auto* sprite = get("sprite");
        // The same name rule as for a direct request, so a composition cannot name what locate
        // would refuse by its form.
        if (!sprite || !sprite->is_string() || !validName(sprite->get<std::string>(), false)) {
            error = where + "\"sprite\" must be a resource name";
            return false;
        }
        layer.sprite = sprite->get<std::string>();
        const auto *x = get("x"), *y = get("y"), *w = get("w"), *h = get("h");
        // All four are required. A layer may have size 0, unlike the composition itself, whose
        // sides start at 1.
        if (!x || !y || !w || !h || !number(*x, -kMaxCoord, kMaxCoord, layer.x) ||
            !number(*y, -kMaxCoord, kMaxCoord, layer.y) || !number(*w, 0, kMaxSide, layer.w) ||
            !number(*h, 0, kMaxSide, layer.h)) {
            error = where + "\"x\", \"y\", \"w\" and \"h\" must be numbers (sizes 0 to 4096)";
            return false;
        }
        // "turn" and "flip" are optional and keep the Layer's defaults when absent, but a value of
        // the wrong type fails the whole composition.
        if (const auto* turn = get("turn"); turn && !number(*turn, -kMaxCoord, kMaxCoord, layer.turn)) {
            error = where + "\"turn\" must be a number of degrees";
            return false;
        }
        if (const auto* flip = get("flip")) {
            if (!flip->is_boolean()) {
                error = where + "\"flip\" must be true or false";
                return false;
            }
            layer.flip = flip->get<bool>();
        }
        out.layers.push_back(std::move(layer));
    }
    return true;
}

// The order of the roots is their priority. The caches must go, since what they hold, remembered
// misses included, was found under the old roots.
void setRoots(std::vector<fs::path> roots) {
    state().roots = std::move(roots);
    clearCache();
}

const std::vector<fs::path>& roots() {
    return state().roots;
}

// Looks at the disk on each call and logs no miss, only a refusal, so it suits asking whether
// something exists.
std::optional<fs::path> find(std::string_view name,
                             std::initializer_list<std::string_view> extensions) {
    fs::path p;
    if (locate(name, extensions, p) == Found::yes) return p;
    return std::nullopt;
}

std::vector<fs::path> listFolder(std::string_view folder,
                                 std::initializer_list<std::string_view> extensions) {
    bool anyFolder;
    // The flag is dropped, so a missing folder and an empty one both give an empty list here.
    return listMerged(folder, extensions, anyFolder);
}

std::shared_ptr<const std::string> text(std::string_view name) {
    return cached(state().texts, name, [&]() -> std::shared_ptr<const std::string> {
        // The order decides between files of one name in the same root: a.txt is taken before
        // a.json.
        auto file = locateFor("text", name, {".txt", ".json", ".csv"});
        if (!file) return nullptr;
        auto out = std::make_shared<std::string>();
        if (!readFile(*file, *out)) {
            log::write("resource text \"" + printable(name) + "\": cannot read " + file->string());
            return nullptr;
        }
        return out;
    });
}

std::shared_ptr<const nlohmann::json> json(std::string_view name) {
    return cached(state().jsons, name, [&]() -> std::shared_ptr<const nlohmann::json> {
        auto file = locateFor("json", name, {".json"});
        if (!file) return nullptr;
        std::string where = "resource json \"" + printable(name) + "\": " + file->string() + ": ";
        std::string doc;
        if (!readFile(*file, doc)) {
            log::write(where + "cannot read the file");
            return nullptr;
        }
        std::string error;
        auto parsed = readJson(doc, error);
        if (!parsed) {
            log::write(where + error);
            return nullptr;
        }
        return std::make_shared<const nlohmann::json>(std::move(*parsed));
    });
}

std::shared_ptr<const SpriteInfo> sprite(std::string_view name) {
    return cached(state().sprites, name, [&]() -> std::shared_ptr<const SpriteInfo> {
        fs::path file;
        // Calls locate and not locateFor, because a miss is not final yet: the name may be a
        // member of a pack. A sprite's own file therefore wins over a pack's member.
        Found found = locate(name, {".svg", ".png", ".sprite.json"}, file);
        if (found == Found::refused) return nullptr;
        std::shared_ptr<SpriteInfo> info;
        std::string error;
        if (found == Found::yes) {
            std::string ext = file.extension().string();
            // Tested on the whole file name, because extension() of star.sprite.json is only
            // ".json".
            if (file.filename().string().ends_with(".sprite.json")) {
                info = loadComposed(file, nullptr, error);
            } else {
                info = ext == ".svg" ? loadSvg(name, file, error) : loadPng(file, error);
            }
        } else {
            // A folder packed into one file: "a/b/name" is member "name" of a/b.sprites.json.
            size_t slash = name.rfind('/');
            fs::path pack;
            if (slash != name.npos && slash > 0 &&
                locate(name.substr(0, slash), {".sprites.json"}, pack) == Found::yes) {
                file = pack;
                std::string member(name.substr(slash + 1));
                info = loadComposed(pack, &member, error);
            } else {
                log::write("resource not found: sprite \"" + printable(name) + "\" (" +
                           extensionList({".svg", ".png", ".sprite.json"}) + ")");
                return nullptr;
            }
        }
        if (!info) {
            log::write("sprite \"" + printable(name) + "\": " + file.string() + ": " + error);
            return nullptr;
        }
        // The loaders leave these two unset, so they are filled in here for all kinds. For a
        // member of a pack, `file` is the pack.
        info->name = std::string(name);
        info->file = file;
        return info;
    });
}

std::shared_ptr<const ClipInfo> clip(std::string_view name) {
    return cached(state().clips, name, [&]() -> std::shared_ptr<const ClipInfo> {
        auto file = locateFor("clip", name, {".wav", ".ogg"});
        if (!file) return nullptr;
        if (!looksLikeClip(*file)) {
            log::write("clip \"" + printable(name) + "\": " + file->string() +
                       ": not a WAV or Ogg file");
            return nullptr;
        }
        return std::make_shared<const ClipInfo>(ClipInfo{std::string(name), *file});
    });
}

// Clips here are named by their bare stem: hit.wav in sfx is "hit", while clip("sfx/hit") names it
// "sfx/hit". The list is ordered by that stem and is cached even when empty.
std::vector<std::shared_ptr<const ClipInfo>> clipsInFolder(std::string_view folder) {
    return cached(state().folders, folder, [&] {
        std::vector<std::shared_ptr<const ClipInfo>> out;
        // Checked before listMerged, which would log the refusal but leave anyFolder false, and
        // the name would then be logged as not found as well.
        if (!validName(folder, true)) {
            logRefused(folder);
            return out;
        }
        bool anyFolder = false;
        auto files = listMerged(folder, {".wav", ".ogg"}, anyFolder);
        if (!anyFolder) {
            log::write("resource folder not found: \"" + printable(folder) + "\"");
            return out;
        }
        for (auto& file : files) {
            if (!looksLikeClip(file)) {
                log::write("clip " + file.string() + ": not a WAV or Ogg file; skipped");
                continue;
            }
            out.push_back(std::make_shared<const ClipInfo>(ClipInfo{file.stem().string(), file}));
        }
        return out;
    });
}

// Objects already handed out live on with their holders; the next request loads a new one. Any
// cache added to State must be cleared here too, or it would outlast a change of roots.
void clearCache() {
    auto& s = state();
    s.texts.clear();
    s.jsons.clear();
    s.sprites.clear();
    s.clips.clear();
    s.folders.clear();
    s.packs.clear();
}

// Gathers the problems of one SVG into a single line, empty when none is found. Unlike loadSvg it
// goes on after a bad size and also reports elements and attributes that load but have no effect.
// Without an <svg> root it stops at once.
std::string svgProblem(const fs::path& file) {
    std::string doc;
    if (!readFile(file, doc)) return "cannot read " + file.string();
    std::string error;
    Tag root;
    if (!svgRoot(doc, root, error)) return error;
    std::vector<std::string> problems;
    if (auto size = sizeProblem(root); !size.empty()) problems.push_back(size);
    // What the game would refuse to draw.
    if (auto unsafe = svgUnsafe(doc); !unsafe.empty()) problems.push_back(unsafe);

    static constexpr std::string_view kSkipped[] = {"text",   "use",  "image",  "style",
                                                    "filter", "mask", "pattern"};
    std::vector<std::string> seen;  // one report per kind of problem
    // Only the first of each kind is kept: three <text> elements give one report, with the line of
    // the first.
    auto report = [&](const std::string& kind, int line, const std::string& what) {
        for (auto& s : seen)
            if (s == kind) return;
        seen.push_back(kind);
        problems.push_back("line " + std::to_string(line) + ": " + what);
    };
    bool ok = scanTags(
        doc,
        [&](const Tag& t) {
            if (t.closing) return true;
            for (auto skipped : kSkipped) {
                if (t.name == skipped) {
                    std::string el = "<" + std::string(skipped) + ">";
                    report(el, t.line, el + " is not drawn");
                }
            }
            if (t.attr("class"))
                report("class", t.line, "class attributes are ignored (styles must be inline)");
            // The callback goes on after a finding, so one pass meets every kind.
            return true;
        },
        error);
    if (!ok) problems.push_back(error);

    std::string out;
    for (auto& p : problems) out += (out.empty() ? "" : "; ") + p;
    return out;
}

}  // namespace eng::res

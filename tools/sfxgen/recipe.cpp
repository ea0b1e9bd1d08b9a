/*
 * Turns a JSON sound recipe into finished samples. Parsing comes first: Fields reads each object,
 * reports mistakes under the clip's key and bounds the numbers, so that most mistakes cost a
 * default and not the clip. The resulting layers and music tracks are then rendered voice by
 * voice, each adding into one shared buffer. Last, the buffer is looped or faded and brought to
 * its loudness. All chance comes from generators seeded by the recipe, the layer and the repeat or
 * note. RecipeBook finds the recipe files, holds the shared instruments and starts this for one
 * key at a time.
 */
#include "sfxgen/recipe.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/resources/json_read.hpp"
#include "sfxgen/sequence.hpp"

namespace eng::sfx {
namespace {

using nlohmann::json;

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// Seconds. Caps the clip as well as the start, gate and repeat spacing of a layer.
constexpr float kMaxLength = 60.0f;
constexpr int kMaxRepeats = 2000;
// The shortest fades are also the defaults, so a clip that doesn't loop is always faded at both
// ends and doesn't click by starting or stopping on a step.
constexpr float kMinFadeIn = 0.002f;
constexpr float kMinFadeOut = 0.005f;

std::string num(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", x);
    return buf;
}

// Puts the clip's key before each message, then the place inside the recipe; an empty place means
// the recipe's top level.
class Report {
  public:
    explicit Report(std::string_view key) : key_(key) {}
    void error(const std::string& where, const std::string& what) {
        log::write("sfxgen: " + key_ + ": " + (where.empty() ? "" : where + ": ") + what);
    }

  private:
    std::string key_;
};

// Reads one JSON object; anything it was not asked for is reported as unknown on the way out,
// which is how typos in field names get noticed.
class Fields {
  public:
    // Keeps references to the JSON and the report, so both must outlive this object.
    Fields(const json& j, std::string where, Report& report)
        : j_(j), where_(std::move(where)), report_(report) {}
    ~Fields() {
        // used_ holds every name asked for, so what is left over is unknown. "about" is let
        // through as a free remark. A value that isn't an object has no fields to check.
        if (!j_.is_object() || dismissed_) return;
        for (auto it = j_.begin(); it != j_.end(); ++it)
            if (it.key() != "about" && !used_.contains(it.key()))
                error("unknown field '" + it.key() + "' ignored");
    }
    // A copy would run the destructor's check a second time and report the same fields twice.
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;

    // For a recipe given up on: its other fields were never read, so are not "unknown".
    void dismiss() { dismissed_ = true; }
    const std::string& where() const { return where_; }
    Report& report() { return report_; }
    void error(const std::string& what) { report_.error(where_, what); }

    // Marks the name as known even when it is absent, so merely testing for a field is enough to
    // keep it out of the unknown list. The pointer leads into the recipe itself and is null when
    // the field is missing.
    const json* get(const std::string& key) {
        used_.insert(key);
        if (!j_.is_object()) return nullptr;
        auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }

    // A missing field gives def silently, a wrong type gives def with a message, and a number
    // outside the range is moved to the nearer bound. def itself isn't checked against the range.
    float number(const std::string& key, float def, float lo, float hi) {
        const json* v = get(key);
        if (!v) return def;
        if (!v->is_number()) {
            error("'" + key + "' must be a number");
            return def;
        }
        return clamped(key, v->get<double>(), lo, hi);
    }

    int integer(const std::string& key, int def, int lo, int hi) {
        // Fractions are accepted and rounded to the nearest whole number, so 2.6 gives 3.
        return static_cast<int>(std::lround(
            number(key, static_cast<float>(def), static_cast<float>(lo), static_cast<float>(hi))));
    }

    bool flag(const std::string& key, bool def) {
        const json* v = get(key);
        if (!v) return def;
        if (!v->is_boolean()) {
            error("'" + key + "' must be true or false");
            return def;
        }
        return v->get<bool>();
    }

    // Empty both for a missing field and for one of the wrong type; only the second is reported.
    std::optional<std::string> text(const std::string& key) {
        const json* v = get(key);
        if (!v) return std::nullopt;
        if (!v->is_string()) {
            error("'" + key + "' must be a string");
            return std::nullopt;
        }
        return v->get<std::string>();
    }

    // A number, or [from, to] for a sweep.
    std::optional<Ramp> ramp(const std::string& key, float lo, float hi, Curve curve) {
        const json* v = get(key);
        if (!v) return std::nullopt;
        return rampOf(key, *v, lo, hi, curve);
    }

    std::optional<Ramp> rampOf(const std::string& key, const json& v, float lo, float hi,
                               Curve curve) {
        // A plain number becomes a ramp with equal ends, so later code handles fixed and sweeping
        // values alike. In a pair each end is bounded by itself, and the first may be the higher
        // one for a falling sweep.
        if (v.is_number()) {
            float x = clamped(key, v.get<double>(), lo, hi);
            return Ramp{x, x, curve};
        }
        if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
            return Ramp{clamped(key, v[0].get<double>(), lo, hi),
                        clamped(key, v[1].get<double>(), lo, hi), curve};
        error("'" + key + "' must be a number or [from, to]");
        return std::nullopt;
    }

  private:
    float clamped(const std::string& key, double x, float lo, float hi) {
        // Written as a negated test so that a NaN fails it too. std::clamp would let the NaN
        // through, so it is replaced by lo. An ordinary case: 1.5 for a range of 0.05 to 0.95
        // gives 0.95 and a message.
        if (!(x >= lo && x <= hi)) {
            float c = std::clamp(static_cast<float>(x), lo, hi);
            if (!std::isfinite(c)) c = lo;
            error("'" + key + "' = " + num(x) + " is outside [" + num(lo) + ", " + num(hi) +
                  "]; using " + num(c));
            return c;
        }
        return static_cast<float>(x);
    }

    const json& j_;
    std::string where_;
    Report& report_;
    std::set<std::string> used_;
    bool dismissed_ = false;
};

enum class Source { Sine, Square, Triangle, Saw, White, Pink, Brown };

// rate is in Hz and a depth of 0 turns it off. The unit of depth depends on the use: octaves for
// filters, semitones for vibrato, a fraction of the level for tremolo.
struct Lfo {
    float rate = 0.0f;
    float depth = 0.0f;
};

// q counts only for the three two-pole types; the one-pole types ignore it.
struct FilterShape {
    enum class Type { Lowpass1, Highpass1, Lowpass2, Highpass2, Bandpass } type{};
    Ramp freq{1000.0f, 1000.0f};
    float q = 0.707f;
    Lfo lfo;  // depth in octaves
};

// One oscillator bank or noise source with its envelope and filters. pitch is in Hz, or a factor
// on the note when relative is set. Each partial is a pair of frequency ratio and gain.
struct Voice {
    Source source = Source::Sine;
    bool relative = false;  // pitch is a ratio of the played note
    Ramp pitch{440.0f, 440.0f};
    std::vector<std::pair<float, float>> partials{{1.0f, 1.0f}};
    float duty = 0.5f;
    std::optional<float> dur;  // fixed gate (drums), else the note's
    float gain = 1.0f;
    Adsr env;
    std::vector<FilterShape> filters;
    Lfo trem;
    Lfo vib;  // depth in semitones
};
using Instrument = std::vector<Voice>;

// The defaults mean a single sounding without variation. every and jitter are in seconds, and
// jitter moves the start either way.
struct Repeat {
    int count = 1;
    float every = 0.1f;
    float jitter = 0.0f;
    float pitch = 0.0f;  // semitones either way
    float gain = 0.0f;   // fraction taken off at random
};

// noteHz stays 0 when no note was given, which parseLayer relies on to tell the cases apart. An
// empty gate lets the layer sound until the clip ends.
struct Layer {
    Instrument voices;
    float noteHz = 0.0f;
    std::optional<float> gate;
    float at = 0.0f;
    float gain = 1.0f;
    Repeat repeat;
    uint32_t seed = 1;
};

// The defaults leave the echo off, so a recipe without an "echo" field costs no processing.
struct EchoSettings {
    float delay = 0.0f;
    float feedback = 0.0f;
    float mix = 0.0f;
    float damp = 6000.0f;
    bool on() const { return delay > 0.0f && mix > 0.0f; }
};

// beats is the length of one pass through the notes and times the number of passes. at is in beats
// too, so the tempo moves the whole track together.
struct Track {
    Instrument voices;
    std::vector<Note> notes;
    double beats = 0.0;
    double at = 0.0;
    int times = 1;
    float vol = 1.0f;
    float gate = 1.0f;
    float transpose = 0.0f;
    EchoSettings echo;
};

struct Music {
    float bpm = 120.0f;
    double beats = 0.0;
    std::vector<Track> tracks;
};

// For a loop, end lies past length, and the extra part is later worked into the start. out is a
// reference, so voices can add to it through a const Context.
struct Context {
    Buffer& out;
    float end = 0.0f;     // seconds rendered
    float length = 0.0f;  // the clip's length
    bool loop = false;
    float snapSeconds = 0.0f;  // LFOs are rounded to whole cycles of this, 0 = leave them
};

std::optional<Source> sourceNamed(const std::string& name) {
    static const std::map<std::string, Source> kNames = {
        {"sine", Source::Sine},  {"square", Source::Square}, {"triangle", Source::Triangle},
        {"saw", Source::Saw},    {"white", Source::White},   {"pink", Source::Pink},
        {"brown", Source::Brown}};
    auto it = kNames.find(name);
    if (it == kNames.end()) return std::nullopt;
    return it->second;
}

// Noise has no pitch: renderVoice skips the oscillators, partials and vibrato for it, and
// parseLayer doesn't ask it for a frequency.
bool isNoise(Source s) {
    return s == Source::White || s == Source::Pink || s == Source::Brown;
}

Lfo parseLfo(Fields& parent, const std::string& key, float maxDepth) {
    const json* v = parent.get(key);
    // A missing field gives depth 0 and so no modulation, but an object that leaves out its depth
    // gets 0.5 at 4 Hz.
    if (!v) return {};
    if (!v->is_object()) {
        parent.error("'" + key + "' must be {\"rate\": Hz, \"depth\": d}");
        return {};
    }
    Fields f(*v, parent.where() + "." + key, parent.report());
    return {f.number("rate", 4.0f, 0.0f, 50.0f), f.number("depth", 0.5f, 0.0f, maxDepth)};
}

void parseFilter(Fields& parent, const std::string& key, FilterShape::Type onePole,
                 FilterShape::Type twoPole, std::vector<FilterShape>& out) {
    // Takes a short form, a number or sweep, and an object form. "lp": 800 gives a one-pole
    // lowpass, while {"freq": 800, "q": 2} gives the two-pole one. A bandpass is always two-pole;
    // without a q it gets 1 in an object and 0.707 in the short form.
    const json* v = parent.get(key);
    if (!v) return;
    FilterShape shape;
    shape.type = onePole;
    if (v->is_object()) {
        Fields f(*v, parent.where() + "." + key, parent.report());
        auto freq = f.ramp("freq", 20.0f, 20000.0f, Curve::Exp);
        if (!freq) {
            // ramp has already reported a malformed freq, so only an absent one needs a message
            // here.
            if (!f.get("freq")) f.error("needs 'freq'");
            return;
        }
        shape.freq = *freq;
        if (f.get("q") || twoPole == FilterShape::Type::Bandpass) {
            shape.type = twoPole;
            shape.q = f.number("q", 1.0f, 0.1f, 30.0f);
        }
        shape.lfo.rate = f.number("lfo", 0.0f, 0.0f, 50.0f);
        shape.lfo.depth = f.number("depth", 0.0f, 0.0f, 4.0f);
    } else {
        auto freq = parent.rampOf(key, *v, 20.0f, 20000.0f, Curve::Exp);
        if (!freq) return;
        shape.freq = *freq;
        if (twoPole == FilterShape::Type::Bandpass) shape.type = twoPole;
    }
    out.push_back(shape);
}

// The sound-making fields shared by plain layers and instrument voices.
void parseVoiceFields(Fields& f, Voice& v) {
    if (auto wave = f.text("wave")) {
        if (auto s = sourceNamed(*wave))
            v.source = *s;
        else
            f.error("unknown wave '" + *wave +
                    "' (sine, square, triangle, saw, white, pink, brown); using sine");
    }
    Curve curve = Curve::Exp;
    if (auto c = f.text("curve")) {
        if (*c == "lin")
            curve = Curve::Linear;
        else if (*c != "exp")
            f.error("curve must be exp or lin; using exp");
    }
    // ratio is read before freq, so freq wins when a recipe gives both.
    if (auto r = f.ramp("ratio", 0.01f, 64.0f, curve)) {
        v.relative = true;
        v.pitch = *r;
    }
    if (auto hz = f.ramp("freq", 1.0f, 20000.0f, curve)) {
        v.relative = false;
        v.pitch = *hz;
    }
    // A bare ratio gets a gain of 1 over its place in the list, so [1, 2, 3] has gains 1, 0.5 and
    // 0.33. The list is built aside, and one bad entry rejects all of it, leaving the single
    // default partial.
    if (const json* p = f.get("partials")) {
        std::vector<std::pair<float, float>> partials;
        bool ok = p->is_array() && !p->empty();
        for (size_t i = 0; ok && i < p->size(); ++i) {
            const json& e = (*p)[i];
            if (e.is_number())
                partials.emplace_back(e.get<float>(), 1.0f / static_cast<float>(i + 1));
            else if (e.is_array() && e.size() == 2 && e[0].is_number() && e[1].is_number())
                partials.emplace_back(e[0].get<float>(), e[1].get<float>());
            else
                ok = false;
        }
        if (ok)
            v.partials = partials;
        else
            f.error("'partials' must be a list of ratios or [ratio, gain] pairs");
    }
    v.duty = f.number("duty", 0.5f, 0.05f, 0.95f);
    if (const json* e = f.get("env")) {
        if (e->is_object()) {
            Fields ef(*e, f.where() + ".env", f.report());
            v.env.attack = ef.number("a", v.env.attack, 0.0f, 10.0f);
            v.env.decay = ef.number("d", v.env.decay, 0.0f, 20.0f);
            // A decay with no sustain given means a struck sound that dies away.
            float sustain = ef.get("d") ? 0.0f : v.env.sustain;
            v.env.sustain = ef.number("s", sustain, 0.0f, 1.0f);
            // A zero release would end on a step.
            v.env.release = ef.number("r", v.env.release, 0.001f, 10.0f);
        } else {
            f.error("'env' must be {\"a\", \"d\", \"s\", \"r\"}");
        }
    }
    // The order of these calls is the order the filters run in: highpass, bandpass, lowpass,
    // however the recipe lists them.
    parseFilter(f, "hp", FilterShape::Type::Highpass1, FilterShape::Type::Highpass2, v.filters);
    parseFilter(f, "bp", FilterShape::Type::Bandpass, FilterShape::Type::Bandpass, v.filters);
    parseFilter(f, "lp", FilterShape::Type::Lowpass1, FilterShape::Type::Lowpass2, v.filters);
    v.trem = parseLfo(f, "trem", 1.0f);
    v.vib = parseLfo(f, "vib", 12.0f);
}

Voice parseInstrumentVoice(const json& j, const std::string& where, Report& report) {
    Voice v;
    // Instrument voices follow the played note at ratio 1 unless the recipe gives a ratio or a
    // fixed freq.
    v.relative = true;
    v.pitch = {1.0f, 1.0f};
    if (!j.is_object()) {
        report.error(where, "a voice must be an object");
        // A gain of 0 makes renderVoice leave at once, so a malformed voice is silent while the
        // instrument's other voices still play.
        v.gain = 0.0f;
        return v;
    }
    Fields f(j, where, report);
    parseVoiceFields(f, v);
    v.gain = f.number("gain", 1.0f, 0.0f, 8.0f);
    // Overrides the note's own gate in renderVoice, so a drum lasts equally long whatever note
    // length is asked for.
    if (f.get("dur")) v.dur = f.number("dur", 0.1f, 0.0f, kMaxLength);
    return v;
}

// Looks instruments up by name and parses each on first use. The recipe's own come before the
// shared ones of the same name. Mistakes in an instrument are thus reported once per clip, and
// unused instruments aren't parsed. The JSON and the report must outlive it.
class Instruments {
  public:
    Instruments(const json* local, const json& shared, Report& report)
        : local_(local), shared_(shared), report_(report) {}

    const Instrument* find(const std::string& name) {
        if (auto it = parsed_.find(name); it != parsed_.end()) return &it->second;
        const json* j = nullptr;
        if (local_ && local_->is_object() && local_->contains(name))
            j = &(*local_)[name];
        else if (shared_.is_object() && shared_.contains(name))
            j = &shared_[name];
        if (!j) return nullptr;
        Instrument inst;
        std::string where = "instrument " + name;
        if (j->is_array()) {
            for (size_t i = 0; i < j->size(); ++i)
                inst.push_back(
                    parseInstrumentVoice((*j)[i], where + "[" + std::to_string(i) + "]", report_));
        } else {
            inst.push_back(parseInstrumentVoice(*j, where, report_));
        }
        // Adding to a std::map doesn't move its other elements, so pointers handed out earlier
        // stay valid.
        return &parsed_.emplace(name, std::move(inst)).first->second;
    }

  private:
    const json* local_;
    const json& shared_;
    Report& report_;
    std::map<std::string, Instrument> parsed_;
};

EchoSettings parseEcho(Fields& parent) {
    const json* v = parent.get("echo");
    // Without the field the echo is off, but an empty object turns it on with the defaults below,
    // since delay and mix are then above zero. The top-level echo has no parent name to put before
    // its own.
    if (!v) return {};
    if (!v->is_object()) {
        parent.error("'echo' must be {\"delay\", \"feedback\", \"mix\"}");
        return {};
    }
    Fields f(*v, parent.where().empty() ? "echo" : parent.where() + ".echo", parent.report());
    EchoSettings e;
    e.delay = f.number("delay", 0.2f, 0.005f, 2.0f);
    e.feedback = f.number("feedback", 0.3f, 0.0f, 0.9f);
    e.mix = f.number("mix", 0.3f, 0.0f, 1.0f);
    e.damp = f.number("damp", 6000.0f, 200.0f, 20000.0f);
    return e;
}

Repeat parseRepeat(Fields& parent) {
    const json* v = parent.get("repeat");
    if (!v) return {};
    if (!v->is_object()) {
        parent.error("'repeat' must be {\"count\", \"every\", ...}");
        return {};
    }
    Fields f(*v, parent.where() + ".repeat", parent.report());
    Repeat r;
    r.count = f.integer("count", 1, 1, kMaxRepeats);
    r.every = f.number("every", 0.1f, 0.0f, kMaxLength);
    r.jitter = f.number("jitter", 0.0f, 0.0f, 10.0f);
    r.pitch = f.number("pitch", 0.0f, 0.0f, 24.0f);
    r.gain = f.number("gain", 0.0f, 0.0f, 1.0f);
    return r;
}

std::optional<float> parseNoteField(Fields& f, const std::string& key) {
    auto name = f.text(key);
    // No note at all gives an empty result, while a misspelt one gives A4, note 69, so the caller
    // can still tell whether a note was meant.
    if (!name) return std::nullopt;
    auto p = parsePitch(*name);
    if (!p) f.error("'" + *name + "' is not a note name like C4 or F#5; using A4");
    return midiToHz(p.value_or(69.0f));
}

std::optional<Layer> parseLayer(const json& j, const std::string& where, uint32_t seed,
                                Instruments& instruments, Report& report) {
    if (!j.is_object()) {
        report.error(where, "a layer must be an object; skipped");
        return std::nullopt;
    }
    Fields f(j, where, report);
    Layer layer;
    // Mixed into the seed handed in, so a layer's "seed" gives it another random variation without
    // touching the other layers.
    layer.seed = Rng::mix(seed, static_cast<uint32_t>(f.integer("seed", 0, 0, 1 << 30)));
    layer.at = f.number("at", 0.0f, 0.0f, kMaxLength);
    layer.gain = f.number("gain", 1.0f, 0.0f, 8.0f);
    layer.repeat = parseRepeat(f);
    if (auto hz = parseNoteField(f, "note")) layer.noteHz = *hz;
    // A layer with an instrument takes its sound from there and returns early. Wave, filter and
    // envelope fields beside "inst" are never read, so they are reported as unknown.
    if (auto name = f.text("inst")) {
        const Instrument* inst = instruments.find(*name);
        if (!inst) {
            f.error("unknown instrument '" + *name + "'; layer skipped");
            return std::nullopt;
        }
        // Copied, so the layer doesn't depend on how long the instrument table lives.
        layer.voices = *inst;
        if (layer.noteHz == 0.0f) layer.noteHz = midiToHz(69.0f);
        if (f.get("len")) layer.gate = f.number("len", 0.1f, 0.0f, kMaxLength);
        return layer;
    }
    Voice v;
    parseVoiceFields(f, v);
    // A ratio needs something to multiply: with ratio 2, note A4 sounds at 880 Hz. Without a note
    // A4 is assumed.
    if (v.relative && layer.noteHz == 0.0f) {
        f.error("'ratio' needs a 'note'; using A4");
        layer.noteHz = midiToHz(69.0f);
    }
    // A note sets the pitch unless freq is given, which wins. This must come before the checks
    // below, which depend on the final value of relative.
    if (layer.noteHz > 0.0f && !f.get("freq")) v.relative = true;
    if (!isNoise(v.source) && !v.relative && !f.get("freq"))
        f.error("a tone needs 'freq' or 'note'; using A4");
    // Voice starts with a pitch of 440 meant as Hz. Left as it is in a relative voice, it would
    // multiply the note by 440.
    if (v.relative && !f.get("ratio")) v.pitch = {1.0f, 1.0f};
    if (f.get("dur")) layer.gate = f.number("dur", 0.1f, 0.0f, kMaxLength);
    layer.voices.push_back(std::move(v));
    return layer;
}

std::optional<Track> parseTrack(const json& j, const std::string& where, Instruments& instruments,
                                Report& report) {
    if (!j.is_object()) {
        report.error(where, "a track must be an object; skipped");
        return std::nullopt;
    }
    Fields f(j, where, report);
    Track t;
    auto name = f.text("inst");
    // A missing name and an unknown one both end in a null instrument; the message tells them
    // apart.
    const Instrument* inst = name ? instruments.find(*name) : nullptr;
    if (!inst) {
        f.error(name ? "unknown instrument '" + *name + "'; track skipped"
                     : "needs 'inst'; track skipped");
        return std::nullopt;
    }
    t.voices = *inst;
    t.at = f.number("at", 0.0f, 0.0f, 4096.0f);
    t.times = f.integer("repeat", 1, 1, 256);
    t.vol = f.number("vol", 1.0f, 0.0f, 4.0f);
    t.gate = f.number("gate", 1.0f, 0.01f, 4.0f);
    t.transpose = f.number("transpose", 0.0f, -48.0f, 48.0f);
    t.echo = parseEcho(f);
    auto notes = f.text("notes");
    auto pattern = f.text("pattern");
    double step = f.number("step", 0.25f, 0.01f, 16.0f);
    NoteList list;
    if (notes) {
        list = parseNotes(*notes, f.number("len", 1.0f, 0.01f, 64.0f));
        // With both fields, the pattern strikes the given notes. The struck notes replace the
        // list, but the pass keeps the length in beats of the original notes, and mistakes from
        // both texts are reported.
        if (pattern) {
            NoteList struck = applyPattern(list.notes, *pattern, step);
            list.notes = std::move(struck.notes);
            list.errors.insert(list.errors.end(), struck.errors.begin(), struck.errors.end());
        }
    } else if (pattern) {
        // 60 is C4. A pattern alone repeats this single pitch, which suits instruments whose
        // voices have a fixed freq and don't follow the note.
        float pitch = 60.0f;
        if (auto p = f.text("pitch")) {
            if (auto parsed = parsePitch(*p))
                pitch = *parsed;
            else
                f.error("'" + *p + "' is not a note name; using C4");
        }
        list = parsePattern(*pattern, step, pitch);
    } else {
        f.error("needs 'notes' or 'pattern'; track skipped");
        return std::nullopt;
    }
    // Mistakes in the notes are reported but don't drop the track; whatever was parsed still
    // plays.
    for (const std::string& e : list.errors) f.error(e);
    t.notes = std::move(list.notes);
    t.beats = list.beats;
    return t;
}

float snapRate(float rate, const Context& ctx) {
    // Fits a whole number of cycles, at least one, into the loop so that the modulation meets
    // itself at the seam. For example, 0.7 Hz over 4 s is 2.8 cycles, rounded to 3, which gives
    // 0.75 Hz. A rate of 0 stays still.
    if (ctx.snapSeconds <= 0.0f || rate <= 0.0f) return rate;
    return std::max(1.0f, std::round(rate * ctx.snapSeconds)) / ctx.snapSeconds;
}

// One sounding of a voice. `gate` < 0 means "until the clip ends".
void renderVoice(const Voice& v, const Context& ctx, float start, float noteHz, float pitchScale,
                 float gate, float gain, uint32_t seed) {
    // A loop holds the voice to the end of the buffer, so there is sound for the crossfade.
    // Otherwise the release is taken off first so that it ends with the clip: length 2, start 0.5
    // and release 0.1 give a gate of 1.4 s.
    if (gate < 0.0f)
        gate = ctx.loop ? ctx.end - start : std::max(0.0f, ctx.length - start - v.env.release);
    if (v.dur) gate = *v.dur;
    gain *= v.gain;
    size_t offset = samplesFor(start);
    size_t n = samplesFor(v.env.end(gate));
    // The offset test must come before the subtraction below, which is unsigned and would wrap for
    // a start past the buffer. It also quietly drops notes beyond the end of a clip that doesn't
    // loop.
    if (gain <= 0.0f || offset >= ctx.out.size() || n == 0) return;
    n = std::min(n, ctx.out.size() - offset);

    bool noise = isNoise(v.source);
    std::vector<Oscillator> oscs;
    if (!noise) {
        Wave w = v.source == Source::Square     ? Wave::Square
                 : v.source == Source::Triangle ? Wave::Triangle
                 : v.source == Source::Saw      ? Wave::Saw
                                                : Wave::Sine;
        // One oscillator for each partial, since each runs at its own frequency.
        for (size_t k = 0; k < v.partials.size(); ++k) oscs.emplace_back(w, v.duty);
    }
    Noise noiseGen(v.source == Source::Pink    ? NoiseColor::Pink
                   : v.source == Source::Brown ? NoiseColor::Brown
                                               : NoiseColor::White,
                   seed);
    // The running state of one filter for this sounding alone; moves tells whether its cutoff
    // changes over time and needs refreshing.
    struct Live {
        OnePole one;
        Biquad two;
        bool moves;
    };
    std::vector<Live> live(v.filters.size());
    for (size_t k = 0; k < v.filters.size(); ++k)
        live[k].moves = v.filters[k].freq.moving() || v.filters[k].lfo.depth > 0.0f;

    float base = v.relative ? noteHz : 1.0f;
    float tremRate = snapRate(v.trem.rate, ctx);
    float vibRate = snapRate(v.vib.rate, ctx);
    constexpr size_t kControlEvery = 16;  // filter coefficients are refreshed this often
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kSampleRate;
        // Position within the gate, the measure sweeps run on, so a sweep reaches its end when the
        // note is let go, whatever its length. With a zero gate the end value is used from the
        // start.
        float u = gate > 0.0f ? t / gate : 1.0f;
        float amp = v.env.level(t, gate) * gain;
        // The factor starts at 1 and dips to 1 - depth half a cycle later, so tremolo only ever
        // lowers the level. A depth of 0.5 swings between 1 and 0.5.
        if (v.trem.depth > 0.0f)
            amp *= 1.0f - v.trem.depth * (0.5f - 0.5f * std::cos(kTwoPi * tremRate * t));
        float s = 0.0f;
        if (noise) {
            s = noiseGen.next();
        } else {
            float hz = base * v.pitch.at(u) * pitchScale;
            // Depth is in semitones, so a depth of 12 swings the pitch an octave up and down,
            // between double and half.
            if (v.vib.depth > 0.0f)
                hz *= std::exp2(v.vib.depth / 12.0f * std::sin(kTwoPi * vibRate * t));
            for (size_t k = 0; k < oscs.size(); ++k)
                s += oscs[k].next(hz * v.partials[k].first) * v.partials[k].second;
        }
        for (size_t k = 0; k < live.size(); ++k) {
            const FilterShape& shape = v.filters[k];
            Live& f = live[k];
            // The first sample must set every filter, even a still one, as this is the only place
            // coefficients are set. After that only moving filters are refreshed, which saves work
            // on each sample.
            if (i == 0 || (f.moves && i % kControlEvery == 0)) {
                // The cutoff moves with the repeat's pitch shift, so a repeat played higher keeps
                // the same balance of tone.
                float hz = shape.freq.at(u) * pitchScale;
                if (shape.lfo.depth > 0.0f)
                    hz *= std::exp2(shape.lfo.depth *
                                    std::sin(kTwoPi * snapRate(shape.lfo.rate, ctx) * t));
                switch (shape.type) {
                    case FilterShape::Type::Lowpass1:
                    case FilterShape::Type::Highpass1:
                        f.one.setCutoff(hz);
                        break;
                    case FilterShape::Type::Lowpass2:
                        f.two.set(Biquad::Kind::Lowpass, hz, shape.q);
                        break;
                    case FilterShape::Type::Highpass2:
                        f.two.set(Biquad::Kind::Highpass, hz, shape.q);
                        break;
                    case FilterShape::Type::Bandpass:
                        f.two.set(Biquad::Kind::Bandpass, hz, shape.q);
                        break;
                }
            }
            switch (shape.type) {
                case FilterShape::Type::Lowpass1:
                    s = f.one.lowpass(s);
                    break;
                case FilterShape::Type::Highpass1:
                    s = f.one.highpass(s);
                    break;
                default:
                    s = f.two.process(s);
                    break;
            }
        }
        // Added, not assigned, because voices, layers and repeats overlap in the same buffer.
        ctx.out[offset + i] += s * amp;
    }
}

void renderLayer(const Layer& layer, const Context& ctx) {
    const Repeat& r = layer.repeat;
    for (int k = 0; k < r.count; ++k) {
        // Each repeat has its own generator, so changing the count leaves the earlier repeats as
        // they were. The order of the draws matters too: start, pitch, gain, then one per voice.
        // Moving or adding a draw changes the sound of existing clips.
        Rng rng(Rng::mix(layer.seed, static_cast<uint32_t>(k)));
        float start = layer.at + static_cast<float>(k) * r.every + r.jitter * rng.bipolar();
        // Jitter can push an early repeat before the clip; it then starts at 0.
        start = std::max(0.0f, start);
        float pitchScale = std::exp2(r.pitch * rng.bipolar() / 12.0f);
        float gain = layer.gain * (1.0f - r.gain * rng.uniform());
        // All voices of an instrument share this repeat's start, pitch and gain and differ only in
        // their seed, so they stay together as one sound.
        for (size_t vi = 0; vi < layer.voices.size(); ++vi)
            renderVoice(layer.voices[vi], ctx, start, layer.noteHz, pitchScale,
                        layer.gate.value_or(-1.0f), gain,
                        Rng::mix(rng.next(), static_cast<uint32_t>(vi)));
    }
}

void renderMusic(const Music& m, const Context& ctx, uint32_t seed, Report& report) {
    // Seconds per beat: 0.5 at 120 bpm. Note times stay in beats until they are passed to
    // renderVoice.
    float beat = 60.0f / m.bpm;
    for (size_t ti = 0; ti < m.tracks.size(); ++ti) {
        const Track& t = m.tracks[ti];
        Buffer own;
        // A track with echo is rendered into a buffer of its own, so that the echo doesn't act on
        // the other tracks already in the mix.
        if (t.echo.on()) own.assign(ctx.out.size(), 0.0f);
        // A snap length of 0 leaves tremolo and vibrato at the rates written in the recipe.
        Context tctx{t.echo.on() ? own : ctx.out, ctx.end, ctx.length, false, 0.0f};
        bool warned = false;
        uint32_t n = 0;
        for (int rep = 0; rep < t.times; ++rep) {
            for (const Note& note : t.notes) {
                // For example, a track at beat 4 with passes of 8 beats plays a note starting on
                // beat 2 of its second pass at 4 + 8 + 2 = 14.
                double b = t.at + rep * t.beats + note.start;
                // The small tolerance catches a note due exactly on the loop's end whose sum came
                // out a hair low; it would double the first beat once the tail is folded. One
                // message per track is enough.
                if (ctx.loop && b >= m.beats - 1e-9) {
                    if (!warned)
                        report.error("music.tracks[" + std::to_string(ti) + "]",
                                     "notes past the loop's end are dropped");
                    warned = true;
                    continue;
                }
                float hz = midiToHz(note.pitch + t.transpose);
                float gate = static_cast<float>(note.length) * beat * t.gate;
                for (size_t vi = 0; vi < t.voices.size(); ++vi)
                    renderVoice(t.voices[vi], tctx, static_cast<float>(b) * beat, hz, 1.0f, gate,
                                t.vol * note.volume,
                                Rng::mix(Rng::mix(seed, static_cast<uint32_t>(ti)), n++));
            }
        }
        if (t.echo.on()) {
            applyEcho(own, t.echo.delay, t.echo.feedback, t.echo.mix, t.echo.damp);
            mixInto(ctx.out, own, 0, 1.0f);
        }
    }
}

std::optional<Music> parseMusic(Fields& parent, Instruments& instruments) {
    const json* v = parent.get("music");
    if (!v) return std::nullopt;
    if (!v->is_object()) {
        parent.error("'music' must be an object");
        return std::nullopt;
    }
    Fields f(*v, "music", parent.report());
    Music m;
    m.bpm = f.number("bpm", 120.0f, 20.0f, 1000.0f);
    if (const json* tracks = f.get("tracks"); tracks && tracks->is_array()) {
        for (size_t i = 0; i < tracks->size(); ++i)
            if (auto t = parseTrack((*tracks)[i], "music.tracks[" + std::to_string(i) + "]",
                                    instruments, parent.report()))
                m.tracks.push_back(std::move(*t));
    } else {
        f.error("needs a 'tracks' list");
    }
    // The music lasts as long as its longest track unless "beats" says otherwise: a pattern of 4
    // beats repeated 8 times gives 32. Without any tracks this stays 0, so the clip also needs a
    // length of its own.
    double end = 0.0;
    for (const Track& t : m.tracks) end = std::max(end, t.at + t.beats * t.times);
    m.beats = f.number("beats", static_cast<float>(end), 0.25f, 4096.0f);
    return m;
}

}  // namespace

std::optional<Clip> renderRecipe(std::string_view key, const json& recipe,
                                 const json& sharedInstruments) {
    Report report(key);
    if (!recipe.is_object()) {
        report.error("", "recipe must be a JSON object; clip skipped");
        return std::nullopt;
    }
    try {
        Fields f(recipe, "", report);
        // Built before the music and layers are parsed, since both look up instruments here.
        Instruments instruments(f.get("instruments"), sharedInstruments, report);
        Clip clip;
        clip.key = std::string(key);
        clip.loop = f.flag("loop", false);
        uint32_t seed = static_cast<uint32_t>(f.integer("seed", 1, 0, 1 << 30));
        std::optional<Music> music = parseMusic(f, instruments);
        // Background music sits under the effects; a jingle is an effect.
        clip.music = music.has_value() && clip.loop;

        float length = 0.0f;
        // A given length decides alone; if it isn't a positive number, length stays 0 and the clip
        // is skipped even when music could have supplied one. Otherwise the music's beats are
        // turned into seconds: 32 beats at 120 bpm are 16 s.
        if (const json* l = f.get("length")) {
            if (l->is_number() && l->get<double>() > 0.0)
                length = f.number("length", 0.0f, 0.0f, kMaxLength);
        } else if (music) {
            length = std::min(kMaxLength, static_cast<float>(music->beats) * 60.0f / music->bpm);
        }
        if (!(length > 0.0f)) {
            report.error("", "needs a positive 'length' in seconds; clip skipped");
            f.dismiss();
            return std::nullopt;
        }

        std::vector<Layer> layers;
        if (const json* ls = f.get("layers")) {
            if (!ls->is_array())
                f.error("'layers' must be a list");
            else
                for (size_t i = 0; i < ls->size(); ++i)
                    if (auto layer = parseLayer((*ls)[i], "layers[" + std::to_string(i) + "]",
                                                Rng::mix(seed, static_cast<uint32_t>(i)),
                                                instruments, report))
                        layers.push_back(std::move(*layer));
        }
        if (layers.empty() && !music) {
            report.error("", "has no layers and no music; clip skipped");
            f.dismiss();
            return std::nullopt;
        }
        EchoSettings echo = parseEcho(f);
        float peakDb = f.number("peak_db", clip.music ? -6.0f : -3.0f, -30.0f, -1.0f);
        // The RMS cap keeps dense or steady sounds from being louder than the blips around
        // them; peak alone would let a hiss at -3 dBFS shout.
        float maxRmsDb = f.number("max_rms_db", clip.music ? -18.0f : -14.0f, -40.0f, -3.0f);
        // Defaults to a quarter of a second, or a quarter of the clip when that is less: a clip of
        // 0.6 s gets 0.15 s.
        float xfade = f.number("xfade", std::min(0.25f, length / 4.0f), 0.001f, length / 2.0f);
        float fadeInS = f.number("fade_in", kMinFadeIn, kMinFadeIn, length / 2.0f);
        float fadeOutS = f.number("fade_out", kMinFadeOut, kMinFadeOut, length / 2.0f);

        // Music folds what rang past the end back onto the start; textures crossfade.
        bool fold = clip.music;
        float end = length;
        // Extra time for the tail: up to 4 s for music, so a loop of 16 s is rendered as 20 s and
        // one of 1.5 s as 3 s. A texture needs only the length of its crossfade.
        if (clip.loop) end += fold ? std::min(length, 4.0f) : xfade;
        Buffer buf(samplesFor(end), 0.0f);
        // Modulation is snapped to the loop only for looping textures; music and clips that play
        // once keep their exact rates.
        Context ctx{buf, end, length, clip.loop, clip.loop && !fold ? length : 0.0f};
        for (const Layer& layer : layers) renderLayer(layer, ctx);
        if (music) renderMusic(*music, ctx, seed, report);
        // The clip's echo runs while the buffer still has its extra tail, so echoes ringing past
        // the loop point are carried back to the start as well.
        if (echo.on()) applyEcho(buf, echo.delay, echo.feedback, echo.mix, echo.damp);

        size_t loopLen = samplesFor(length);
        if (clip.loop) {
            if (fold)
                foldLoop(buf, loopLen);
            else
                crossfadeLoop(buf, loopLen);
            // Music keeps its downbeat where it is; a texture can start anywhere.
            rotateToQuietCrossing(buf, fold ? samplesFor(0.02) : buf.size());
        } else {
            // Cut to length before fading, or the fade-out would land on samples that are then
            // thrown away.
            buf.resize(loopLen);
            fadeIn(buf, fadeInS);
            fadeOut(buf, fadeOutS);
        }
        // Silence is reported, but the clip is still returned.
        if (peak(buf) <= 0.0f) report.error("", "renders silence");
        // Comes last, because folding, crossfading and fading all change the peak and the RMS it
        // works from.
        normalize(buf, peakDb, maxRmsDb);
        clip.samples = std::move(buf);
        return clip;
    } catch (const std::exception& e) {
        report.error("", std::string("could not be rendered: ") + e.what());
        return std::nullopt;
    }
}

// Empty both when the file can't be opened and when it isn't valid JSON. Each case has logged its
// own reason, so callers needn't report it again.
std::optional<json> readJsonFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        log::write("sfxgen: cannot open " + path.string());
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    auto j = eng::readJson(ss.str(), error, true);
    if (!j) log::write("sfxgen: " + path.string() + " is not valid JSON (" + error + ")");
    return j;
}

RecipeBook::RecipeBook(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::error_code ec;
    // With an error code, a folder that can't be opened gives an empty list and a log line, not an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
        const auto& p = entry.path();
        if (p.extension() != ".json") continue;
        std::string stem = p.stem().string();
        // Names starting with an underscore are support files such as the shared instruments, not
        // clips.
        if (stem.starts_with("_")) continue;
        keys_.push_back(stem);
    }
    if (ec) log::write("sfxgen: cannot list recipes in " + dir_.string() + ": " + ec.message());
    // Directory order is unspecified; sorting makes the list of keys the same everywhere.
    std::sort(keys_.begin(), keys_.end());
    auto shared = dir_ / "_instruments.json";
    // The shared file is optional: without it, recipes simply have their own instruments to draw
    // on.
    if (std::filesystem::exists(shared, ec)) {
        auto j = readJsonFile(shared);
        if (j && j->is_object())
            shared_ = std::move(*j);
        else if (j)
            log::write("sfxgen: _instruments.json must be an object of instruments");
    }
}

std::filesystem::path RecipeBook::fileFor(std::string_view key) const {
    return dir_ / (std::string(key) + ".json");
}

std::optional<Clip> RecipeBook::render(std::string_view key) const {
    // The recipe is read afresh on each call, while the shared instruments stay as they were when
    // the book was made. The key isn't checked against keys(), so an unknown one fails here as a
    // file that can't be opened.
    auto j = readJsonFile(fileFor(key));
    if (!j) return std::nullopt;
    return renderRecipe(key, *j, shared_);
}

}  // namespace eng::sfx

/*
 * Turns short text into timed notes, with starts and lengths in beats and pitches as MIDI numbers.
 * One route reads a line of written notes, another a row of step characters at a fixed pitch, and
 * a third replays existing notes through such a row. Bad text adds a message to the result's error
 * list, yet still takes up its time, so whatever follows it stays on the beat.
 */
#include "sfxgen/sequence.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace eng::sfx {
namespace {

// The whole text must be one finite number: trailing characters, an empty string, a leading plus
// sign, "inf" and "nan" all give nullopt.
std::optional<double> parseNumber(std::string_view s) {
    double v = 0.0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

struct Step {
    bool hit = false;
    float volume = 0.0f;
};

std::vector<Step> parseSteps(std::string_view pattern, std::vector<std::string>& errors) {
    std::vector<Step> steps;
    for (char c : pattern) {
        if (c == ' ' || c == '|') continue;
        if (c == 'x' || c == 'X') {
            steps.push_back({true, 1.0f});
        } else if (c == 'o') {
            steps.push_back({true, 0.55f});
        } else {
            // An unknown character is reported but still takes a silent slot, so later hits keep
            // their position.
            if (c != '.' && c != '-')
                errors.push_back(std::string("pattern character '") + c + "' is not x, o or .");
            steps.push_back({});
        }
    }
    return steps;
}

}  // namespace

// Sharps and flats may be stacked, and the octave may be negative. C4 gives (4 + 1) * 12 + 0 = 60,
// A4 gives 69 and Cb4 gives 59, because an accidental can cross the octave line.
std::optional<float> parsePitch(std::string_view name) {
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return std::nullopt;
    int semi = kSemitone[name[0] - 'A'];
    size_t i = 1;
    while (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        semi += name[i] == '#' ? 1 : -1;
        ++i;
    }
    std::string_view octaveText = name.substr(i);
    int octave = 0;
    auto [end, ec] =
        std::from_chars(octaveText.data(), octaveText.data() + octaveText.size(), octave);
    if (octaveText.empty() || ec != std::errc() || end != octaveText.data() + octaveText.size())
        return std::nullopt;
    int midi = (octave + 1) * 12 + semi;
    if (midi < 0 || midi > 127) return std::nullopt;
    return static_cast<float>(midi);
}

NoteList parseNotes(std::string_view text, double defaultLength) {
    NoteList out;
    double t = 0.0;
    for (std::string_view word : splitWords(text)) {
        if (word == "|") continue;
        std::string_view body = word;
        float volume = 1.0f;
        double length = defaultLength;
        bool bad = false;
        // Volume is cut off before the length is looked for, so the order matters: in "C4*0.5/2"
        // the volume text is "0.5/2", which fails to parse.
        if (size_t star = body.find('*'); star != std::string_view::npos) {
            auto v = parseNumber(body.substr(star + 1));
            if (v && *v >= 0.0 && *v <= 4.0)
                volume = static_cast<float>(*v);
            else
                bad = true;
            body = body.substr(0, star);
        }
        if (size_t slash = body.find('/'); slash != std::string_view::npos) {
            auto v = parseNumber(body.substr(slash + 1));
            if (v && *v > 0.0 && *v <= 256.0)
                length = *v;
            else
                bad = true;
            body = body.substr(0, slash);
        }
        std::vector<float> pitches;
        if (!bad && body != "r") {
            size_t from = 0;
            // The <= lets a trailing plus, as in "C4+", produce an empty last part that parsePitch
            // rejects; with < it would pass unnoticed.
            while (from <= body.size()) {
                size_t plus = body.find('+', from);
                std::string_view part = body.substr(
                    from, plus == std::string_view::npos ? std::string_view::npos : plus - from);
                auto p = parsePitch(part);
                if (!p) {
                    bad = true;
                    break;
                }
                pitches.push_back(*p);
                if (plus == std::string_view::npos) break;
                from = plus + 1;
            }
        }
        if (bad) {
            out.errors.push_back("note '" + std::string(word) + "' is not PITCH[/BEATS][*VOLUME]");
            // Drops chord tones parsed before the bad one, so a chord sounds whole or not at all.
            pitches.clear();
        }
        for (float p : pitches) out.notes.push_back({p, t, length, volume});
        // Chord tones share one start, and rests and bad words advance time too. With a default
        // length of 1, "C4/2 r E4+G4" starts at 0, 2 and 3 and ends at 4.
        t += length;
    }
    out.beats = t;
    return out;
}

NoteList parsePattern(std::string_view pattern, double step, float pitch) {
    NoteList out;
    std::vector<Step> steps = parseSteps(pattern, out.errors);
    for (size_t k = 0; k < steps.size(); ++k)
        if (steps[k].hit)
            out.notes.push_back({pitch, static_cast<double>(k) * step, step, steps[k].volume});
    // Counts silent slots as well, so trailing rests keep their length: "x..." at step 0.25 lasts
    // 1 beat.
    out.beats = static_cast<double>(steps.size()) * step;
    return out;
}

// The pattern restarts at each note and repeats until the note ends. A 1-beat note with "x.o" at
// step 0.25 is struck at 0, 0.5 and 0.75, the last being the first "x" again.
NoteList applyPattern(const std::vector<Note>& notes, std::string_view pattern, double step) {
    NoteList out;
    std::vector<Step> steps = parseSteps(pattern, out.errors);
    // An empty pattern would divide by zero in the modulo below, and a zero step would never reach
    // the note's end. The negated test also catches NaN.
    if (steps.empty() || !(step > 0.0)) return out;
    for (const Note& n : notes) {
        // The small tolerance stops rounding from adding an extra hit right at the note's end.
        for (size_t k = 0; static_cast<double>(k) * step < n.length - 1e-9; ++k) {
            const Step& s = steps[k % steps.size()];
            if (!s.hit) continue;
            out.notes.push_back(
                {n.pitch, n.start + static_cast<double>(k) * step, step, n.volume * s.volume});
        }
        out.beats = std::max(out.beats, n.start + n.length);
    }
    return out;
}

}  // namespace eng::sfx

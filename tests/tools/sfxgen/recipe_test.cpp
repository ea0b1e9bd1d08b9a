/*
 * Renders sound recipes written in JSON and measures the samples that come out: length, peak,
 * loudness and the state at both ends. The first tests pass small inline recipes to renderRecipe,
 * to pin down levelling, repeatability, instrument lookup, loop wrapping and the handling of
 * mistakes. The later ones render the real recipes folder through one shared RecipeBook and hold
 * each clip to its row in kClips. Problems in a recipe show up as log lines, so a Capture has to
 * exist before the render whose messages a test wants to see.
 */
#include "sfxgen/recipe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.hpp"

namespace {

using namespace eng::sfx;
using nlohmann::json;

// Puts the captured lines into one text for failure messages.
std::string joined(const eng::log::Capture& c) {
    std::string all;
    for (const auto& l : c.lines()) all += l + "\n";
    return all;
}

// The sound decays within a fraction of its 0.2 s, so its average level is low and the peak target
// decides the gain: -3 dB, or about 0.71 of full scale.
TEST(SfxRecipe, BlipIsScaledToItsPeak) {
    eng::log::Capture capture;
    auto clip = renderRecipe("blip", json::parse(R"({"length": 0.2,
        "layers": [{"wave": "sine", "freq": 440, "env": {"a": 0.002, "d": 0.05}}]})"));
    ASSERT_TRUE(clip);
    EXPECT_TRUE(capture.lines().empty()) << joined(capture);
    EXPECT_EQ(clip->samples.size(), samplesFor(0.2));
    EXPECT_NEAR(gainToDb(peak(clip->samples)), -3.0f, 0.05f);
    EXPECT_FALSE(clip->loop);
}

// A steady sine has an rms 3 dB below its peak. Scaled to a -3 dB peak it would have an rms of -6
// dB, over the -14 dB cap, so it is turned down by 8 dB more and peaks near -11 dB. That is why
// the peak must be under -10 dB here.
TEST(SfxRecipe, SteadySoundIsHeldToTheLoudnessCap) {
    auto tone = renderRecipe("tone", json::parse(R"({"length": 0.5,
        "layers": [{"wave": "sine", "freq": 440}]})"));
    ASSERT_TRUE(tone);
    EXPECT_NEAR(gainToDb(rms(tone->samples)), -14.0f, 0.1f);
    EXPECT_LT(gainToDb(peak(tone->samples)), -10.0f);

    // max_rms_db in the recipe takes the place of the default cap of -14 dB.
    auto quieter = renderRecipe("tone", json::parse(R"({"length": 0.5, "max_rms_db": -20,
        "layers": [{"wave": "sine", "freq": 440}]})"));
    ASSERT_TRUE(quieter);
    EXPECT_NEAR(gainToDb(rms(quieter->samples)), -20.0f, 0.1f);
}

TEST(SfxRecipe, RendersTheSameSamplesEveryTime) {
    // Builds must be reproducible: noise and random repeats come from fixed seeds.
    json r = json::parse(R"({"length": 0.5, "layers": [
        {"wave": "white", "bp": 2000, "dur": 0.002, "repeat": {"count": 20, "every": 0.02,
         "jitter": 0.01, "pitch": 5, "gain": 0.5}}]})");
    auto a = renderRecipe("a", r);
    auto b = renderRecipe("a", r);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->samples, b->samples);
    // The clip name stays "a", so the seed alone explains the difference. If the seed were
    // ignored, the equality check above would still pass.
    r["seed"] = 9;
    auto c = renderRecipe("a", r);
    ASSERT_TRUE(c);
    EXPECT_NE(a->samples, c->samples);
}

// "beep" exists only in the shared set and "local" only in the recipe, so a failed lookup in
// either place would leave a log line.
TEST(SfxRecipe, InstrumentsComeFromTheClipOrTheSharedSet) {
    json shared = json::parse(R"({"beep": {"wave": "square", "env": {"a": 0.001, "d": 0.05}}})");
    json r = json::parse(R"({"length": 0.5,
        "instruments": {"local": {"wave": "triangle"}},
        "music": {"bpm": 120, "tracks": [{"inst": "beep", "notes": "C5/0.25 E5/0.25"},
                                         {"inst": "local", "notes": "C3/1"}]}})");
    eng::log::Capture capture;
    auto clip = renderRecipe("jingle", r, shared);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(capture.lines().empty()) << joined(capture);
    EXPECT_FALSE(clip->music) << "a one-shot with notes is a jingle, not background music";
}

TEST(SfxRecipe, MusicLoopCarriesRingingNotesRoundToTheStart) {
    // Nothing starts on beat one, but the last note's release rings past the loop point: played
    // round, that tail belongs at the start. Cutting it off instead would click every pass.
    auto clip = renderRecipe("ring", json::parse(R"({"loop": true,
        "instruments": {"long": {"wave": "sine", "env": {"a": 0.01, "s": 1, "r": 0.5}}},
        "music": {"bpm": 120, "beats": 4, "tracks": [{"inst": "long", "notes": "r/3 A4/1"}]}})"));
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->music);
    // At 120 bpm a beat lasts 0.5 s, so 4 beats make exactly 2 s. The 0.5 s release must not
    // lengthen the loop.
    EXPECT_EQ(clip->samples.size(), samplesFor(2.0));
    // The note sounds from 1.5 s to 2 s and its release, carried round, fills the first 0.5 s.
    // This window runs from 20 ms to 120 ms, where the recipe itself has a rest, so only the
    // carried tail can be heard. It must reach at least a tenth of the peak.
    float head = rms(std::span(clip->samples).subspan(samplesFor(0.02), samplesFor(0.1)));
    EXPECT_GT(gainToDb(head / peak(clip->samples)), -20.0f);
}

// logged is a fragment that the one log line must contain. renders tells whether a clip still
// comes out. name becomes part of the test's name, so it is limited to letters, digits and
// underscores.
struct BadRecipe {
    const char* name;
    const char* recipe;
    const char* logged;
    bool renders;
};

class SfxRecipeFaults : public ::testing::TestWithParam<BadRecipe> {};

// Each mistake costs one log line naming the clip; only a recipe with nothing left to play is
// dropped.
TEST_P(SfxRecipeFaults, AreLoggedOnceAndFallBack) {
    const auto& c = GetParam();
    eng::log::Capture capture;
    auto clip = renderRecipe("broken", json::parse(c.recipe));
    EXPECT_EQ(clip.has_value(), c.renders);
    // Exactly one line: a mistake that sets off follow-up messages fails as surely as one that
    // goes unreported.
    ASSERT_EQ(capture.lines().size(), 1u) << joined(capture);
    EXPECT_TRUE(capture.contains("sfxgen: broken: ")) << joined(capture);
    EXPECT_TRUE(capture.contains(c.logged)) << joined(capture);
    if (clip) {
        // A fallback that gave silence would still count as a clip, so the peak must show that
        // something is heard, and without going over full scale.
        EXPECT_GT(peak(clip->samples), 0.1f);
        EXPECT_LE(peak(clip->samples), 1.0f);
    }
}

// The rows that still render keep something playable next to the mistake: a sine layer beside the
// unknown instrument, or C4 and E4 around the bad note. The others lack a usable length, anything
// to play, or an object to read, so no clip can come of them.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, SfxRecipeFaults,
    ::testing::Values(
        BadRecipe{"unknown_wave", R"({"length": 0.2, "layers": [{"wave": "sinus", "freq": 300}]})",
                  "unknown wave 'sinus'", true},
        BadRecipe{"misspelt_field",
                  R"({"length": 0.2, "layers": [{"wave": "sine", "freq": 300, "gian": 2}]})",
                  "unknown field 'gian'", true},
        BadRecipe{"wrong_type", R"({"length": 0.2, "layers": [{"wave": "sine", "freq": "high"}]})",
                  "'freq' must be a number or [from, to]", true},
        BadRecipe{"out_of_range",
                  R"({"length": 0.2, "layers": [{"wave": "sine", "freq": 300}],
                      "echo": {"delay": 0.05, "feedback": 3}})",
                  "'feedback' = 3 is outside [0, 0.9]", true},
        BadRecipe{"unknown_instrument",
                  R"({"length": 0.2, "layers": [{"inst": "tuba"}, {"wave": "sine", "freq": 300}]})",
                  "unknown instrument 'tuba'", true},
        BadRecipe{"bad_note",
                  R"({"length": 1, "instruments": {"i": {"wave": "sine"}},
                      "music": {"tracks": [{"inst": "i", "notes": "C4 Q5 E4"}]}})",
                  "note 'Q5'", true},
        BadRecipe{"negative_length", R"({"length": -1, "layers": [{"wave": "sine", "freq": 300}]})",
                  "needs a positive 'length'", false},
        BadRecipe{"no_length", R"({"layers": [{"wave": "sine", "freq": 300}]})",
                  "needs a positive 'length'", false},
        BadRecipe{"nothing_to_play", R"({"length": 0.2})", "has no layers and no music", false},
        BadRecipe{"not_an_object", R"([1, 2])", "must be a JSON object", false}),
    [](const auto& p) { return std::string(p.param.name); });

// The book is built before the capture starts, so the message has to come from keys() or render().
// An exception from any of these calls would fail the test.
TEST(SfxRecipeBook, UnreadableRecipeIsReportedNotThrown) {
    RecipeBook book("/nonexistent/recipes");
    eng::log::Capture capture;
    EXPECT_TRUE(book.keys().empty());
    EXPECT_FALSE(book.render("pop"));
    EXPECT_TRUE(capture.contains("cannot open"));
}

// Every clip the game asks for, with the length it should have.
struct ClipCase {
    // Serves as the recipe's key in the book and as the test's name.
    const char* key;
    // Both limits are in seconds and inclusive.
    float minSeconds, maxSeconds;
    bool loop;
    bool music;
};

// This table is compared with the folder and also drives one test per row, so adding or removing a
// clip means changing both the recipe and its row.
constexpr ClipCase kClips[] = {
    {"bgm", 16.0f, 24.0f, true, true},          {"bun_cutting", 0.5f, 1.5f, false, false},
    {"bun_place", 0.1f, 0.5f, false, false},    {"bun_place_2", 0.1f, 0.5f, false, false},
    {"button_down", 0.05f, 0.3f, false, false}, {"button_up", 0.05f, 0.3f, false, false},
    {"coin", 0.3f, 1.2f, false, false},         {"crumbs", 0.3f, 1.2f, false, false},
    {"cut", 0.1f, 0.5f, false, false},          {"di", 0.04f, 0.25f, false, false},
    {"diff_bgm", 16.0f, 24.0f, true, true},     {"diff_click", 0.03f, 0.2f, false, false},
    {"diff_fail", 1.2f, 2.0f, false, false},    {"diff_right", 0.3f, 1.2f, false, false},
    {"diff_success", 1.6f, 2.6f, false, false}, {"diff_wrong", 0.2f, 1.0f, false, false},
    {"egg_crack", 0.2f, 0.8f, false, false},    {"eggbeat", 0.3f, 1.5f, false, false},
    {"eggbeater", 1.0f, 6.0f, true, false},     {"end", 1.6f, 2.6f, false, false},
    {"frying", 2.0f, 8.0f, true, false},        {"oil_pop", 0.05f, 0.3f, false, false},
    {"oil_pouring", 1.2f, 2.0f, false, false},  {"pop", 0.05f, 0.3f, false, false},
    {"salt", 0.3f, 1.2f, false, false},         {"sausage", 0.15f, 0.6f, false, false},
    {"shutter", 0.1f, 0.5f, false, false},
    {"sizzle_short", 0.4f, 1.5f, false, false}, {"spoon_mix", 1.5f, 6.0f, true, false},
    {"star", 0.5f, 1.5f, false, false},         {"stove", 0.6f, 2.0f, false, false},
    {"success", 1.2f, 1.9f, false, false},      {"tong", 0.2f, 0.8f, false, false},
    {"unlock", 0.4f, 1.4f, false, false},       {"wash", 2.0f, 8.0f, true, false},
    {"water_tap", 2.0f, 8.0f, true, false},     {"whoosh", 0.2f, 0.8f, false, false},
};

// Built on first use and then shared, so the folder is opened once per run and not while static
// objects are still being set up.
const RecipeBook& book() {
    static const RecipeBook b(SS_SFX_RECIPES_DIR);
    return b;
}

TEST(SfxClips, RecipesFolderHoldsExactlyTheClipsTheGameUses) {
    std::vector<std::string> expected;
    for (const auto& c : kClips) expected.emplace_back(c.key);
    // The comparison is between whole vectors, so order and duplicates count. Sorting frees the
    // table from having to be in order, while keys() must return its names sorted.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(book().keys(), expected);
}

float rmsDb(std::span<const float> s) {
    return gainToDb(rms(s));
}

class SfxClip : public ::testing::TestWithParam<ClipCase> {};

// Runs once for each row of kClips. The asserts stop the test where the later measurements would
// have no samples to work on.
TEST_P(SfxClip, IsCleanSizedAndFreeOfClicks) {
    const ClipCase& c = GetParam();
    eng::log::Capture capture;
    auto clip = book().render(c.key);
    ASSERT_TRUE(clip) << joined(capture);
    EXPECT_TRUE(capture.lines().empty()) << "recipe has problems:\n" << joined(capture);
    const Buffer& s = clip->samples;
    ASSERT_FALSE(s.empty());

    float seconds = static_cast<float>(s.size()) / kSampleRate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    EXPECT_EQ(clip->loop, c.loop);
    EXPECT_EQ(clip->music, c.music);

    // Music has to peak between -8 and -4 dB and other clips between -8 and -1 dB.
    float peakDb = gainToDb(peak(s));
    EXPECT_LE(peakDb, c.music ? -4.0f : -1.0f) << "music sits under the effects";
    EXPECT_GE(peakDb, -8.0f) << "too quiet next to the other clips";
    EXPECT_GT(rmsDb(s), -40.0f) << "close to silent";

    // Playback starts from silence, so a first sample far from zero would be heard as a jump. 0.01
    // is 40 dB below full scale.
    EXPECT_LT(std::abs(s.front()), 0.01f) << "starts with a click";
    EXPECT_LT(std::abs(s.back()), 0.01f) << "ends with a click";

    // Used for loops only, which the table expects to last at least 1 s. It would not fit every
    // one-shot: diff_click may be as short as 30 ms, so the tail check further down takes 20 ms.
    const size_t window = samplesFor(0.05);
    if (c.loop) {
        EXPECT_LT(std::abs(s.back() - s.front()), 0.02f) << "the loop point clicks";
        // Last and first 50 ms, the stretches that meet when the loop comes round.
        float endDb = rmsDb(std::span(s).last(window));
        float startDb = rmsDb(std::span(s).first(window));
        if (c.music) {
            // A downbeat is meant to be louder than the bar's last note, but a loop that trails
            // off into silence leaves a hole every time round.
            EXPECT_GT(endDb, rmsDb(s) - 20.0f) << "music fades out before the loop point";
        } else {
            // A steady texture should carry on at the same level round the loop.
            EXPECT_NEAR(endDb, startDb, 6.0f) << "level jumps at the loop point";
        }
    } else {
        // The sound should have died away by itself, not be cut off by the final fade.
        float tailDb = rmsDb(std::span(s).last(samplesFor(0.02)));
        // Measured against the clip's own peak: one that peaks at -3 dB must be below -33 dB in
        // its last 20 ms.
        EXPECT_LT(tailDb - peakDb, -30.0f) << "still sounding when the clip ends";
    }
}

// Names each test after its clip, so keys must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Every, SfxClip, ::testing::ValuesIn(kClips),
                         [](const auto& p) { return std::string(p.param.key); });

}  // namespace

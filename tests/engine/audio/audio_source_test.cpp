// Sources on the silent device: what the game's logic sees must match the mixer, by game time.
#include <gtest/gtest.h>

#include <functional>

#include "audio_fixture.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/time/clock.hpp"

using namespace eng;
using eng::audio::AudioSource;
using Lines = std::vector<std::string>;

namespace {

// Plays short generated clips on the silent device and steps game time, comparing each source's
// state with the trace lines "time kind clip" gathered by AudioTest. A line is written when a clip
// starts, pauses, resumes or is stopped, and none when it runs out, so the expected lists also
// prove that nothing else happened. The clips are found by name, which is why SetUp writes their
// files after the base has opened the device. Their lengths, 0.5 s for tone and water and 0.25 s
// for pop, are the basis of the times in the tests.
class AudioSourceTest : public testing_support::AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        clipFile("tone", 0.5);
        clipFile("pop", 0.25);
        clipFile("water", 0.5);
    }
};

TEST_F(AudioSourceTest, PausedClipKeepsItsRemainingTime) {
    AudioSource* s = source("player", "tone");
    s->play();
    EXPECT_TRUE(s->isPlaying());
    runUntil(0.2);
    s->pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    EXPECT_NEAR(s->time(), 0.2, 1e-9);
    runUntil(1.2);
    EXPECT_TRUE(s->isPaused());
    EXPECT_NEAR(s->time(), 0.2, 1e-9);
    s->unpause();
    EXPECT_TRUE(s->isPlaying());
    // Stops one frame short of the end: 0.2 s were played before the pause, so the remaining 0.3 s
    // after 1.2 run out at 1.5.
    runUntil(1.5 - dt);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.5 - dt, 1e-9);
    frame();  // 1.5: 0.2 s before the pause and 0.3 s after it
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(s->isPaused());
    // The clip has ended by now, yet there is no fourth line: a natural end is silent in the
    // trace.
    EXPECT_EQ(lines, (Lines{"0.000 sound tone", "0.200 pause tone", "1.200 resume tone"}));
}

// One run of the clip at a fixed frame step. With a step of 0.3 the frames fall at 0.3 and 0.6, so
// a clip of 0.5 s is seen to end at 0.6.
struct EndCase {
    double step;
    double startAt;
    double endsAt;  // the first frame time at or past startAt + 0.5
    // GoogleTest finds this by the argument's type and uses it to describe the parameter in its
    // messages.
    friend void PrintTo(const EndCase& c, std::ostream* os) {
        *os << "step " << c.step << " from " << c.startAt;
    }
};

class ClipEnd : public AudioSourceTest, public testing::WithParamInterface<EndCase> {};

TEST_P(ClipEnd, NonLoopingClipEndsAfterItsLengthInGameTime) {
    const EndCase& c = GetParam();
    AudioSource* s = source("player", "tone");
    // A start at 1.0 shows that the length is counted from play() and not from the start of the
    // engine.
    eng::engine::runUntil(c.startAt, c.step);
    s->play();
    // -1 means still playing. The limit of 5 s keeps a clip that never ends from looping here for
    // good; endedAt then stays -1 and the comparison below fails.
    double endedAt = -1;
    while (endedAt < 0 && Time::time() < 5) {
        eng::engine::step(c.step);
        // Read after the step, so endedAt is the time of the first frame in which the source
        // reports the end.
        if (!s->isPlaying()) endedAt = Time::time();
    }
    EXPECT_NEAR(endedAt, c.endsAt, 1e-9);
    EXPECT_EQ(audio::current()->activeVoices(), 0);  // the system freed it
    ASSERT_EQ(lines.size(), 1u);                     // a natural end writes nothing
    // Looks for a part of the line, because the time in front of it depends on startAt.
    EXPECT_NE(lines[0].find("sound tone"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(FrameSteps, ClipEnd,
                         testing::Values(EndCase{1.0 / 60, 0, 0.5}, EndCase{1.0 / 60, 1.0, 1.5},
                                         EndCase{0.1, 0, 0.5}, EndCase{0.3, 0, 0.6},
                                         EndCase{0.7, 0, 0.7}));

TEST_F(AudioSourceTest, LoopingClipNeverEnds) {
    AudioSource* s = source("tap", "water");
    // Set before play(), so that the line reads "loop" and not "sound".
    s->setLoop(true);
    s->play();
    // 10.2 s are 20 full passes of 0.5 s and 0.2 s of the next.
    runUntil(10.2);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.2, 1e-6);  // into the current pass
    EXPECT_EQ(lines, (Lines{"0.000 loop water"}));
}

TEST_F(AudioSourceTest, SwitchingLoopWhilePlaying) {
    AudioSource* s = source("tap", "tone");
    s->play();
    runUntil(0.3);
    s->setLoop(true);  // keeps going past its end
    runUntil(1.2);
    EXPECT_TRUE(s->isPlaying());
    s->setLoop(false);  // the pass under way (0.2 s in) is the last
    // The passes began at 0, 0.5 and 1.0, so the last one runs to 1.5.
    runUntil(1.5 - dt);
    EXPECT_TRUE(s->isPlaying());
    frame();
    EXPECT_FALSE(s->isPlaying());
    // The kind of line is settled when play() is called; switching the loop on and off later adds
    // none.
    EXPECT_EQ(lines, (Lines{"0.000 sound tone"}));
}

struct StopCase {
    const char* name;
    // Brings a fresh source into the state in which stop() is then called.
    std::function<void(AudioSource&, testing_support::AudioTest&)> before;
    bool writesStop;
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

// The lambdas in the table below are outside the fixture and cannot call its protected runUntil,
// so a public static function steps the engine for them.
class Stop : public AudioSourceTest, public testing::WithParamInterface<StopCase> {
  public:
    static void runTo(double t) { eng::engine::runUntil(t, dt); }
};

TEST_P(Stop, WritesALineOnlyWhenSomethingWasSounding) {
    AudioSource* s = source("player", "tone");
    GetParam().before(*s, *this);
    // Drops the lines written while the state was set up, so the counts below belong to stop()
    // alone.
    lines.clear();
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(s->isPaused());
    EXPECT_EQ(s->time(), 0);
    EXPECT_EQ(lines.size(), GetParam().writesStop ? 1u : 0u);
    // The EXPECT above does not end the test, so an empty list must be kept away from lines[0].
    if (GetParam().writesStop && !lines.empty()) {
        // Both states that write a line were stepped to 0.1, and stop() itself takes no game time.
        EXPECT_EQ(lines[0], "0.100 stop tone");
    }
    s->stop();  // a second stop has nothing to stop
    EXPECT_EQ(lines.size(), GetParam().writesStop ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(States, Stop,
                         testing::Values(StopCase{"playing",
                                                  [](AudioSource& s, testing_support::AudioTest&) {
                                                      s.play();
                                                      Stop::runTo(0.1);
                                                  },
                                                  true},
                                         StopCase{"paused",
                                                  [](AudioSource& s, testing_support::AudioTest&) {
                                                      s.play();
                                                      Stop::runTo(0.1);
                                                      s.pause();
                                                  },
                                                  true},
                                         StopCase{"ended",
                                                  [](AudioSource& s, testing_support::AudioTest&) {
                                                      s.play();
                                                      // 0.6 is past the 0.5 s of the clip, so it has run
                                                      // out by itself before stop() is called.
                                                      Stop::runTo(0.6);
                                                  },
                                                  false},
                                         StopCase{"never played",
                                                  [](AudioSource&, testing_support::AudioTest&) {},
                                                  false}),
                         [](const testing::TestParamInfo<StopCase>& p) {
                             std::string n = p.param.name;
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so "never played" becomes "never_played".
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

TEST_F(AudioSourceTest, ReplayingOrChangingTheClipStopsTheOldOne) {
    AudioSource* s = source("player", "water");
    s->setLoop(true);
    s->play();
    runUntil(0.1);
    s->pause();
    s->setClip(clip("tone"));  // takes over the paused source
    EXPECT_FALSE(s->isPaused());
    // The loop setting survived the change of clip; without this the next line would read "loop
    // tone".
    s->setLoop(false);
    s->play();
    runUntil(0.2);
    // Playing again while the clip sounds first stops it, which gives a "stop" and a "sound" line
    // at the same 0.200.
    s->play();  // from the start again
    EXPECT_EQ(s->time(), 0);
    s->setClip(clip("tone"));  // the same clip: nothing changes
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(lines, (Lines{"0.000 loop water", "0.100 pause water", "0.100 stop water",
                            "0.100 sound tone", "0.200 stop tone", "0.200 sound tone"}));
}

TEST_F(AudioSourceTest, DisablingStopsEverythingAndEnablingPlaysOnAwake) {
    Object* o = Object::create("tap");
    // Switched off before the component is added, so that clipName and loop are set by the time
    // the source wakes.
    o->setActive(false);
    auto* s = o->addComponent<AudioSource>();
    s->clipName = "water";
    s->loop = true;
    o->setActive(true);  // wakes with a clip: plays on awake
    EXPECT_TRUE(s->isPlaying());
    s->playOneShot(clip("pop"));
    runUntil(0.1);
    // Disabling ends the looping clip and the one-shot alike, which is why two stop lines carry
    // the time 0.100.
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->oneShotsPlaying(), 0);
    {
        // Both calls must be refused with a log line each, and neither may leave a trace line.
        log::Capture capture;
        s->play();
        s->playOneShot(clip("pop"));
        EXPECT_EQ(capture.count("while disabled or inactive; ignored"), 2u);
    }
    EXPECT_FALSE(s->isPlaying());
    // Enabling starts the clip again as waking did, from a new "loop" line; the one-shot does not
    // come back.
    s->setEnabled(true);
    EXPECT_TRUE(s->isPlaying());
    runUntil(0.2);
    Object::destroy(o);
    // The object goes during this frame, so its stop line has the time 0.2 + 1/60 = 0.217.
    frame();
    EXPECT_EQ(audio::current()->activeVoices(), 0);
    EXPECT_EQ(lines, (Lines{"0.000 loop water", "0.000 sound pop", "0.100 stop water",
                            "0.100 stop pop", "0.100 loop water", "0.217 stop water"}));
}

TEST_F(AudioSourceTest, DeactivatingTheObjectStopsItsSources) {
    Object* parent = Object::create("kitchen");
    auto* s = parent->addComponent<AudioSource>();
    s->setClip(clip("water"));
    s->setLoop(true);
    s->play();
    // The sound stops within the call, with no frame in between, so both lines have the time
    // 0.000.
    parent->setActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(lines, (Lines{"0.000 loop water", "0.000 stop water"}));
}

TEST_F(AudioSourceTest, SeveralSourcesAndOverlappingOneShots) {
    AudioSource* music = source("music", "water");
    AudioSource* effect = source("effect", "tone");
    music->setLoop(true);
    music->play();
    effect->play();
    music->playOneShot(clip("pop"));  // 0.25 s each
    runUntil(0.1);
    music->playOneShot(clip("pop"));
    music->pause();  // one-shots go on
    runUntil(0.2);
    // The one-shots started at 0 and 0.1 and last 0.25 s each, so they end at 0.25 and 0.35: two
    // sound at 0.2, one at 0.3, none at 0.4.
    EXPECT_EQ(music->oneShotsPlaying(), 2);
    EXPECT_TRUE(music->isPaused());
    EXPECT_TRUE(effect->isPlaying());
    runUntil(0.3);
    EXPECT_EQ(music->oneShotsPlaying(), 1);
    // Resuming concerns the source's own clip; the one-shots ran on through the pause and are not
    // started again.
    music->unpause();
    runUntil(0.4);
    EXPECT_EQ(music->oneShotsPlaying(), 0);
    runUntil(0.5);
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_TRUE(music->isPlaying());
    EXPECT_NEAR(music->time(), 0.3, 1e-6);  // 0.1 before the pause, 0.2 after
    // The ends of the tone and of both pops leave no line here.
    EXPECT_EQ(lines, (Lines{"0.000 loop water", "0.000 sound tone", "0.000 sound pop",
                            "0.100 sound pop", "0.100 pause water", "0.300 resume water"}));
}

TEST_F(AudioSourceTest, ManySourcesPlayAtOnceAndTheirVoicesAreReused) {
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 40; ++i) {
        sources.push_back(source("s" + std::to_string(i), "pop"));
        sources.back()->play();
    }
    EXPECT_EQ(audio::current()->activeVoices(), 40);
    for (auto* s : sources) EXPECT_TRUE(s->isPlaying());
    runUntil(0.3);
    // The pops last 0.25 s, so at 0.3 all forty voices have been given back without a stop() call.
    EXPECT_EQ(audio::current()->activeVoices(), 0);
    for (auto* s : sources) {
        EXPECT_FALSE(s->isPlaying());
        // Each source is replayed while later ones in the list are still to be checked, so a
        // reused voice must not make another source seem to play.
        s->play();
    }
    for (auto* s : sources) EXPECT_TRUE(s->isPlaying());
    // Forty again and not eighty: the first round left no voice behind.
    EXPECT_EQ(audio::current()->activeVoices(), 40);
}

TEST_F(AudioSourceTest, SceneFieldsDriveTheSource) {
    write("scenes/Kitchen.json", R"({"objects": [
        {"name": "tap", "components": [
            {"type": "AudioSource", "clip": "water", "loop": true, "volume": 0.5}]},
        {"name": "quiet", "components": [
            {"type": "AudioSource", "clip": "tone", "playOnAwake": false}]},
        {"name": "broken", "components": [
            {"type": "AudioSource", "clip": "nothere", "volume": 3}]}]})");
    // The scene is put on the build list before it is loaded by name.
    scenes::setBuildList({"Kitchen"});
    // Starts before the load, because both complaints about the "broken" object come while the
    // scene is read and woken.
    log::Capture capture;
    scenes::load("Kitchen");
    frame();
    EXPECT_EQ(capture.count("missing audio clip \"nothere\""), 1u);
    EXPECT_EQ(capture.count("volume 3.000000 is outside 0..1"), 1u);
    auto* tap = world::find("tap")->getComponent<AudioSource>();
    auto* quiet = world::find("quiet")->getComponent<AudioSource>();
    auto* broken = world::find("broken")->getComponent<AudioSource>();
    EXPECT_TRUE(tap->isPlaying());
    EXPECT_FLOAT_EQ(tap->volume, 0.5f);
    EXPECT_FALSE(quiet->isPlaying());
    // playOnAwake: false holds back the start but not the lookup: the clip is already there.
    ASSERT_NE(quiet->clip(), nullptr);
    EXPECT_EQ(quiet->clip()->key(), "AudioClip/tone");
    EXPECT_FALSE(broken->isPlaying());
    // The missing clip was reported once at load; playing without one must neither crash nor add a
    // trace line.
    broken->play();  // nothing to play, nothing more to say
    EXPECT_EQ(lines, (Lines{"0.000 loop water"}));
}

TEST_F(AudioSourceTest, ASourceOutlivesItsDevice) {
    AudioSource* s = source("tap", "water");
    s->setLoop(true);
    s->play();
    eng::audio::close();
    // Closing the device ends the sound but writes no stop line, as the list at the end of the
    // test shows.
    EXPECT_FALSE(s->isPlaying());
    // stop() and pause() must be harmless while no device is open.
    s->stop();
    s->pause();
    eng::audio::open(true);
    // A new device does not bring the old sound back; the source has to be played again.
    EXPECT_FALSE(s->isPlaying());
    s->play();  // the clip is looked up again on the new device
    EXPECT_TRUE(s->isPlaying());
    ASSERT_NE(s->clip(), nullptr);
    // Compared with a lookup on the new device, since a clip held from before would belong to the
    // closed one.
    EXPECT_EQ(s->clip(), clip("water"));
    EXPECT_EQ(lines, (Lines{"0.000 loop water", "0.000 loop water"}));
}

TEST_F(AudioSourceTest, PlayingWithoutAnOpenDeviceUsesTheSilentOneWithOneLine) {
    AudioSource* s = source("player");
    // Given by name and not through setClip, so the clip is first looked up by play(), after the
    // device has gone.
    s->clipName = "tone";
    eng::audio::close();
    log::Capture capture;
    s->play();
    // The second call finds the silent device already open, so the log keeps its single line.
    s->play();
    EXPECT_TRUE(s->isPlaying());
    ASSERT_NE(audio::current(), nullptr);
    EXPECT_TRUE(audio::current()->silent());
    EXPECT_EQ(capture.lines(), (Lines{"audio: no device open; using the silent device"}));
}

}  // namespace

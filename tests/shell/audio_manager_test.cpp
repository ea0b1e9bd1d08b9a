/*
 * Checks the audio manager through what it leaves behind: trace lines from the audio fixture,
 * captured log lines, stored switches and the state of its sources. Music plays in slot 0 and long
 * clips in the slots after it, while the number PlayLongClip returns counts from the first
 * long-clip slot, so return value 0 means slot 1. The last test runs the whole game as a program
 * to check how it exits.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/game_run.hpp"

#include "engine/audio/audio_fixture.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/store/key_store.hpp"
#include "shell/audio_manager.hpp"

using namespace eng;
using game::AudioManager;

namespace {

class AudioManagerTest : public testing_support::AudioTest {
protected:
    // The key store must be open before manager() is called, because a new manager writes its
    // switches there at once.
    void SetUp() override {
        AudioTest::SetUp();
        data = testing_support::makeTempDir("data");
        keyStore().open(data);
        for (const char* c : {"bgm", "button_down", "frying", "water_tap", "wash", "stove"}) clipFile(c, 0.5);
    }
    void TearDown() override {
        AudioTest::TearDown();
        // The instance pointer outlives a test. Left set, it would make the next test's manager
        // count as a second one and lose its object.
        AudioManager::instance = nullptr;
        std::filesystem::remove_all(data);
    }
    // Makes a new object on each call, so calling it twice in a test sets up two rival managers.
    AudioManager& manager() {
        auto* o = Object::create("AudioManager");
        o->addComponent<audio::AudioSource>();
        return *o->addComponent<AudioManager>();
    }
    // Returns the key in sources(), which is one more than PlayLongClip's result for the same
    // clip, or -1 if no source holds it. A cleared source has no clip, hence the null check.
    int slotOf(AudioManager& m, const std::string& clip) {
        for (auto& [slot, src] : m.sources())
            if (src->clip() && src->clip()->name() == clip) return slot;
        return -1;
    }
    std::filesystem::path data;
};

TEST_F(AudioManagerTest, FirstStartWritesTheSwitchesAndPlays) {
    AudioManager& m = manager();
    EXPECT_EQ(keyStore().getInt("shortClipKey", -1), 1);
    EXPECT_EQ(keyStore().getInt("longClipKey", -1), 1);
    EXPECT_EQ(keyStore().getInt("bgmKey", -1), 1);
    m.PlayBGM("bgm");
    m.PlayShortClip("button_down");
    EXPECT_EQ(lines, (std::vector<std::string>{"0.000 loop bgm", "0.000 sound button_down"}));
}

TEST_F(AudioManagerTest, StoredMusicOffStopsInsteadOfPlaying) {
    // Stored before the manager exists, so it starts with these values and leaves bgmKey at 0.
    keyStore().setInt("shortClipKey", 1);
    keyStore().setInt("bgmKey", 0);
    AudioManager& m = manager();
    log::Capture logs;
    m.PlayBGM("bgm");
    EXPECT_TRUE(lines.empty());
    // The log line shows that PlayBGM took the stop path, which found nothing playing.
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"StopBGMError:the clip is not playing"}));
}

TEST_F(AudioManagerTest, ALongClipThatSoundsIsNotDoubled) {
    AudioManager& m = manager();
    EXPECT_EQ(m.PlayLongClip("frying", true), 0);
    EXPECT_EQ(m.PlayLongClip("frying", true), -1);
    EXPECT_EQ(m.sources().size(), 2u);  // music slot and one long-clip slot
}

TEST_F(AudioManagerTest, StoppedSlotsAreReusedAndPausedOnesTakenOver) {
    AudioManager& m = manager();
    EXPECT_EQ(m.PlayLongClip("frying", true), 0);
    EXPECT_EQ(m.PlayLongClip("water_tap", true), 1);
    EXPECT_EQ(m.PlayLongClip("wash", true), 2);
    EXPECT_EQ(slotOf(m, "wash"), 3);
    m.StopLongClip("water_tap");
    // Stopping water_tap freed slot 2, so stove goes there and returns 1 instead of opening a
    // fifth source.
    EXPECT_EQ(m.PlayLongClip("stove", false), 1);
    EXPECT_EQ(slotOf(m, "stove"), 2);
    EXPECT_EQ(m.sources().size(), 4u);

    m.StopAllLongClip();
    EXPECT_EQ(m.PlayLongClip("frying", true), 0);
    m.PauseLongClip("frying");
    // Taking over the paused source replaces its clip, so frying can no longer be found in a slot.
    EXPECT_EQ(m.PlayLongClip("wash", true), 0);  // the paused source is free
    EXPECT_EQ(slotOf(m, "wash"), 1);
    EXPECT_EQ(slotOf(m, "frying"), -1);
}

TEST_F(AudioManagerTest, UnknownAndUnplacedKeysLogTheirFixedLines) {
    AudioManager& m = manager();
    log::Capture logs;
    m.PlayShortClip("nope");
    EXPECT_EQ(m.PlayLongClip("nope", true), -1);
    // This clip has a file but was never played, so the lines for stop and pause are about slots,
    // not files.
    m.StopLongClip("frying");
    m.PauseLongClip("frying");
    m.PauseBGM();
    // The texts are compared exactly, including the space after the colon in the
    // PauseLongClipError line.
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{
                                "PlayShortClipError:not find clip:nope", "PlayLongClipError:not find clip:nope",
                                "StopLongClipError:not find clip:frying", "PauseLongClipError: not find clip:frying",
                                "PauseBGMError:the clip is not playing"}));
}

// A sound played on every tap would write a line on every tap.
TEST_F(AudioManagerTest, AMissingClipIsLoggedOncePerClipHoweverOftenItIsPlayed) {
    AudioManager& m = manager();
    log::Capture logs;
    for (int i = 0; i < 5; ++i) {
        m.PlayShortClip("nope");
        m.PlayShortClip("gone");
        m.PlayLongClip("nope", false);
        m.PlayBGM("nope");
    }
    // Twenty calls leave four lines. The method counts as well as the clip: "nope" is reported
    // once by each of the three methods that were asked for it.
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{
                                "PlayShortClipError:not find clip:nope", "PlayShortClipError:not find clip:gone",
                                "PlayLongClipError:not find clip:nope", "PlayBGMError:not find clip:nope"}));
}

TEST_F(AudioManagerTest, SoundSwitchStopsLongClipsAndSilencesOneShots) {
    AudioManager& m = manager();
    m.PlayLongClip("frying", true);
    m.PlayLongClip("water_tap", true);
    m.PauseLongClip("water_tap");
    // Drops the lines from starting and pausing, so the later check sees just what the switch
    // caused.
    lines.clear();
    m.setSoundOn(false);
    EXPECT_EQ(keyStore().getInt("shortClipKey", -1), 0);
    EXPECT_EQ(keyStore().getInt("longClipKey", -1), 0);
    EXPECT_EQ(slotOf(m, "frying"), -1);      // stopped and cleared
    EXPECT_EQ(slotOf(m, "water_tap"), 2);    // paused: not playing, keeps its clip
    m.PlayShortClip("button_down");
    EXPECT_EQ(m.PlayLongClip("wash", true), -1);
    // The refused one-shot and long clip left no trace line; stopping frying is the one thing
    // heard of.
    EXPECT_EQ(lines, (std::vector<std::string>{"0.000 stop frying"}));
    m.setSoundOn(true);
    // Switching sound back on resumes the paused water_tap in its old slot.
    EXPECT_TRUE(m.sources().at(2)->isPlaying());
}

TEST_F(AudioManagerTest, ASecondManagerLosesItsObjectAndTheFirstKeepsPlaying) {
    AudioManager& first = manager();
    first.PlayBGM("bgm");
    AudioManager& second = manager();
    // Taken before the frame that destroys the object. Afterwards the plain reference must not be
    // used, while the Ref simply tests false.
    Ref<Object> secondObj(&second.object());
    frame();
    EXPECT_FALSE(secondObj);
    EXPECT_EQ(AudioManager::instance, &first);
    EXPECT_TRUE(first.sources().at(0)->isPlaying());
}

TEST_F(AudioManagerTest, MusicSwitchStopsAtOnceAndTheNextRequestPlaysAgain) {
    AudioManager& m = manager();
    m.PlayBGM("bgm");
    m.setMusicOn(false);
    EXPECT_FALSE(m.sources().at(0)->isPlaying());
    EXPECT_EQ(keyStore().getInt("bgmKey", -1), 0);
    // Switching on compares with the stored value before it is written: nothing plays yet...
    log::Capture logs;
    m.setMusicOn(true);
    EXPECT_FALSE(m.sources().at(0)->isPlaying());
    // The stored value was still 0 when the switch asked for music, so the request ended in the
    // stop path on a source already stopped.
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"StopBGMError:the clip is not playing"}));
    EXPECT_EQ(keyStore().getInt("bgmKey", -1), 1);
    // ...until music is asked for again.
    m.PlayBGM("bgm");
    EXPECT_TRUE(m.sources().at(0)->isPlaying());
}

}  // namespace

namespace {

// Quitting while a scene's long clip sounds: the scene goes after the sound device, and its
// clips are not stopped on a device opened anew for it.
TEST(SceneLongClipsRun, QuittingWhileALongClipSoundsTouchesNoClosedDevice) {
    for (const char* scene : {"Fries_3", "Wing_3"}) {
        auto data = testing_support::makeTempDir("long-clips-exit");
        auto r = testing_support::runGame(std::string("--headless --trace --scene ") + scene +
                                          " --seconds 2 --data-dir " + data.string());
        // The output is already held in r, so the folder can go before the checks.
        std::filesystem::remove_all(data);
        EXPECT_EQ(r.exitCode, 0) << scene << "\n" << r.all();
        // The exit code alone would not show a sound call made after the device closed, so the
        // error output is searched as well.
        EXPECT_EQ(r.err.find("no device open"), std::string::npos) << scene << "\n" << r.err;
    }
}

}  // namespace

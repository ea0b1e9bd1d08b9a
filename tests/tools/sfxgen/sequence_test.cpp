/*
 * Checks how note names, note strings and step patterns become lists of notes with a start and a
 * length in beats. Pitch names run through a table that pairs a name with the MIDI number it must
 * give. The list tests then compare starts, lengths, volumes, error counts and the total of beats,
 * and the last one feeds the output of parseNotes into applyPattern.
 */
#include "sfxgen/sequence.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace eng::sfx;

struct PitchCase {
    const char* name;
    // Empty for a name that must be refused, so one equality check covers both outcomes.
    std::optional<float> midi;
};

class SfxPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(SfxPitch, NameGivesMidiNumber) {
    EXPECT_EQ(parsePitch(GetParam().name), GetParam().midi);
}

// C4 is 60 and a semitone adds one, which puts C-1 at 0 and G9 at 127, the two ends of the MIDI
// range; G#9 would be 128 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Names, SfxPitch,
    ::testing::Values(PitchCase{"C4", 60}, PitchCase{"A4", 69}, PitchCase{"C#4", 61},
                      PitchCase{"Db4", 61}, PitchCase{"B3", 59}, PitchCase{"F#5", 78},
                      PitchCase{"Bb2", 46}, PitchCase{"C-1", 0}, PitchCase{"G9", 127},
                      PitchCase{"", std::nullopt}, PitchCase{"H4", std::nullopt},
                      PitchCase{"C", std::nullopt}, PitchCase{"c4", std::nullopt},
                      PitchCase{"C#", std::nullopt}, PitchCase{"C4x", std::nullopt},
                      PitchCase{"G#9", std::nullopt}));

TEST(SfxNotes, EachNoteStartsWhereThePreviousEnded) {
    NoteList list = parseNotes("C4/1 E4/0.5 r/0.5 | G4", 2.0);
    ASSERT_EQ(list.notes.size(), 3u);
    EXPECT_TRUE(list.errors.empty());
    EXPECT_DOUBLE_EQ(list.notes[1].start, 1.0);
    EXPECT_DOUBLE_EQ(list.notes[1].length, 0.5);
    EXPECT_DOUBLE_EQ(list.notes[2].start, 2.0);   // the rest took its half beat
    EXPECT_DOUBLE_EQ(list.notes[2].length, 2.0);  // default length
    EXPECT_DOUBLE_EQ(list.beats, 4.0);
}

TEST(SfxNotes, ChordMembersShareStartLengthAndVolume) {
    NoteList list = parseNotes("C4+E4+G4/2*0.5 A4");
    ASSERT_EQ(list.notes.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(list.notes[i].start, 0.0);
        EXPECT_DOUBLE_EQ(list.notes[i].length, 2.0);
        EXPECT_FLOAT_EQ(list.notes[i].volume, 0.5f);
    }
    EXPECT_FLOAT_EQ(list.notes[2].pitch, 67.0f);
    EXPECT_DOUBLE_EQ(list.notes[3].start, 2.0);
    EXPECT_FLOAT_EQ(list.notes[3].volume, 1.0f);
}

TEST(SfxNotes, BadTokensAreReportedAndStillTakeTheirTime) {
    // A dropped token must not pull the rest of the tune early.
    NoteList list = parseNotes("C4/1 X9/1 E4/1 G4/abc C4+Q/1 D4*9");
    // X9, G4/abc, C4+Q and D4*9 are the four errors: one bad member drops its whole chord. E4
    // still starts at beat 2, behind the lost X9.
    EXPECT_EQ(list.errors.size(), 4u);
    ASSERT_EQ(list.notes.size(), 2u);
    EXPECT_DOUBLE_EQ(list.notes[1].start, 2.0);
    EXPECT_DOUBLE_EQ(list.beats, 6.0);
}

TEST(SfxPattern, HitsSoftHitsAndRests) {
    // A character is a step of 0.25 beat and the space takes no time: hits at steps 0, 2 and 4
    // start at 0, 0.5 and 1.0, and eight steps make 2 beats.
    NoteList list = parsePattern("x.o. x...", 0.25, 42.0f);
    ASSERT_EQ(list.notes.size(), 3u);
    EXPECT_DOUBLE_EQ(list.notes[1].start, 0.5);
    EXPECT_LT(list.notes[1].volume, list.notes[0].volume);
    EXPECT_DOUBLE_EQ(list.notes[2].start, 1.0);
    EXPECT_FLOAT_EQ(list.notes[2].pitch, 42.0f);
    EXPECT_DOUBLE_EQ(list.beats, 2.0);

    NoteList bad = parsePattern("x?x", 1.0);
    EXPECT_EQ(bad.errors.size(), 1u);
    ASSERT_EQ(bad.notes.size(), 2u);
    EXPECT_DOUBLE_EQ(bad.notes[1].start, 2.0);
}

TEST(SfxPattern, RestrikesEachChordWithinItsOwnSpan) {
    NoteList chords = parseNotes("C4+E4/2*0.8 G4/1");
    // The chord spans beats 0 to 2, so the two steps run twice and hit at 0.5 and 1.5. The output
    // goes member by member: both C4 hits come before those of E4.
    NoteList struck = applyPattern(chords.notes, ".x", 0.5);
    ASSERT_EQ(struck.notes.size(), 5u);  // C4 and E4 twice, G4 once
    EXPECT_DOUBLE_EQ(struck.notes[0].start, 0.5);
    EXPECT_DOUBLE_EQ(struck.notes[1].start, 1.5);
    EXPECT_DOUBLE_EQ(struck.notes[0].length, 0.5);
    EXPECT_FLOAT_EQ(struck.notes[0].volume, 0.8f);
    EXPECT_FLOAT_EQ(struck.notes[4].pitch, 67.0f);
    EXPECT_DOUBLE_EQ(struck.notes[4].start, 2.5);  // the pattern restarts with G4
}

}  // namespace

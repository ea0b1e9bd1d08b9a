#pragma once
// Note text for the recipes' little sequencer.
//   notes:   "C5/1 E5/0.5*0.8 r/1 C4+E4+G4/2 | G4"
//            PITCH[/BEATS][*VOLUME]; r is a rest, + stacks a chord, | is a bar line for the
//            reader and means nothing.
//   pattern: "x.o. x..."  x is a hit, o a soft hit, . a rest, one step each; spaces and | are
//            ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::sfx {

struct Note {
    float pitch = 60.0f;  // MIDI note number
    double start = 0.0;   // beats
    double length = 1.0;  // beats
    float volume = 1.0f;
};

// "C4" is 60, "A4" 69; sharps "#", flats "b". Out of MIDI range or malformed: nullopt.
std::optional<float> parsePitch(std::string_view name);

struct NoteList {
    std::vector<Note> notes;
    double beats = 0.0;               // total length, rests included
    std::vector<std::string> errors;  // one per bad token; a bad token plays as a rest
};
NoteList parseNotes(std::string_view text, double defaultLength = 1.0);

// Drum hits at `pitch`, one pattern step each.
NoteList parsePattern(std::string_view pattern, double step, float pitch = 60.0f);
// Re-strikes each note on the pattern's hits within its own span (chord stabs); the pattern
// restarts with every note.
NoteList applyPattern(const std::vector<Note>& notes, std::string_view pattern, double step);

}  // namespace eng::sfx

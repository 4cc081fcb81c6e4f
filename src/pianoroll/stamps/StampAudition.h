#pragma once

#include "model/NoteSequence.h"

#include <cstdint>
#include <utility>
#include <vector>

// The Stamp tool's chord heard before it is placed: once on a click (through the processor's note
// preview, else as direct voices that stop themselves), for as long as a key is held (hold to
// hear), and Space's tap and hold. The roll's follow audition of the playing song lives in
// core/LiveAudition. Message thread.
namespace quillotone::stampaudition
{
    inline constexpr double clickPreviewMs = 600.0;  // a click's preview, unless the button is still down
    inline constexpr int directStopMs = 450;         // a click's direct voices
    inline constexpr int stillHeldRetryMs = 100;     // the direct stop waits while the button is down
    inline constexpr std::int64_t spaceHoldMs = 300; // Space held longer: hold to hear
    inline constexpr std::int64_t spaceRepeatMs = 200;
    inline constexpr int firstDirectChannel = 2, maxDirectVoices = 8; // channels 2..9
    inline constexpr int directVelocity = 80;

    struct State
    {
        std::uint32_t counter = 0; // generation of the latest direct audition; older delayed stops do nothing
        bool restart = false;      // the chord choice changed: the next check auditions again
        std::uint64_t ghostHash = 0; // the chord on the root note last heard (0 none)
        bool previewOn = false;    // through the processor's note preview
        bool directOn = false;     // direct voices only a key release ends
        bool byMouse = false;      // the preview began with a mouse button down over the roll
        bool holdOn = false;       // hold to hear runs
        int holdKeyCode = 32;      // whose release ends it
        double startMs = 0.0;
        std::uint64_t hoverKey = 0; // the row and chord the hold began on
        NoteSequence::NoteList notes; // what the preview plays
        std::vector<int> soundingPitches; // under the preview's playhead, for the key strip
        bool spaceHoldPending = false;
        std::int64_t spacePressMs = 0, lastSpaceMs = 0;
        bool spaceSeen = false;
        // The direct voices sounding now, (channel, note); their own list, so the release of the
        // click that started them does not end them before their delayed stop.
        std::vector<std::pair<int, int>> voices;
    };

    // The pitch bend of a voice: centred when the output mode is not 0, else the offset in bend
    // units around 8192 for a range of 1..96 semitones, clamped to 0..16383.
    int bendValue (double offsetSemitones, int bendRangeSemitones, int midiOutputMode) noexcept;

    // The distinct note numbers in the order they appear, at most eight: one direct voice each.
    std::vector<int> directVoicePitches (const NoteSequence::NoteList&);

    // The distinct note numbers of the notes whose span [start, start + length) holds the beat.
    std::vector<int> pitchesSoundingAt (const NoteSequence::NoteList&, double beat);

    // The chord on a root note as heard: its notes relative to the root, the root itself unless an
    // arpeggio replaces it, and the root's length. A change of any is heard again.
    std::uint64_t rootChordHash (const std::vector<NoteData>& chord, const NoteData& root, bool arpeggio) noexcept;
} // namespace quillotone::stampaudition

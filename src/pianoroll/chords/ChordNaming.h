#pragma once

#include "model/MusicHelpers.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <set>
#include <vector>

// Names what is being played: the chord of a set of pitch classes from a scored suffix table, the
// likely keys of a pitch-class histogram, and the two status texts built from them (the notes held
// on the inputs, and the sketch at the playhead). Pitch classes are spelled in the key when a
// spelling is given, else with sharps. Message thread.
namespace quillotone
{
    struct ChordSuffix
    {
        const char* suffix;
        std::vector<int> intervals; // above the root, the root not listed
        int score;
    };

    const std::vector<ChordSuffix>& chordSuffixTable();

    juce::String spelledPitchClassName (int pitch, const PitchSpelling* spelling);

    // The best root and suffix: the highest score, then the best fit (3 x matched - extra), then the
    // lowest root. No row fits: the pitch-class names in order; root stays -1 then (and for 0 or 1
    // classes).
    juce::String nameChord (const std::set<int>& pitchClasses, const PitchSpelling* spelling, int* root = nullptr);

    struct KeyCandidate
    {
        int tonic = 0;
        int mode = 0; // 0 major, 1 minor
        float confidence = 0.0f; // percent of the histogram inside the key
        juce::String name;       // "A min"
    };

    // Up to three keys, best first; none for an empty histogram.
    std::vector<KeyCandidate> detectKeys (const int (&counts)[12], const PitchSpelling* spelling);

    // "Note: C5", "Notes: C5 C6", or "Chord: Cmaj/E  |  Notes: E4 G4 C5"; empty for no pitches.
    juce::String liveChordStatusText (const std::vector<int>& ascendingPitches, const PitchSpelling* spelling,
                                      const std::function<juce::String (int)>& noteName);

    // "Chord: Cmaj  |  Key: C maj 100%  G maj 100%": the chord sounding at the beat (ghosts left out)
    // and the keys of everything started before it with at least 20 % confidence.
    juce::String playheadChordKeyText (const std::vector<NoteData>& notes, double beat, const PitchSpelling* spelling);

    // The status bar's readouts: the live text of sorted pitches with note names in the key's
    // spelling, and the playhead text.
    juce::String nameChordFromPitches (const std::vector<int>& sortedPitches, const PitchSpelling& spelling);
    juce::String nameChordAtBeat (const std::vector<NoteData>& notes, double beat, const PitchSpelling& spelling);

    // A live input note: its note number and pitch bend (0..16383, 8192 centre).
    struct LiveInputNote
    {
        int note = 60;
        int bend = 8192;
    };

    // The pitches held now, each once, in ascending order: the processor's held-note mask (low word
    // pitches 0..63), the roll's own held pitches, and every live note bent by its wheel at the bend
    // range (kept to 1..96), rounded and kept to 0..127.
    std::vector<int> collectHeldChordPitches (std::uint64_t maskLow, std::uint64_t maskHigh, const std::set<int>& rollHeld,
                                              const std::vector<LiveInputNote>& live, int bendRange);
} // namespace quillotone

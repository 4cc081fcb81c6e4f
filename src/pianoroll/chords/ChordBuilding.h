#pragma once

#include "model/NoteData.h"
#include "pianoroll/chords/ChordTables.h"

#include <cstdint>
#include <functional>
#include <vector>

// The current chord turned into notes, the one place the Stamp tool's ghost, audition and placement
// take their tones from: free on a root pitch at a beat (fresh notes), or on a root note (copies of
// it that keep its timing, velocity, curves and design), block or arpeggiated through the
// arpeggiator. GUI-free; message thread (the roll calls it from paint, timer and input handlers).
namespace quillotone
{
    // What building reads besides the selection: the roll's scale lock and its MPE defaults.
    struct ChordBuildContext
    {
        const ChordSelection* selection = nullptr;
        std::function<int (int)> snapToScale; // unset: scale lock off
        double pressure = 1.0, slide = 0.5, pan = 0.5;

        const ChordSelection& sel() const;
    };

    // The chord's shape on a root pitch: the inverted tones, the pitch tone 0 is added to, and the
    // bass (-1 none). With the bass on the root ("Root is bass") the base is the root + 12.
    struct ChordVoicing
    {
        std::vector<int> tones;
        int base = 60;
        int bass = -1;
        bool rootIsBass = false;
    };
    ChordVoicing chordVoicing (const ChordBuildContext&, int root);
    // snapToScale (clamp (base + tone, 0, 127)).
    int chordTonePitch (const ChordBuildContext&, const ChordVoicing&, int tone);

    // The free form: fresh notes at velocity 100 with flat expression lanes at the MPE defaults;
    // chord tones in tone order then the bass (duplicates kept), or the arpeggio then the held bass.
    // Empty for a root above 127 or below 0.
    std::vector<NoteData> buildChordStampNotes (const ChordBuildContext&, int root, double start, double length);

    // The on-note form: copies of the root (id -1, stack group 0, micro-pitch 0). A block chord skips
    // tones on the root's own pitch or on one already taken; the root itself is never in the list.
    std::vector<NoteData> buildChordOnRootNote (const ChordBuildContext&, const NoteData& root);

    // The arpeggiator with the stamp's settings: the selection's rate, feel, gate, direction and
    // octaves, glide 0.35, velocities kept, no swing, seed 42, and the given curve mode (0 free, 1 on
    // a note).
    std::vector<NoteData> arpeggiateChordNotes (const ChordSelection&, const std::vector<NoteData>& notes, int curveMode);

    // Stamped on a note, the chord replaces that note by its arpeggio: the arpeggio is on, the chord
    // has two tones or more, and the root note does not stay as the held bass.
    bool isChordStampArpeggio (const ChordSelection&);

    // The combine rule of every stamp key: seed ^ (v + golden ratio + (seed << 6) + (seed >> 2)).
    std::uint64_t hashCombine (std::uint64_t seed, std::uint64_t v) noexcept;
    std::uint64_t hashCombine (std::uint64_t seed, double v) noexcept; // by its bit pattern
    std::uint64_t hashCombine (std::uint64_t seed, int v) noexcept;    // sign-extended
    std::uint64_t hashCombine (std::uint64_t seed, bool v) noexcept;

    // The chord key: family, index, inversion, the intervals (not inverted) and every option.
    std::uint64_t stampChordKey (const ChordSelection&);
    // The chord under the mouse: the chord key times the FNV prime, plus the row + 1.
    std::uint64_t stampHoverKey (const ChordSelection&, int row) noexcept;

    // The chord on a root note, rebuilt only when its key changes (the roll keeps one).
    struct ChordRootCache
    {
        std::uint64_t key = 0; // 0: nothing cached
        std::vector<NoteData> notes;
        int rebuilds = 0; // how often it was built (tests read it)
    };
    // The key of the chord on R: the chord key, the notes version, R's identity, pitch, timing and
    // curve, the bass and every chord-tone pitch (so scale lock changes count). Never 0.
    std::uint64_t chordRootCacheKey (const ChordBuildContext&, const NoteData& root, std::uint64_t notesVersion);
    // The cached list, rebuilt first when the key changed; `rebuilt` says whether it was.
    const std::vector<NoteData>& cachedChordOnRoot (ChordRootCache&, const ChordBuildContext&, const NoteData& root,
                                                    std::uint64_t notesVersion, bool* rebuilt = nullptr);
} // namespace quillotone

#pragma once

// What the passes that add notes the pitch frames missed (a struck note in a gap, a tone after a
// noisy attack, a tone settled after a release) build them from: one pitch held from its start to
// its end, its level read from its attack, merged in start order with the notes found.

#include "extraction/NoteSegmenter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note at midiNote and centsOffset from t0 to t1 seconds (startBeat being sample 0), its curve
    // flat: no frames voiced it, so it gets the middling confidence of a note read once.
    inline ExtractedNote steadyNote (int midiNote, double centsOffset, double t0, double t1, double startBeat,
                                     double secondsPerBeat, int velocity)
    {
        ExtractedNote note;
        note.midiNote = midiNote;
        note.centsOffset = centsOffset;
        note.startBeat = startBeat + t0 / secondsPerBeat;
        note.lengthBeats = (t1 - t0) / secondsPerBeat;
        note.confidence = 0.5;
        note.velocity = velocity;
        note.pitchCurve = {{0.0, centsOffset, 0.5}, {1.0, centsOffset, 0.5}};
        return note;
    }

    // steadyNote at a fractional MIDI pitch: its nearest key, the rest its cents.
    inline ExtractedNote steadyNoteAtPitch (double midi, double t0, double t1, double startBeat, double secondsPerBeat,
                                            int velocity)
    {
        const int key = (int)std::lround (midi);
        return steadyNote (key, (midi - key) * 100.0, t0, t1, startBeat, secondsPerBeat, velocity);
    }

    // The velocity of an attack by its loudest sample over the first 50 ms from sample `from`: a
    // struck or plucked note peaks that early, before its ring decays.
    inline int velocityOfAttackFrom (const float* samples, int64_t count, int64_t from, double sampleRate)
    {
        double peakSample = 0.0;
        for (int64_t i = from; i < std::min (count, from + (int64_t)(0.05 * sampleRate)); ++i)
            peakSample = std::max (peakSample, (double)std::abs (samples[i]));
        return velocityForPeakDb (20.0 * std::log10 (std::max (peakSample, 1e-9)));
    }

    // Notes in start order, as the passes after the adding ones read them.
    inline void sortNotesByStart (std::vector<ExtractedNote>& notes)
    {
        std::sort (notes.begin(), notes.end(),
                   [] (const ExtractedNote& x, const ExtractedNote& y) { return x.startBeat < y.startBeat; });
    }

    // The added notes merged in with the others, all in start order.
    inline void mergeNotesByStart (std::vector<ExtractedNote>& notes, const std::vector<ExtractedNote>& added)
    {
        notes.insert (notes.end(), added.begin(), added.end());
        sortNotesByStart (notes);
    }
} // namespace quillotone::extract

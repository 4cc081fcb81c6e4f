#pragma once

// Pitch evidence to notes: Viterbi pitch decoding, a note state machine that splits at onsets and
// settled pitch changes, edge refinement from the signal level, and simplified pitch curves.

#include "extraction/YinPitchTracker.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    struct ExtractedPitchPoint
    {
        double t = 0.0;     // 0..1 across the note
        double cents = 0.0; // relative to the note's midiNote
        double clarity = 0.0;
    };

    struct ExtractedNote
    {
        int midiNote = 60;
        double startBeat = 0.0;
        double lengthBeats = 1.0;
        int velocity = 100;
        double confidence = 1.0;
        double centsOffset = 0.0;
        std::vector<ExtractedPitchPoint> pitchCurve;
    };

    // The pitch a note was read at, its cents included (fractional MIDI).
    inline double pitchOf (const ExtractedNote& note) noexcept { return note.midiNote + note.centsOffset / 100.0; }

    // The key a note sounds: its cents can carry it past half-way to a neighbouring key.
    inline int soundingKeyOf (const ExtractedNote& note) noexcept { return (int)std::lround (pitchOf (note)); }

    // Puts a note read at readPitch at pitch (both fractional MIDI): its key the nearest to pitch,
    // its pitch curve keeping its shape about the new pitch. Callers check the key's range.
    inline void setNotePitch (ExtractedNote& note, double pitch, double readPitch) noexcept
    {
        const int key = (int)std::lround (pitch);
        for (auto& point : note.pitchCurve)
            point.cents += (note.midiNote - key + pitch - readPitch) * 100.0;
        note.midiNote = key;
        note.centsOffset = (pitch - key) * 100.0;
    }

    struct SegmentOptions
    {
        double sensitivity = 0.5; // onset sensitivity 0..1
        double minNoteMs = 40.0;
        double gapMs = 30.0;
        double glideCents = 120.0;
    };

    std::vector<ExtractedNote> segmentNotes (const PitchEvidence& evidence, const SegmentOptions& options,
                                             double tempoBpm, double startBeat, const std::atomic<bool>* cancel);

    // One fractional MIDI pitch per frame, -1 where unvoiced.
    std::vector<double> decodePitchTrack (const PitchEvidence& evidence, const std::atomic<bool>* cancel);

    double frameStartTime (const PitchEvidence& evidence, int64_t frame) noexcept;
    double frameCentreTime (const PitchEvidence& evidence, int64_t frame) noexcept;

    // The velocity a peak level (dB) of a note's attack maps to.
    int velocityForPeakDb (double peakDb) noexcept;
} // namespace quillotone::extract

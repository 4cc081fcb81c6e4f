#pragma once

// A sketch that puts the notes layer through everything it draws besides bodies, for the tests that
// compare one way of painting the layer with another.

#include "model/NoteSequence.h"

#include <random>

namespace busysketch
{
inline constexpr juce::uint32 brightRed = 0xFFEF4444u; // no other note is red

// Bent and flat notes over the default view, with what the layer draws besides bodies: two notes
// stacked on each other, a flat pair that could be joined, chopped notes, a lone bright note and,
// when asked, soloed notes.
inline NoteSequence::NoteList busySketch (int count, bool withSolo)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> start (0.0, 40.0), len (0.25, 2.0), bend (-2.0, 2.0);
    std::uniform_int_distribution<int> pitch (58, 84);
    NoteSequence::NoteList notes;
    for (int i = 0; i < count; ++i)
    {
        NoteData n;
        n.noteNumber = pitch (rng);
        n.startBeat = start (rng);
        n.lengthBeats = len (rng);
        if (i % 3 != 0)
            for (int p = 0; p < 5; ++p)
            {
                PitchPoint pt;
                pt.time = p / 4.0;
                pt.value = bend (rng);
                n.pitchPoints.push_back (pt);
            }
        if (i % 17 == 4)
        {
            n.chopOn = true;
            n.chop.cutPositions = { 0.0, 0.3, 0.6, 1.0 };
        }
        n.solo = withSolo && i % 29 == 3;
        notes.push_back (n);
    }
    notes.push_back (notes[7]); // a duplicate lying on note 7
    NoteData a, b;
    a.noteNumber = b.noteNumber = 61;
    a.startBeat = 30.0;
    a.lengthBeats = 1.0;
    b.startBeat = 31.0;
    b.lengthBeats = 0.75;
    notes.push_back (a);
    notes.push_back (b);
    NoteData bright;
    bright.noteNumber = 80;
    bright.startBeat = 12.0;
    bright.lengthBeats = 1.5;
    bright.customColours = true;
    bright.colourA = brightRed;
    bright.colourB = brightRed;
    notes.push_back (bright);
    return notes;
}

} // namespace busysketch

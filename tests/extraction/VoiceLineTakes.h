#pragma once

// Takes of one voice's line for the voice-shape passes' tests: keys one after another with a
// short rest between, each read at its key but for the tested one, and what those passes may
// change in them.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <vector>

namespace jobtest
{
    struct VoiceLine
    {
        std::vector<synth::Tone> sound;
        std::vector<ExtractedNote> notes;
        double at = 0.1; // where the next key starts

        // The tone read at `read` where the line has got to, the tones `with` sounding from its
        // start; returns its note's index.
        size_t add (const synth::Tone& tone, int read, const std::vector<synth::Tone>& with = {})
        {
            for (auto t : with)
            {
                t.onset = at;
                sound.push_back (t);
            }
            sound.push_back (tone);
            sound.back().onset = at;
            notes.push_back (noteAt (read, at, at + tone.duration));
            at += tone.duration + 0.05;
            return notes.size() - 1;
        }

        std::vector<float> render (double sampleRate) const { return synth::render (sound, at + 0.2, sampleRate); }
    };

    // A key-moving pass's result: every note at its times, the tested one at expectedKey, the
    // others at their reads.
    inline void expectOnlyTheTestedKeyMoved (const std::vector<ExtractedNote>& notes,
                                             const std::vector<ExtractedNote>& before, size_t tested,
                                             int expectedKey)
    {
        ASSERT_EQ (notes.size(), before.size());
        EXPECT_EQ (notes[tested].midiNote, expectedKey) << describe (notes);
        for (size_t n = 0; n < notes.size(); ++n)
        {
            EXPECT_NEAR (startSec (notes[n]), startSec (before[n]), 1e-9);
            EXPECT_NEAR (endSec (notes[n]), endSec (before[n]), 1e-9);
            if (n != tested)
            {
                EXPECT_EQ (notes[n].midiNote, before[n].midiNote) << describe (notes);
            }
        }
    }
} // namespace jobtest

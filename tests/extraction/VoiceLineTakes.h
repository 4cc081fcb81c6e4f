#pragma once

// Takes of one voice's line for the voice-shape passes' tests: keys one after another with a
// short rest between, each read at its key but for the tested one, and what those passes may
// change in them.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <optional>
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

    // A key-moving pass's case: the voice's notes before and after the tested one, the tested tone
    // and its read, the key it should end at, and a tone sounding with it.
    struct LineKeyCase
    {
        const char* what;
        std::vector<int> lowLine, highLine;
        synth::Tone tested;
        int testedRead;
        int expectedKey;
        std::optional<synth::Tone> layer {};
    };

    // Each case's line of voiceKey (midi) tones rendered at sampleRate, passed through
    // pass (notes, samples, count, sampleRate), and only the tested key moved to its expected key.
    template <size_t N, typename VoiceKey, typename Pass>
    void expectLineKeys (const LineKeyCase (&cases)[N], double sampleRate, VoiceKey voiceKey, Pass pass)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            VoiceLine line;
            for (int key : c.lowLine)
                line.add (voiceKey (key), key);
            const size_t tested = c.layer ? line.add (c.tested, c.testedRead, {*c.layer}) : line.add (c.tested, c.testedRead);
            for (int key : c.highLine)
                line.add (voiceKey (key), key);
            const auto samples = line.render (sampleRate);
            auto notes = line.notes;
            pass (notes, samples.data(), (int64_t)samples.size(), sampleRate);
            expectOnlyTheTestedKeyMoved (notes, line.notes, tested, c.expectedKey);
        }
    }
} // namespace jobtest

#pragma once

// The extraction job run on samples with the product's default settings at 120 BPM (a beat is
// half a second), and the times and pitches of the notes it finds, for tests.

#include "extraction/ExtractJob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jobtest
{
    using quillotone::extract::ExtractedNote;

    inline std::vector<ExtractedNote> extractSamples (std::vector<float> samples, double sampleRate = 48000.0)
    {
        using namespace quillotone::extract;
        auto ctx = std::make_shared<SpectralSourceContext>();
        ctx->samples = std::make_shared<std::vector<float>> (std::move (samples));
        ctx->sampleRate = sampleRate;
        ctx->projectBpm = 120.0;
        ExtractRequest req;
        req.source = ctx;
        req.sampleCount = (int64_t)ctx->samples->size();
        std::atomic<bool> cancel{false};
        const auto r = runExtraction (req, cancel);
        EXPECT_TRUE (r->status == ExtractionStatus::Notes || r->status == ExtractionStatus::NoNotes) << r->message;
        return r->notes;
    }

    inline double startSec (const ExtractedNote& n) { return n.startBeat * 0.5; }
    inline double endSec (const ExtractedNote& n) { return (n.startBeat + n.lengthBeats) * 0.5; }
    using quillotone::extract::pitchOf;

    // A note over [fromSec, toSec) at 120 BPM with a flat curve.
    inline ExtractedNote noteAt (int midi, double fromSec, double toSec)
    {
        ExtractedNote n;
        n.midiNote = midi;
        n.startBeat = fromSec * 2.0;
        n.lengthBeats = (toSec - fromSec) * 2.0;
        n.pitchCurve = {{0.0, 0.0, 1.0}, {1.0, 0.0, 1.0}};
        return n;
    }

    // Evidence made to order: seconds of 256-sample blocks at 48 kHz whose levels dbAt gives.
    template <typename LevelAt>
    quillotone::extract::PitchEvidence evidenceOfLevels (double seconds, LevelAt dbAt)
    {
        quillotone::extract::PitchEvidence ev;
        ev.sampleRate = 48000.0;
        ev.hop = 256;
        ev.sampleCount = (int64_t)(seconds * ev.sampleRate);
        const double h = ev.hop / ev.sampleRate;
        ev.frames.resize ((size_t)(seconds / h));
        for (size_t i = 0; i < ev.frames.size(); ++i)
            ev.frames[i].blockDb = (float)dbAt ((double)i * h);
        return ev;
    }

    inline std::string describe (const std::vector<ExtractedNote>& notes)
    {
        std::string s;
        for (const auto& n : notes)
            s += std::to_string (pitchOf (n)) + " @" + std::to_string (startSec (n)) + ".." + std::to_string (endSec (n)) + "; ";
        return s;
    }

    // The notes, one for each expected read (anything with key, t0 and t1 in seconds): at its key,
    // starting and ending within `within` of it.
    template <typename Read>
    void expectNotesAtTheirReads (const std::vector<ExtractedNote>& notes, const std::vector<Read>& expected,
                                  double within)
    {
        ASSERT_EQ (notes.size(), expected.size()) << describe (notes);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].midiNote, expected[i].key) << i;
            EXPECT_NEAR (startSec (notes[i]), expected[i].t0, within) << i;
            EXPECT_NEAR (endSec (notes[i]), expected[i].t1, within) << i;
        }
    }

    // A pass that must leave the notes alone: the same notes, each at its key, start and length.
    inline void expectNotesUnchanged (const std::vector<ExtractedNote>& notes, const std::vector<ExtractedNote>& before)
    {
        ASSERT_EQ (notes.size(), before.size()) << describe (notes);
        for (size_t k = 0; k < notes.size(); ++k)
        {
            EXPECT_EQ (notes[k].midiNote, before[k].midiNote) << k;
            EXPECT_DOUBLE_EQ (notes[k].startBeat, before[k].startBeat) << k;
            EXPECT_DOUBLE_EQ (notes[k].lengthBeats, before[k].lengthBeats) << k;
        }
    }

    // What an opening-join pass leaves of a piece and the note after it: where joined, one note at
    // key from fromSec to toSec; else both exactly as they were.
    inline void expectJoinedAtKeyOrUnchanged (const std::vector<ExtractedNote>& notes,
                                              const std::vector<ExtractedNote>& before, bool joined, int key,
                                              double fromSec, double toSec)
    {
        if (!joined)
        {
            expectNotesUnchanged (notes, before);
            return;
        }
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, key);
        EXPECT_NEAR (startSec (notes[0]), fromSec, 1e-9);
        EXPECT_NEAR (endSec (notes[0]), toSec, 1e-9);
    }

    // What a start pass leaves of a key change test's two notes, firstKey from 0.1 s and secondKey
    // placed late at placedSec, to 1.5 s: the second starts within `within` of its key-down and
    // earlier than placed, the first ends by then, and nothing else moved.
    inline void expectKeyChangeStartMovedBack (const std::vector<ExtractedNote>& notes, int firstKey, int secondKey,
                                               double keyDownSec, double within, double placedSec)
    {
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), keyDownSec, within) << describe (notes);
        EXPECT_LT (startSec (notes[1]), placedSec - 0.02) << describe (notes);
        EXPECT_LE (notes[0].startBeat + notes[0].lengthBeats, notes[1].startBeat + 1e-9);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-9);
        EXPECT_NEAR (endSec (notes[1]), 1.5, 1e-9);
        EXPECT_EQ (notes[0].midiNote, firstKey);
        EXPECT_EQ (notes[1].midiNote, secondKey);
    }

    // What a ring-end pass leaves of a ring test's two notes, key 69 from 0.1 s and the next from
    // nextSec for 0.6 s: the ring ends at expectedEnd (within), all else as it was.
    inline void expectRingEndsAt (const std::vector<ExtractedNote>& notes, double expectedEnd, double within,
                                  double nextSec)
    {
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        EXPECT_NEAR (endSec (notes[0]), expectedEnd, within) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), nextSec, 1e-6);
        EXPECT_NEAR (endSec (notes[1]), nextSec + 0.6, 1e-6) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 69);
    }
} // namespace jobtest

// A short piece read just off the pitch of the note it runs into, its level still climbing out of
// the attack, is that note's opening (a scoop from flat or sharp): the note starts where the piece
// did. A real short note at its own level, a step a whole semitone apart and a piece as long as a
// run's note stay as they are. A piece as long as a run's note opens its note only where it is read
// well off the line's tuning onto a note on it, climbing out of a quieter sound.

#include "extraction/BreathOpenings.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kFrom = 0.3, kTo = 1.0;

    struct Opening
    {
        const char* what;
        double pieceMidi;   // where the tracker read the piece
        double bodyMidi;    // where it read the note after it
        double pieceEndSec; // the piece runs from kFrom to here
        double attackSec;   // how long the sound's level takes to climb from silence
        bool oneTone;       // one tone scooping into its pitch, or two tones one after the other
        bool joined;
    };

    ExtractedNote readAt (double midi, double fromSec, double toSec)
    {
        auto n = jobtest::noteAt ((int)std::lround (midi), fromSec, toSec);
        n.centsOffset = (midi - n.midiNote) * 100.0;
        return n;
    }

    std::vector<float> soundOf (const Opening& o)
    {
        std::vector<synth::Tone> tones;
        if (o.oneTone)
        {
            auto t = synth::toneOf (o.pieceMidi, kFrom, kTo - kFrom, 0.2, o.attackSec, {0.5, 0.3, 0.2});
            t.endMidi = o.bodyMidi;
            t.glideStart = o.pieceEndSec - kFrom - 0.01;
            t.glideTime = 0.02;
            tones.push_back (t);
        }
        else
        {
            // The first tone's release (as long as its attack) rings into the second's start.
            tones.push_back (synth::toneOf (o.pieceMidi, kFrom, o.pieceEndSec - kFrom + o.attackSec, 0.2, o.attackSec,
                                            {0.5, 0.3, 0.2}));
            tones.push_back (
                synth::toneOf (o.bodyMidi, o.pieceEndSec, kTo - o.pieceEndSec, 0.2, 0.005, {0.5, 0.3, 0.2}));
        }
        return synth::render (tones, 1.2, kRate);
    }

    // The pass run over the case's piece and the note read after it: where the case is joined, one
    // note at the body's key from the piece's start to the note's end; otherwise both as read.
    template <typename Case>
    void expectJoinedOrKept (const Case& o)
    {
        const auto samples = soundOf (o);
        std::vector<ExtractedNote> notes{readAt (o.pieceMidi, kFrom, o.pieceEndSec),
                                         readAt (o.bodyMidi, o.pieceEndSec + 0.005, kTo)};
        const auto before = notes;
        joinBreathOpeningsToTheNoteAfterThem (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        if (o.joined)
        {
            ASSERT_EQ (notes.size(), 1u) << jobtest::describe (notes);
            EXPECT_EQ (soundingKeyOf (notes[0]), (int)std::lround (o.bodyMidi)) << jobtest::describe (notes);
            EXPECT_NEAR (jobtest::startSec (notes[0]), kFrom, 1e-6) << jobtest::describe (notes);
            EXPECT_NEAR (jobtest::endSec (notes[0]), kTo, 1e-6) << jobtest::describe (notes);
        }
        else
            jobtest::expectNotesUnchanged (notes, before);
    }
} // namespace

TEST (BreathOpenings, AScoopingOpeningStartsItsNoteAndRealShortNotesStay)
{
    const Opening openings[] = {
        {"a scoop from flat, its level climbing", 55.05, 55.86, 0.355, 0.06, true, true},
        {"a scoop from sharp, its level climbing", 56.9, 56.1, 0.35, 0.06, true, true},
        {"a short note at its own level", 55.05, 55.86, 0.355, 0.005, false, false},
        {"a step a whole semitone apart", 55.0, 56.0, 0.355, 0.06, false, false},
        {"a piece as long as a run's note", 55.05, 55.86, 0.39, 0.06, true, false},
    };
    for (const auto& o : openings)
    {
        SCOPED_TRACE (o.what);
        expectJoinedOrKept (o);
    }
}

namespace
{
    // A nearly pure voice opening a note out of a rest, its level climbing over attackSec, sliding
    // down from sharp onto its key over the piece read at the slide; leadInMidi above 0 is another,
    // louder key sounding right up to the piece.
    struct SharpOpening
    {
        const char* what;
        double pieceMidi;
        double bodyMidi;
        double pieceEndSec;
        double attackSec;
        double leadInMidi;
        bool joined;
    };

    std::vector<float> soundOf (const SharpOpening& o)
    {
        std::vector<synth::Tone> tones;
        if (o.leadInMidi > 0.0)
            tones.push_back (synth::toneOf (o.leadInMidi, 0.0, kFrom, 0.4, 0.005, {0.05}));
        auto t = synth::toneOf (o.pieceMidi, kFrom, kTo - kFrom, 0.2, o.attackSec, {0.05});
        t.endMidi = o.bodyMidi;
        t.glideTime = o.pieceEndSec - kFrom;
        tones.push_back (t);
        return synth::render (tones, 1.2, kRate);
    }
} // namespace

TEST (BreathOpenings, ASlideFromSharpHeldForARunNotesTimeStartsItsNoteOnlyOffTheLinesTuning)
{
    const SharpOpening openings[] = {
        {"a slide from sharp read off the tuning onto a note on it", 62.6, 62.0, 0.39, 0.06, 0.0, true},
        {"a narrow step read on the line's tuning", 62.95, 62.2, 0.39, 0.06, 0.0, false},
        {"a piece no louder than the key sounding before it", 62.6, 62.0, 0.39, 0.06, 65.0, false},
        {"a piece climbing only as much as a short opening must", 62.6, 62.0, 0.39, 0.02, 0.0, false},
        {"a piece longer than a run's note", 62.6, 62.0, 0.43, 0.06, 0.0, false},
    };
    for (const auto& o : openings)
    {
        SCOPED_TRACE (o.what);
        expectJoinedOrKept (o);
    }
}

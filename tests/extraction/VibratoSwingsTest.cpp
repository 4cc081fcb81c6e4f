// A held key whose deep vibrato the reads cut into short pieces about it, at each crest, joins back
// into one note read at the swing's centre. A trill or a legato run of neighbouring keys, a legato
// step held on both sides, a slow glide and a note already read whole stay as they are.

#include "extraction/VibratoSwings.h"

#include "NotePieces.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0;
    constexpr int kKey = 69;
    constexpr double kFirstSec = 0.2;
    constexpr double kHeldSec = 2.0;
    constexpr double kVibratoHz = 5.0;
    constexpr double kHalfSwingSec = 0.5 / kVibratoHz;

    const std::vector<double> kHarmonics {0.5, 0.3, 0.2};

    synth::Tone held (double midi, double onset, double seconds, double vibratoCents)
    {
        auto t = synth::toneOf (midi, onset, seconds, 0.2, 0.01, kHarmonics);
        t.vibratoCents = vibratoCents;
        t.vibratoHz = kVibratoHz;
        return t;
    }

    ExtractedNote readAt (double fromSec, double toSec, double pitch)
    {
        auto n = testpieces::piece (fromSec, toSec, (int)std::lround (pitch), kTempo);
        n.centsOffset = (pitch - n.midiNote) * 100.0;
        return n;
    }

    double startSec (const ExtractedNote& n) { return n.startBeat * 60.0 / kTempo; }
    double endSec (const ExtractedNote& n) { return (n.startBeat + n.lengthBeats) * 60.0 / kTempo; }

    // Pieces cut where the swing crosses its centre, each covering one crest, read at the crest's
    // side of the key: the vibrato starts upwards at the onset.
    std::vector<ExtractedNote> crestPieces (double from, double to, double depth)
    {
        std::vector<ExtractedNote> notes;
        int side = 1;
        for (double t = from; t + 0.5 * kHalfSwingSec < to; t += kHalfSwingSec, side = -side)
            notes.push_back (readAt (t, std::min (to, t + kHalfSwingSec), kKey + side * 0.7 * depth));
        return notes;
    }

    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        std::vector<ExtractedNote> pieces;
        // The notes expected: each a start, an end and a pitch (within kReadWithin).
        std::vector<ExtractedNote> expected;
    };

    constexpr double kReadWithin = 0.15;

    std::vector<ExtractedNote> piecesAtKeys (double from, double each, const std::vector<double>& keys)
    {
        std::vector<ExtractedNote> notes;
        for (size_t i = 0; i < keys.size(); ++i)
            notes.push_back (readAt (from + each * (double)i, from + each * (double)(i + 1), keys[i]));
        return notes;
    }

    std::vector<synth::Tone> tonesAtKeys (double from, double each, const std::vector<double>& keys)
    {
        std::vector<synth::Tone> tones;
        for (size_t i = 0; i < keys.size(); ++i)
            tones.push_back (held (keys[i], from + each * (double)i, each, 0.0));
        return tones;
    }

    std::vector<Case> cases()
    {
        std::vector<Case> all;
        const double end = kFirstSec + kHeldSec;
        all.push_back ({"a deep vibrato cut at every crest", {held (kKey, kFirstSec, kHeldSec, 80.0)},
                        crestPieces (kFirstSec, end, 0.8), {readAt (kFirstSec, end, kKey)}});
        {
            // The same swing, followed legato by the key a semitone up held without vibrato: only
            // the swing's pieces join.
            Case c {"a deep vibrato and a legato step up held after it",
                    {held (kKey, kFirstSec, kHeldSec, 80.0), held (kKey + 1, end, 1.0, 0.0)},
                    crestPieces (kFirstSec, end, 0.8),
                    {readAt (kFirstSec, end, kKey), readAt (end, end + 1.0, kKey + 1)}};
            c.pieces.push_back (readAt (end, end + 1.0, kKey + 1));
            all.push_back (std::move (c));
        }
        {
            const std::vector<double> trill {kKey, kKey + 1, kKey, kKey + 1, kKey, kKey + 1, kKey, kKey + 1,
                                             kKey, kKey + 1, kKey, kKey + 1};
            all.push_back ({"a semitone trill played legato", tonesAtKeys (kFirstSec, 0.1, trill),
                            piecesAtKeys (kFirstSec, 0.1, trill), piecesAtKeys (kFirstSec, 0.1, trill)});
            const std::vector<double> slow {kKey, kKey + 2, kKey, kKey + 2, kKey, kKey + 2, kKey, kKey + 2};
            all.push_back ({"a whole-tone trill played legato at a vibrato's pace", tonesAtKeys (kFirstSec, 0.15, slow),
                            piecesAtKeys (kFirstSec, 0.15, slow), piecesAtKeys (kFirstSec, 0.15, slow)});
            const std::vector<double> run {kKey, kKey + 1, kKey + 2, kKey + 1, kKey, kKey - 1, kKey, kKey + 1};
            all.push_back ({"a legato run of semitone steps", tonesAtKeys (kFirstSec, 0.12, run),
                            piecesAtKeys (kFirstSec, 0.12, run), piecesAtKeys (kFirstSec, 0.12, run)});
        }
        {
            const std::vector<double> step {kKey, kKey + 1};
            all.push_back ({"a legato semitone step held on both sides", tonesAtKeys (kFirstSec, 1.0, step),
                            piecesAtKeys (kFirstSec, 1.0, step), piecesAtKeys (kFirstSec, 1.0, step)});
        }
        {
            // A glide up a whole tone over the held note, read in four pieces along it.
            auto glide = held (kKey, kFirstSec, kHeldSec, 0.0);
            glide.endMidi = kKey + 2;
            glide.glideStart = 0.2;
            glide.glideTime = 1.6;
            const std::vector<double> reads {kKey + 0.1, kKey + 0.7, kKey + 1.3, kKey + 1.9};
            all.push_back ({"a slow portamento", {glide}, piecesAtKeys (kFirstSec, kHeldSec / 4.0, reads),
                            piecesAtKeys (kFirstSec, kHeldSec / 4.0, reads)});
        }
        all.push_back ({"a gentle vibrato already read as one note", {held (kKey, kFirstSec, kHeldSec, 20.0)},
                        {readAt (kFirstSec, end, kKey + 0.02)}, {readAt (kFirstSec, end, kKey + 0.02)}});
        return all;
    }
} // namespace

TEST (VibratoSwings, ADeepVibratosPiecesJoinAtItsCentreAndStepsStayApart)
{
    for (auto& c : cases())
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render (c.tones, kFirstSec + kHeldSec + 1.5, kRate);
        auto notes = c.pieces;
        joinPiecesOfAHeldNotesVibratoSwing (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        EXPECT_EQ (notes.size(), c.expected.size());
        if (notes.size() != c.expected.size())
            continue;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_NEAR (startSec (notes[i]), startSec (c.expected[i]), 1e-6);
            EXPECT_NEAR (endSec (notes[i]), endSec (c.expected[i]), 1e-6);
            EXPECT_NEAR (pitchOf (notes[i]), pitchOf (c.expected[i]), kReadWithin);
        }
    }
}

TEST (VibratoSwings, NoTakeLeavesThePiecesAsTheyAre)
{
    auto notes = crestPieces (kFirstSec, kFirstSec + kHeldSec, 0.8);
    const auto before = notes.size();
    joinPiecesOfAHeldNotesVibratoSwing (notes, nullptr, 0, kRate, kTempo, 0.0);
    EXPECT_EQ (notes.size(), before);
}

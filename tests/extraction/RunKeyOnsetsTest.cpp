// In a fast run on a slow-attack voice the last key's ring keeps the lead over the run's next keys
// for most of their spans, so the frames read one note over several keys. The note is cut where
// each new key's partials start rising, each part taking its key; a held note whose neighbour only
// sounds on, or whose own chorus beats, stays whole.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/KeyFrames.h"
#include "extraction/RunKeyOnsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat

    constexpr double kHeldFrom = 0.1, kRunFrom = 0.5, kRunStep = 0.15, kEnd = 0.95;

    // A key held to kRunFrom, ringing on after it, then two run keys a step apart that swell in
    // slowly under that ring; all read as one note of the held key.
    std::vector<float> heldThenRun (int held, int second, int third)
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addRingingKey (samples, held, kHeldFrom, kRunFrom, 0.1, 0.05, 2.0, 0.25);
        synth::addRingingKey (samples, second, kRunFrom, kRunFrom + kRunStep, 0.12, 0.1, 2.0, 0.25);
        synth::addRingingKey (samples, third, kRunFrom + kRunStep, kEnd, 0.12, 0.1, 2.0, 0.25);
        return samples;
    }
} // namespace

TEST (RunKeyOnsets, ANoteReadOverARunsSlowKeysIsCutWhereEachKeyStartsRising)
{
    struct Case
    {
        const char* what;
        int keys[3];
    };
    const Case cases[] = {
        {"rising by tones", {60, 62, 64}},
        {"falling by tones", {67, 65, 63}},
        {"up a major third, down a tone", {55, 59, 57}},
    };
    for (const auto& c : cases)
    {
        const auto samples = heldThenRun (c.keys[0], c.keys[1], c.keys[2]);
        std::vector<ExtractedNote> notes {jobtest::noteAt (c.keys[0], kHeldFrom, kEnd)};
        splitRunNotesWhereANewKeyStartsRising (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                               0.03);
        std::string read;
        for (const auto& n : notes)
            read += std::to_string (n.midiNote) + " at " + std::to_string (n.startBeat * 0.5) + "; ";
        ASSERT_EQ (notes.size(), 3u) << c.what << ": " << read;
        const double starts[3] = {kHeldFrom, kRunFrom, kRunFrom + kRunStep};
        for (size_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ (notes[k].midiNote, c.keys[k]) << c.what << ", key " << k;
            EXPECT_NEAR (notes[k].startBeat * 0.5, starts[k], 0.04) << c.what << ", key " << k;
        }
        EXPECT_NEAR ((notes[2].startBeat + notes[2].lengthBeats) * 0.5, kEnd, 1e-6) << c.what;
    }
}

TEST (RunKeyOnsets, ARunReadingTheFramesAnEarlierPassKeptReadsAsAFreshOne)
{
    // Frames kept by an earlier pass are taken only where everything their sums depend on is the
    // same: the same note (read by the later pass), a note read a key off, a note read between
    // keys, and the same note over other samples each read as they do with nothing kept.
    const auto samples = heldThenRun (60, 62, 64), other = heldThenRun (55, 59, 57);
    struct Case
    {
        const char* what;
        int key;
        double cents;
        const std::vector<float>* read;
        bool later;
    };
    const Case cases[] = {
        {"the same note, the later pass", 60, 0.0, &samples, true},
        {"the same note", 60, 0.0, &samples, false},
        {"a key up", 61, 0.0, &samples, false},
        {"between keys", 60, 40.0, &samples, false},
        {"other samples", 60, 0.0, &other, false},
    };
    for (const auto& c : cases)
    {
        KeptKeyFrames kept;
        std::vector<ExtractedNote> first {jobtest::noteAt (60, kHeldFrom, kEnd)};
        splitRunNotesWhereANewKeyStartsRising (first, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                               0.03, &kept);
        auto note = jobtest::noteAt (c.key, kHeldFrom, kEnd);
        note.centsOffset = c.cents;
        std::vector<ExtractedNote> notes {note}, fresh = notes;
        const auto pass = c.later ? splitRunNotesWhereAKeyTheyLeftRisesAgain : splitRunNotesWhereANewKeyStartsRising;
        pass (notes, c.read->data(), (int64_t)c.read->size(), kRate, kTempo, 0.0, 0.03, &kept);
        pass (fresh, c.read->data(), (int64_t)c.read->size(), kRate, kTempo, 0.0, 0.03, nullptr);
        ASSERT_EQ (notes.size(), fresh.size()) << c.what;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            EXPECT_EQ (notes[k].midiNote, fresh[k].midiNote) << c.what << ", note " << k;
            EXPECT_EQ (notes[k].startBeat, fresh[k].startBeat) << c.what << ", note " << k;
            EXPECT_EQ (notes[k].lengthBeats, fresh[k].lengthBeats) << c.what << ", note " << k;
        }
    }
}

TEST (RunKeyOnsets, AHeldNoteWhoseNeighbourOnlySoundsOnStaysWhole)
{
    // The neighbour a minor third up starts with the held key, so it has no rise inside the note;
    // the held key's three detuned voices beat all through.
    std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
    synth::addRingingKey (samples, 60, kHeldFrom, kEnd, 0.1, 0.05, 2.0, 0.25);
    synth::addRingingKey (samples, 63, kHeldFrom, kEnd, 0.08, 0.05, 2.0, 0.25);
    std::vector<ExtractedNote> notes {jobtest::noteAt (60, kHeldFrom, kEnd)};
    const auto before = notes;
    splitRunNotesWhereANewKeyStartsRising (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.03);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].midiNote, 60);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, before[0].startBeat);
    EXPECT_DOUBLE_EQ (notes[0].lengthBeats, before[0].lengthBeats);
}

TEST (RunKeyOnsets, AKeyThatSwingsBackAndForthWithinTheNoteIsNoRun)
{
    // Two neighbours a tone either side swell in and out in turn, each twice: a tremolo between
    // keys, not a run's steps.
    std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
    synth::addRingingKey (samples, 60, kHeldFrom, kEnd + 0.2, 0.1, 0.05, 2.0, 0.25);
    for (int k = 0; k < 4; ++k)
        synth::addRingingKey (samples, k % 2 == 0 ? 63 : 57, 0.3 + 0.2 * k, 0.38 + 0.2 * k, 0.12, 0.06, 2.0, 0.03);
    std::vector<ExtractedNote> notes {jobtest::noteAt (60, kHeldFrom, kEnd + 0.2)};
    splitRunNotesWhereANewKeyStartsRising (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.03);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].midiNote, 60);
}

namespace
{
    // A run that turns back: a key, a neighbour a step or two from it, then the first key again,
    // each swelling in slowly; the first key's ring, fading by e every ringSec, still fills its
    // bins as it returns. The second and third keys read as one note of the second.
    std::vector<float> runTurningBack (int first, int second, double ringSec)
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addRingingKey (samples, first, 0.1, 0.3, 0.1, 0.05, 2.0, ringSec);
        synth::addRingingKey (samples, second, 0.3, 0.45, 0.12, 0.1, 2.0, 0.25);
        synth::addRingingKey (samples, first, 0.45, 0.9, 0.12, 0.1, 2.0, 0.25);
        return samples;
    }

    std::vector<ExtractedNote> afterRunTurningBack (int first, int second, double ringSec, bool late)
    {
        const auto samples = runTurningBack (first, second, ringSec);
        std::vector<ExtractedNote> notes {jobtest::noteAt (first, 0.1, 0.3), jobtest::noteAt (second, 0.3, 0.9)};
        if (late)
            splitRunNotesWhereAKeyTheyLeftRisesAgain (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                      0.0, 0.03);
        else
            splitRunNotesWhereANewKeyStartsRising (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                                   0.03);
        return notes;
    }
} // namespace

TEST (RunKeyOnsets, LateInTheListAKeyARunTurnsBackToIsCutWhereItRisesAgain)
{
    const int cases[][2] = {{62, 60}, {64, 66}, {67, 64}, {69, 71}};
    for (const auto& c : cases)
    {
        const auto notes = afterRunTurningBack (c[0], c[1], 0.1, true);
        ASSERT_EQ (notes.size(), 3u) << c[0] << " " << c[1];
        EXPECT_EQ (notes[1].midiNote, c[1]);
        EXPECT_EQ (notes[2].midiNote, c[0]);
        EXPECT_NEAR (notes[2].startBeat * 0.5, 0.45, 0.05) << c[0] << " " << c[1];
        EXPECT_NEAR ((notes[2].startBeat + notes[2].lengthBeats) * 0.5, 0.9, 1e-6);
        // Early in the list the returning key's ring makes its rise too small to be taken.
        EXPECT_EQ (afterRunTurningBack (c[0], c[1], 0.1, false).size(), 2u) << c[0] << " " << c[1];
    }
}

TEST (RunKeyOnsets, LateInTheListAHeldNoteWhoseNeighbourOnlySoundsOnOrSwingsStaysWhole)
{
    // The held-note fixtures of the early pass: a neighbour sounding from the start, and two
    // neighbours swelling in and out in turn.
    std::vector<float> on ((size_t)(1.6 * kRate), 0.0f);
    synth::addRingingKey (on, 60, kHeldFrom, kEnd, 0.1, 0.05, 2.0, 0.25);
    synth::addRingingKey (on, 63, kHeldFrom, kEnd, 0.08, 0.05, 2.0, 0.25);
    std::vector<ExtractedNote> notes {jobtest::noteAt (60, kHeldFrom, kEnd)};
    splitRunNotesWhereAKeyTheyLeftRisesAgain (notes, on.data(), (int64_t)on.size(), kRate, kTempo, 0.0, 0.03);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].midiNote, 60);

    std::vector<float> swing ((size_t)(1.6 * kRate), 0.0f);
    synth::addRingingKey (swing, 60, kHeldFrom, kEnd + 0.2, 0.1, 0.05, 2.0, 0.25);
    for (int k = 0; k < 4; ++k)
        synth::addRingingKey (swing, k % 2 == 0 ? 63 : 57, 0.3 + 0.2 * k, 0.38 + 0.2 * k, 0.12, 0.06, 2.0, 0.03);
    notes = {jobtest::noteAt (60, kHeldFrom, kEnd + 0.2)};
    splitRunNotesWhereAKeyTheyLeftRisesAgain (notes, swing.data(), (int64_t)swing.size(), kRate, kTempo, 0.0, 0.03);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].midiNote, 60);
}

namespace
{
    // A key held to kLastFrom and ringing on long after, a run's short key passing under its
    // ring, quiet beside it, and the next key going down at kLastTo, touching the held key's
    // note: the frames read the held key up to kLastTo.
    constexpr double kLastFrom = 0.6, kLastTo = 0.7;

    std::vector<ExtractedNote> afterAShortLastKey (int held, int last, int next, double lastLevel)
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addRingingKey (samples, held, kHeldFrom, kLastFrom, 0.1, 0.05, 2.0, 0.5);
        synth::addRingingKey (samples, last, kLastFrom, kLastTo, lastLevel, 0.03, 2.0, 0.5);
        synth::addRingingKey (samples, next, kLastTo, 1.1, 0.1, 0.1, 2.0, 0.25);
        std::vector<ExtractedNote> notes {jobtest::noteAt (held, kHeldFrom, kLastTo), jobtest::noteAt (next, kLastTo, 1.1)};
        splitRunNotesWhereANewKeyStartsRising (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                               0.03);
        return notes;
    }
} // namespace

TEST (RunKeyOnsets, ARunsShortKeyUnderTheLastFramesOfANoteIsCutOffThere)
{
    struct Case
    {
        const char* what;
        int held, last, next;
    };
    const Case cases[] = {
        {"down a minor third", 60, 57, 62},
        {"up a minor third", 64, 67, 62},
        {"down a major third", 67, 63, 69},
    };
    for (const auto& c : cases)
    {
        const auto notes = afterAShortLastKey (c.held, c.last, c.next, 0.05);
        ASSERT_EQ (notes.size(), 3u) << c.what << ": " << jobtest::describe (notes);
        EXPECT_EQ (notes[0].midiNote, c.held) << c.what;
        EXPECT_EQ (notes[1].midiNote, c.last) << c.what;
        EXPECT_NEAR (jobtest::startSec (notes[1]), kLastFrom, 0.04) << c.what;
        EXPECT_NEAR (jobtest::endSec (notes[1]), kLastTo, 1e-6) << c.what;
        EXPECT_EQ (notes[2].midiNote, c.next) << c.what;
    }
}

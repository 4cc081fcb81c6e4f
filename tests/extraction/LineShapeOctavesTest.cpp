// A weak-fundamental voice's note read an octave up, in a line whose other notes lie an octave
// under it, moves down where its sound taken an octave down has the line's shape; the same note
// in a line that keeps to its register, a leap whose own tone is unlike the line's, and a note over
// a line of full-fundamental tones keep their keys.

#include "extraction/LineShapeOctaves.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kNoteSec = 0.3, kFirst = 0.2;

    // A voice whose second harmonic stands far over its own partial (partials 2, 3, ... relative to
    // the fundamental), and one whose own partial leads.
    const std::vector<double> kWeakFundamental{6.0, 0.6, 0.5, 0.3, 0.3, 0.2, 0.15};
    const std::vector<double> kFull{0.5, 0.3, 0.2, 0.12, 0.08};

    struct Played
    {
        double key;
        int read;
        const std::vector<double>* timbre;
        double level;
        double humLevel = 0.0; // a weak-fundamental tone an octave under it, at this level
    };

    // The keys played one after another, each kNoteSec long, read at the given keys; returns the
    // keys the pass leaves.
    std::vector<int> keysAfterThePass (const std::vector<Played>& line)
    {
        std::vector<synth::Tone> tones;
        std::vector<ExtractedNote> notes;
        for (size_t i = 0; i < line.size(); ++i)
        {
            const double onset = kFirst + (double)i * kNoteSec;
            tones.push_back (synth::toneOf (line[i].key, onset, kNoteSec - 0.01, line[i].level, 0.01, *line[i].timbre));
            if (line[i].humLevel > 0.0)
                tones.push_back (synth::toneOf (line[i].key - 12.0, onset, kNoteSec - 0.01, line[i].humLevel, 0.01,
                                                kWeakFundamental));
            notes.push_back (jobtest::noteAt (line[i].read, onset, onset + kNoteSec - 0.01));
        }
        const auto samples = synth::render (tones, kFirst + (double)line.size() * kNoteSec + 0.3, kRate, 1e-4);
        lowerNotesShapedLikeTheLineAnOctaveUnder (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        std::vector<int> keys;
        for (const auto& n : notes)
            keys.push_back (n.midiNote);
        return keys;
    }
} // namespace

TEST (LineShapeOctaves, AWeakFundamentalNoteReadAnOctaveOverItsLineMovesDown)
{
    for (const double key : {57.0, 64.0, 70.0})
    {
        const auto* w = &kWeakFundamental;
        const int k = (int)key;
        const std::vector<Played> line{{key, k, w, 0.05},           {key + 2, k + 2, w, 0.05},
                                       {key + 1, k + 13, w, 0.05},  {key - 1, k - 1, w, 0.05},
                                       {key + 3, k + 3, w, 0.05},   {key, k, w, 0.05}};
        const std::vector<int> expected{k, k + 2, k + 1, k - 1, k + 3, k};
        EXPECT_EQ (keysAfterThePass (line), expected) << key;
    }
}

TEST (LineShapeOctaves, NotesInTheirOwnRegisterLeapsOfAnotherToneAndFullVoicesStay)
{
    const auto* w = &kWeakFundamental;
    const auto* f = &kFull;
    struct Case
    {
        const char* what;
        std::vector<Played> line;
    };
    const std::vector<Case> cases{
        {"a line that keeps to the note's register",
         {{64, 64, w, 0.05}, {77, 77, w, 0.05}, {65, 77, w, 0.05}, {76, 76, w, 0.05}, {67, 67, w, 0.05},
          {78, 78, w, 0.05}}},
        {"a leap whose own tone leads, over a faint layer an octave under",
         {{64, 64, w, 0.05}, {66, 66, w, 0.05}, {77, 77, f, 0.2, 0.03}, {63, 63, w, 0.05}, {67, 67, w, 0.05},
          {64, 64, w, 0.05}}},
        {"a full voice's leap over its line",
         {{64, 64, f, 0.2}, {66, 66, f, 0.2}, {77, 77, f, 0.2}, {63, 63, f, 0.2}, {67, 67, f, 0.2}, {64, 64, f, 0.2}}},
    };
    for (const auto& c : cases)
    {
        std::vector<int> expected;
        for (const auto& p : c.line)
            expected.push_back (p.read);
        EXPECT_EQ (keysAfterThePass (c.line), expected) << c.what;
    }
}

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
    // A struck membrane's voice, played at a hundredth of the level: its own partial a hundredth
    // of its second, its third at 0.6 of that and a faint sixth.
    const std::vector<double> kMembrane{100.0, 60.0, 0.0, 0.0, 10.0};
    constexpr double kMembraneLevel = 0.001;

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

TEST (LineShapeOctaves, AVoiceWithoutItsOwnPartialReadAtItsSecondOrThirdMovesDown)
{
    const auto* m = &kMembrane;
    const auto* w = &kWeakFundamental;
    const auto* f = &kFull;
    const double l = kMembraneLevel;
    struct Case
    {
        const char* what;
        std::vector<Played> line;
        std::vector<int> expected;
    };
    const std::vector<Case> cases{
        {"an octave read over a line spread past an octave",
         {{48, 48, m, l}, {50, 50, m, l}, {52, 52, m, l}, {53, 65, m, l}, {55, 55, m, l}, {57, 57, m, l},
          {50, 50, m, l}},
         {48, 50, 52, 53, 55, 57, 50}},
        {"an octave read among many notes near it",
         {{48, 48, m, l}, {50, 50, m, l}, {52, 52, m, l}, {62, 62, m, l}, {53, 65, m, l}, {64, 64, m, l},
          {66, 66, m, l}, {67, 67, m, l}, {51, 51, m, l}},
         {48, 50, 52, 62, 53, 64, 66, 67, 51}},
        {"a twelfth read over the line",
         {{48, 48, m, l}, {50, 50, m, l}, {53, 53, m, l}, {52, 71, m, l}, {55, 55, m, l}, {51, 51, m, l}},
         {48, 50, 53, 52, 55, 51}},
        {"two octave reads side by side, the second with the first as its line",
         {{48, 48, m, l}, {50, 50, m, l}, {52, 52, m, l}, {53, 65, m, l}, {55, 67, m, l}, {51, 51, m, l},
          {56, 56, m, l}},
         {48, 50, 52, 53, 55, 51, 56}},
        {"the same voice read right over more than an octave",
         {{48, 48, m, l}, {50, 50, m, l}, {52, 52, m, l}, {62, 62, m, l}, {65, 65, m, l}, {64, 64, m, l},
          {66, 66, m, l}, {67, 67, m, l}, {51, 51, m, l}},
         {48, 50, 52, 62, 65, 64, 66, 67, 51}},
        {"a weak-fundamental voice's octave read among many notes near it",
         {{48, 48, w, 0.05}, {50, 50, w, 0.05}, {52, 52, w, 0.05}, {62, 62, w, 0.05}, {53, 65, w, 0.05},
          {64, 64, w, 0.05}, {66, 66, w, 0.05}, {67, 67, w, 0.05}, {51, 51, w, 0.05}},
         {48, 50, 52, 62, 65, 64, 66, 67, 51}},
        {"a full voice's twelfth over its line",
         {{48, 48, f, 0.2}, {50, 50, f, 0.2}, {53, 53, f, 0.2}, {71, 71, f, 0.2}, {55, 55, f, 0.2},
          {51, 51, f, 0.2}},
         {48, 50, 53, 71, 55, 51}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (keysAfterThePass (c.line), c.expected) << c.what;
}

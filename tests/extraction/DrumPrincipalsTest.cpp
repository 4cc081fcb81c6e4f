// A kettle drum's line whose strokes sound a principal with two strong modes close over it (7.4
// and 9.6 semitones up) and two past the octave: strokes read at a near mode, between the two, or
// an octave under take the principal the line's other strokes show, and those read right keep
// their key. Harmonic voices, a voice doubled at its fifth and a bell keep every read.

#include "extraction/DrumPrincipals.h"

#include "StruckStrokes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = struck::kRate;
    constexpr double kTempo = struck::kTempo;
    constexpr double kStepSec = 0.3;
    const int kKeys[] = {50, 53, 55, 57, 52, 55, 58, 50, 53, 57, 55, 52};

    double ratioOf (double semitones) { return std::pow (2.0, semitones / 12.0); }

    // The drum's keys struck kStepSec apart, ringing over half a second.
    struck::Line lineOf (const std::vector<std::pair<double, double>>& partials, const std::vector<double>& shifts)
    {
        return struck::lineOf (kKeys, kStepSec, partials, shifts, 0.5, false);
    }

    // The misreads each line is given: at the upper near mode, between the two near modes, an
    // octave under, and at the lower near mode.
    std::vector<double> misreads()
    {
        std::vector<double> shifts (std::size (kKeys), 0.0);
        shifts[2] = 9.6;
        shifts[5] = 7.9;
        shifts[8] = -12.0;
        shifts[10] = 7.4;
        return shifts;
    }

    const std::vector<std::pair<double, double>> kDrum = {
        {1.0, 0.3}, {ratioOf (7.4), 0.27}, {ratioOf (9.6), 0.3}, {ratioOf (18.6), 0.2}, {ratioOf (21.4), 0.2}};
} // namespace

TEST (DrumPrincipals, StrokesReadAtANearModeOrAnOctaveUnderTakeTheirPrincipal)
{
    const auto shifts = misreads();
    auto line = lineOf (kDrum, shifts);
    keyDrumStrokesAtThePrincipalTheirModesPointTo (line.notes, line.samples.data(), (int64_t)line.samples.size(), kRate,
                                                   kTempo, 0.0);
    struck::expectEveryStrokeAtItsKey (line.notes, kKeys, kStepSec);
}

TEST (DrumPrincipals, OtherVoicesKeepTheirReads)
{
    struct Voice
    {
        const char* name;
        std::vector<std::pair<double, double>> partials;
    };
    const Voice voices[] = {
        // A plucked bass: its partials the key's harmonics.
        {"harmonic", {{1.0, 0.3}, {2.0, 0.2}, {3.0, 0.12}, {4.0, 0.08}, {5.0, 0.05}}},
        // A tone whose fundamental is weak: its third harmonic (the octave's fifth) is the strongest.
        {"bright harmonic", {{1.0, 0.05}, {2.0, 0.2}, {3.0, 0.3}, {4.0, 0.15}, {5.0, 0.1}}},
        // A voice doubled at its fifth: a partial 7 semitones over the key in every note.
        {"fifths", {{1.0, 0.3}, {1.5, 0.27}, {2.0, 0.2}, {3.0, 0.15}, {4.5, 0.1}}},
        // A church bell read at its prime: hum under it, a minor third, a fifth and the nominal.
        {"bell", {{0.5, 0.2}, {1.0, 0.3}, {1.19, 0.25}, {1.5, 0.15}, {2.0, 0.2}, {2.5, 0.1}}},
    };
    const auto shifts = misreads();
    for (const auto& voice : voices)
    {
        SCOPED_TRACE (voice.name);
        auto line = lineOf (voice.partials, shifts);
        const auto before = line.notes;
        keyDrumStrokesAtThePrincipalTheirModesPointTo (line.notes, line.samples.data(), (int64_t)line.samples.size(),
                                                       kRate, kTempo, 0.0);
        ASSERT_EQ (line.notes.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_EQ (line.notes[i].midiNote, before[i].midiNote) << i;
            EXPECT_DOUBLE_EQ (line.notes[i].centsOffset, before[i].centsOffset) << i;
        }
    }
}

TEST (DrumPrincipals, AShortLineShowsNoPattern)
{
    // The drum's first five strokes alone, one read at its upper near mode: too few to tell the
    // voice by.
    auto line = lineOf (kDrum, misreads());
    line.notes.resize (5);
    const auto before = line.notes;
    keyDrumStrokesAtThePrincipalTheirModesPointTo (line.notes, line.samples.data(), (int64_t)line.samples.size(), kRate,
                                                   kTempo, 0.0);
    ASSERT_EQ (line.notes.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (line.notes[i].midiNote, before[i].midiNote) << i;
}

// Whether a voice rings like a struck one: a bar struck and left to ring falls from its attack,
// steadily, and grows darker; a held tone, a fading tone that keeps its colour, and a tone that
// swells again after each attack do not.

#include "extraction/StruckVoice.h"

#include "StruckStrokes.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
namespace
{
    constexpr double kRate = struck::kRate;
    constexpr double kTempo = struck::kTempo;
} // namespace

TEST (StruckVoice, AVoiceRingsLikeAStruckOneWhenItsNotesFallSteadilyAndGrowDarker)
{
    struct Case
    {
        const char* what;
        double decaySec;
        bool darkens;
        double swellHz; // the level swelling again at this rate, 0 for none
        bool rings;
    };
    const Case cases[] = {
        {"a bar struck and left to ring", 0.3, true, 0.0, true},
        {"a held tone", 100.0, false, 0.0, false},
        {"a fading tone that keeps its colour", 0.3, false, 0.0, false},
        {"a tone that swells again after its attack", 0.3, true, 4.0, false},
    };
    const std::vector<std::pair<double, double>> bar = {{1.0, 0.2}, {2.76, 0.08}, {5.4, 0.04}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
        std::vector<ExtractedNote> notes;
        const double keys[] = {67.0, 71.0, 69.0};
        for (int k = 0; k < 3; ++k)
        {
            const double onset = 0.1 + 0.6 * k;
            std::vector<float> stroke (samples.size(), 0.0f);
            struck::addStroke (stroke, keys[k], onset, bar, c.decaySec, c.swellHz, c.swellHz > 0.0 ? 0.9 : 0.0, c.darkens);
            // Each stroke stops at the next (a damper), so only its own ring is measured.
            for (auto i = (size_t)(onset * kRate); i < std::min (samples.size(), (size_t)((onset + 0.55) * kRate)); ++i)
                samples[i] += stroke[i];
            notes.push_back (struck::noteAt (onset, onset + 0.55, (int)keys[k]));
        }
        EXPECT_EQ (voiceRingsLikeAStruckOne (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0), c.rings);
    }
}

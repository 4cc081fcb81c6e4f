// A bell's stroke read a fourth or two octaves over its key, its partials taken for another
// tone's, takes the key the voice's other strokes name by where their partials sit. A melody read
// at its keys throughout, a harmonic voice and a bell that is held rather than left to ring keep
// their reads.

#include "StruckStrokes.h"
#include "extraction/PartialPatternKeys.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

using namespace quillotone::extract;

namespace
{
    // A tubular bell's partials over its strike note, none at the strike note itself; and a
    // plucked string's harmonics.
    const std::vector<std::pair<double, double>> kBell = {{2.94, 0.5}, {4.0, 0.7}, {5.16, 0.45}, {6.42, 0.2}};
    const std::vector<std::pair<double, double>> kString = {{1.0, 0.6}, {2.0, 0.3}, {3.0, 0.15}, {4.0, 0.08}};
    // A run with a repeated key in it, a stroke every kApartSec from kFirstSec.
    const std::vector<int> kKeys = {62, 65, 65, 67, 70, 72, 69, 65, 63, 67};
    constexpr double kFirstSec = 0.2, kApartSec = 0.35;

    std::vector<float> strokesOf (const std::vector<std::pair<double, double>>& partials, double decaySec, bool darkens)
    {
        juce::Random random (3);
        std::vector<float> samples ((size_t)((kFirstSec + kApartSec * (double)kKeys.size() + 0.5) * struck::kRate), 0.0f);
        for (auto& s : samples)
            s = 0.001f * (random.nextFloat() * 2.0f - 1.0f);
        for (size_t i = 0; i < kKeys.size(); ++i)
            struck::addStroke (samples, kKeys[i], kFirstSec + kApartSec * (double)i, partials, decaySec, 0.0, 0.0, darkens);
        return samples;
    }

    // The notes as read: each at its key, but those at misread read readOver semitones over it.
    std::vector<ExtractedNote> readsOf (const std::vector<size_t>& misread, double readOver)
    {
        std::vector<ExtractedNote> notes;
        for (size_t i = 0; i < kKeys.size(); ++i)
        {
            const double t0 = kFirstSec + kApartSec * (double)i;
            auto note = struck::noteAt (t0, t0 + kApartSec - 0.02, kKeys[i]);
            if (std::find (misread.begin(), misread.end(), i) != misread.end())
            {
                const double read = kKeys[i] + readOver;
                note.midiNote = (int)std::lround (read);
                note.centsOffset = (read - note.midiNote) * 100.0;
            }
            notes.push_back (note);
        }
        return notes;
    }
} // namespace

TEST (PartialPatternKeys, AStrokeReadOffItsVoicesPatternTakesTheKeyThePatternNames)
{
    struct Case
    {
        const char* what;
        const std::vector<std::pair<double, double>>* partials;
        double decaySec;
        bool darkens;
        std::vector<size_t> misread;
        double readOver;
        bool moves;
    };
    const Case cases[] = {
        {"a bell read a fourth over its key", &kBell, 0.6, true, {4}, 4.75, true},
        {"two bells read a fourth over, one a repeat", &kBell, 0.6, true, {2, 7}, 4.75, true},
        {"a bell read two octaves over its key", &kBell, 0.6, true, {6}, 24.0, true},
        {"a bell melody read at its keys", &kBell, 0.6, true, {}, 0.0, false},
        {"a plucked string read a fourth over", &kString, 0.6, true, {4}, 5.0, false},
        {"a held bell read a fourth over", &kBell, 60.0, false, {4}, 4.75, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = strokesOf (*c.partials, c.decaySec, c.darkens);
        auto notes = readsOf (c.misread, c.readOver);
        const auto read = notes;
        moveStrokesToTheKeyTheirVoicesPartialPatternNames (notes, samples.data(), (int64_t)samples.size(), struck::kRate,
                                                           struck::kTempo, 0.0);
        ASSERT_EQ (notes.size(), kKeys.size());
        for (size_t i = 0; i < notes.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_DOUBLE_EQ (notes[i].startBeat, read[i].startBeat);
            EXPECT_DOUBLE_EQ (notes[i].lengthBeats, read[i].lengthBeats);
            const bool misread = std::find (c.misread.begin(), c.misread.end(), i) != c.misread.end();
            if (misread && c.moves)
            {
                EXPECT_EQ (notes[i].midiNote, kKeys[i]);
                EXPECT_NEAR (pitchOf (notes[i]), kKeys[i], 0.2);
            }
            else
            {
                EXPECT_EQ (notes[i].midiNote, read[i].midiNote);
                EXPECT_DOUBLE_EQ (notes[i].centsOffset, read[i].centsOffset);
            }
        }
    }
}

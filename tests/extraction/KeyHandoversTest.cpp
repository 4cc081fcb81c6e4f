// In a fast run on a slow-attack voice the key before a short run key rings on into it and the key
// after it takes the lead as soon as it has it, so the frames read the key before on through it.
// The note is cut where the passed-over key's partials climbed, the part after taking that key; a
// hand-over with no key between, a note ending well before the next, a scoop into the next key and
// a neighbour that only sounds on leave the notes as they are.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/KeyHandovers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat

    struct Key
    {
        double key, onset, offset, level, swellSec;
    };

    // Each key rings on after its key-up, fading by e every 0.15 s, as a pad's or a choir's does.
    std::vector<float> played (const std::vector<Key>& keys)
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        for (const auto& k : keys)
            synth::addRingingKey (samples, k.key, k.onset, k.offset, k.level, k.swellSec, 2.0, 0.15);
        return samples;
    }

    std::string readOf (const std::vector<ExtractedNote>& notes)
    {
        std::string read;
        for (const auto& n : notes)
            read += std::to_string (n.midiNote) + " at " + std::to_string (n.startBeat * 0.5) + "; ";
        return read;
    }
} // namespace

TEST (KeyHandovers, ARunKeyPassedOverBetweenTwoNotesIsCutOutOfTheNoteBefore)
{
    // The note before is read to the next one, or (as a release cut leaves it) a little short of it.
    struct Case
    {
        const char* what;
        int keys[3];
        double readTo;
    };
    const Case cases[] = {
        {"up by tones", {60, 62, 64}, 0.6},
        {"down by tones", {67, 65, 63}, 0.6},
        {"up a minor third, then down a tone", {60, 63, 61}, 0.6},
        {"down a minor third, then up a tone", {64, 61, 63}, 0.6},
        {"up by tones, read short of the next", {60, 62, 64}, 0.56},
    };
    for (const auto& c : cases)
    {
        const auto samples = played ({{(double)c.keys[0], 0.1, 0.5, 0.1, 0.05},
                                      {(double)c.keys[1], 0.5, 0.6, 0.12, 0.08},
                                      {(double)c.keys[2], 0.6, 0.9, 0.12, 0.1}});
        std::vector<ExtractedNote> notes {jobtest::noteAt (c.keys[0], 0.1, c.readTo),
                                          jobtest::noteAt (c.keys[2], 0.6, 0.9)};
        splitNotesWhereAPassedOverKeyLeadsBeforeTheNext (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                         0.0, 0.03);
        ASSERT_EQ (notes.size(), 3u) << c.what << ": " << readOf (notes);
        const double starts[3] = {0.1, 0.5, 0.6};
        for (size_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ (notes[k].midiNote, c.keys[k]) << c.what << ", key " << k;
            EXPECT_NEAR (notes[k].startBeat * 0.5, starts[k], 0.03) << c.what << ", key " << k;
        }
        EXPECT_NEAR ((notes[1].startBeat + notes[1].lengthBeats) * 0.5, c.readTo, 1e-6) << c.what;
    }
}

TEST (KeyHandovers, AHandOverWithNoKeyPassedOverStaysAsRead)
{
    struct Case
    {
        const char* what;
        std::vector<Key> keys;
        double readTo = 0.6;
    };
    const Case cases[] = {
        {"nothing between", {{60, 0.1, 0.6, 0.1, 0.05}, {64, 0.6, 0.9, 0.12, 0.1}}},
        {"a key between, the note read to well before the next",
         {{60, 0.1, 0.5, 0.1, 0.05}, {62, 0.5, 0.6, 0.12, 0.08}, {64, 0.6, 0.9, 0.12, 0.1}},
         0.45},
        {"a scoop a semitone under the next key",
         {{60, 0.1, 0.59, 0.1, 0.05}, {63, 0.59, 0.63, 0.12, 0.02}, {64, 0.63, 0.9, 0.12, 0.04}}},
        {"the next key going down early",
         {{60, 0.1, 0.5, 0.1, 0.05}, {64, 0.5, 0.9, 0.12, 0.08}}},
        {"a neighbour sounding on all through",
         {{60, 0.1, 0.6, 0.1, 0.05}, {62, 0.1, 0.6, 0.05, 0.05}, {64, 0.6, 0.9, 0.12, 0.1}}},
    };
    for (const auto& c : cases)
    {
        const auto samples = played (c.keys);
        std::vector<ExtractedNote> notes {jobtest::noteAt (60, 0.1, c.readTo), jobtest::noteAt (64, 0.6, 0.9)};
        const auto before = notes;
        splitNotesWhereAPassedOverKeyLeadsBeforeTheNext (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                         0.0, 0.03);
        ASSERT_EQ (notes.size(), 2u) << c.what << ": " << readOf (notes);
        for (size_t k = 0; k < 2; ++k)
        {
            EXPECT_EQ (notes[k].midiNote, before[k].midiNote) << c.what << ", note " << k;
            EXPECT_DOUBLE_EQ (notes[k].startBeat, before[k].startBeat) << c.what << ", note " << k;
            EXPECT_DOUBLE_EQ (notes[k].lengthBeats, before[k].lengthBeats) << c.what << ", note " << k;
        }
    }
}

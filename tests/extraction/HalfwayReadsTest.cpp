// A note read nearly half-way between two keys, over a voice whose detuned layer a little over half
// a semitone up pulled the read, takes the pitch its fundamental and second partial agree on; a
// note that sounds half-way, one whose pitch swings or glides, one read clear of half-way, and one
// whose pitch is the key ringing on from the note before stay as read.

#include "JobOnSamples.h"
#include "extraction/HalfwayReads.h"
#include "extraction/MidiPitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kNoteSec = 0.25;
    constexpr double kStepSec = 0.35; // each note's start after the last one's, a rest between
    // The line's other keys, read and sounding on them; the note looked at is the third.
    const std::vector<double> kLine{57.0, 59.0, 0.0, 62.0, 64.0};

    // The pitch (fractional MIDI) a layer sounds local seconds into its note.
    using Glide = std::function<double (double)>;

    struct Layer
    {
        Glide pitch;
        double level = 1.0;
        std::vector<double> partials{1.0, 0.5, 0.35, 0.2};
    };

    void addTone (std::vector<float>& samples, double from, double to, const Layer& layer)
    {
        double phase = 0.0;
        for (auto i = (size_t)(from * kRate); i < (size_t)(to * kRate) && i < samples.size(); ++i)
        {
            const double t = (double)i / kRate - from;
            const double edge = std::min ({1.0, t / 0.01, (to - from - t) / 0.01});
            phase += 2.0 * M_PI * hzOfMidi (layer.pitch (t)) / kRate;
            double x = 0.0;
            for (size_t h = 1; h <= layer.partials.size(); ++h)
                x += layer.partials[h - 1] * std::sin ((double)h * phase + 0.4 * (double)h);
            samples[i] += (float)(0.1 * layer.level * edge * x);
        }
    }

    // The line with the third note sounding the layers given and read at `read`; the notes after
    // the pass. touchedBefore: the note before sounds the third note's first layer's start pitch
    // and ends where it starts.
    std::vector<ExtractedNote> readLine (const std::vector<Layer>& layers, double read, bool touchedBefore = false)
    {
        std::vector<float> samples ((size_t)((kStepSec * (double)kLine.size() + 0.3) * kRate), 0.0f);
        std::vector<ExtractedNote> notes;
        for (size_t k = 0; k < kLine.size(); ++k)
        {
            double from = 0.1 + kStepSec * (double)k, to = from + kNoteSec;
            double pitch = kLine[k];
            if (k == 2)
                pitch = read;
            if (k == 1 && touchedBefore)
            {
                pitch = std::round (layers.front().pitch (0.0));
                to = 0.1 + kStepSec * 2.0;
            }
            if (k == 2)
                for (const auto& layer : layers)
                    addTone (samples, from, to, layer);
            else
                addTone (samples, from, to, {[pitch] (double) { return pitch; }, 1.0});
            auto n = jobtest::noteAt ((int)std::lround (pitch), from, to);
            n.centsOffset = (pitch - n.midiNote) * 100.0;
            notes.push_back (n);
        }
        moveHalfwayReadsToThePitchTheirLowPartialsAgreeOn (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                          120.0, 0.0);
        return notes;
    }

    Layer steady (double pitch, double level = 1.0) { return {[pitch] (double) { return pitch; }, level}; }

    // A voice with a detuned layer 53 cents over its key, 17 dB under it.
    std::vector<Layer> layered (double pitch) { return {steady (pitch), steady (pitch + 0.53, 0.14)}; }
} // namespace

TEST (HalfwayReads, ANoteReadHalfWayTakesThePitchItsLowPartialsAgreeOn)
{
    struct Row
    {
        const char* what;
        std::vector<Layer> sounding;
        double read;
        double expected; // the pitch the note should end at
        double tolerance;
    };
    const std::vector<Row> rows{
        {"a layered voice read just under half-way", layered (60.0), 60.45, 60.0, 0.03},
        {"a layered voice read just past half-way", layered (60.0), 60.55, 60.0, 0.03},
        // Moved to the measured pitch, not the key.
        {"a layered voice sounding 12 cents sharp", layered (60.12), 60.55, 60.12, 0.03},
        // Guards: stay exactly as read.
        {"a tone sounding half-way", {steady (60.5)}, 60.5, 60.5, 1e-9},
        {"a vibrato about half-way",
         {{[] (double t) { return 60.5 + 0.4 * std::sin (2.0 * M_PI * 5.5 * t); }, 1.0}},
         60.5,
         60.5,
         1e-9},
        {"a glide across the half-way", {{[] (double t) { return 60.0 + t / kNoteSec; }, 1.0}}, 60.5, 60.5, 1e-9},
        {"a layered voice read clear of half-way", layered (60.0), 60.3, 60.3, 1e-9},
        // The fundamental one layer's, the second partial another's a fifth of a semitone over.
        {"partials that disagree",
         {{[] (double) { return 60.0; }, 1.0, {1.0, 0.05}}, {[] (double) { return 60.2; }, 1.0, {0.3, 1.0}}},
         60.45,
         60.45,
         1e-9},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto notes = readLine (row.sounding, row.read);
        ASSERT_EQ (notes.size(), kLine.size());
        EXPECT_NEAR (jobtest::pitchOf (notes[2]), row.expected, row.tolerance) << jobtest::describe (notes);
        EXPECT_EQ (notes[2].midiNote, (int)std::lround (jobtest::pitchOf (notes[2])));
        for (size_t k = 0; k < kLine.size(); ++k)
        {
            if (k == 2)
                continue;
            EXPECT_NEAR (jobtest::pitchOf (notes[k]), kLine[k], 1e-9) << jobtest::describe (notes);
        }
    }
}

TEST (HalfwayReads, APitchAtTheKeyOfTheNoteRingingBeforeIsNotTaken)
{
    const auto notes = readLine (layered (60.0), 60.45, true);
    ASSERT_EQ (notes.size(), kLine.size());
    EXPECT_NEAR (jobtest::pitchOf (notes[1]), 60.0, 1e-9) << jobtest::describe (notes);
    EXPECT_NEAR (jobtest::pitchOf (notes[2]), 60.45, 1e-9) << jobtest::describe (notes);
}

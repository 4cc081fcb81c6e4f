// A short note of a voice that bends up into every key, read under its key because it ended before
// the bend did, takes its key where the voice's held notes open as far under theirs; a steady
// voice, one that bends down, too few held notes or too few of them bending, a note read near a
// key, a longer note, and one whose made-up read lands between keys stay as read.

#include "JobOnSamples.h"
#include "extraction/MidiPitch.h"
#include "extraction/ScoopedShortNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kHeldSec = 0.5;
    constexpr double kRestSec = 0.05;
    constexpr double kBendSec = 0.15; // how long the voice takes to reach its key
    constexpr int kShortKey = 60;

    struct Voice
    {
        std::vector<double> heldDepths; // each held note's bend, semitones under its key at its start
        double shortDepth = 1.0;
    };

    // A tone of the key, opening depth semitones away from it (under for a positive depth) and
    // reaching it kBendSec in.
    void addBentTone (std::vector<float>& samples, double from, double to, double key, double depth)
    {
        double phase = 0.0;
        for (auto i = (size_t)(from * kRate); i < (size_t)(to * kRate) && i < samples.size(); ++i)
        {
            const double t = (double)i / kRate - from;
            const double edge = std::min ({1.0, t / 0.005, (to - from - t) / 0.005});
            phase += 2.0 * M_PI * hzOfMidi (key - depth * std::max (0.0, 1.0 - t / kBendSec)) / kRate;
            double x = 0.0;
            const double partials[] = {1.0, 0.5, 0.35, 0.2};
            for (int h = 1; h <= 4; ++h)
                x += partials[h - 1] * std::sin ((double)h * phase + 0.4 * (double)h);
            samples[i] += (float)(0.1 * edge * x);
        }
    }

    struct Line
    {
        std::vector<ExtractedNote> before, after;
        size_t shortIndex = 0;
    };

    // Held notes stepping up from key 62 with the short note (keyed kShortKey, lasting shortSec,
    // read at shortRead) after the first half of them; each held note read at its key.
    Line readLine (const Voice& voice, double shortRead, double shortSec = 0.085)
    {
        std::vector<float> samples ((size_t)(((double)voice.heldDepths.size() + 1.0) * (kHeldSec + kRestSec) * kRate),
                                    0.0f);
        Line line;
        double at = 0.1;
        const auto half = voice.heldDepths.size() / 2;
        for (size_t k = 0; k <= voice.heldDepths.size(); ++k)
        {
            if (k == half)
            {
                addBentTone (samples, at, at + shortSec, kShortKey, voice.shortDepth);
                auto n = jobtest::noteAt ((int)std::lround (shortRead), at, at + shortSec);
                n.centsOffset = (shortRead - n.midiNote) * 100.0;
                line.shortIndex = line.before.size();
                line.before.push_back (n);
                at += shortSec + kRestSec;
            }
            if (k == voice.heldDepths.size())
                break;
            const int key = 62 + 2 * (int)k;
            addBentTone (samples, at, at + kHeldSec, key, voice.heldDepths[k]);
            line.before.push_back (jobtest::noteAt (key, at, at + kHeldSec));
            at += kHeldSec + kRestSec;
        }
        line.after = line.before;
        keyShortNotesByTheBendTheirVoiceOpensWith (line.after, samples.data(), (int64_t)samples.size(), kRate, 120.0,
                                                   0.0);
        return line;
    }

    const std::vector<double> kBending (6, 1.0);
} // namespace

TEST (ScoopedShortNotes, AShortNoteLeftUnderItsKeyByTheVoicesBendTakesTheKey)
{
    struct Row
    {
        const char* what;
        Voice voice;
        double read;
        double shortSec;
        double expected; // the short note's pitch after the pass
    };
    const std::vector<Row> rows{
        {"read nearer the key under", {kBending}, 59.25, 0.085, 60.0},
        {"read just under half-way", {kBending}, 59.45, 0.085, 60.0},
        {"a shorter note", {kBending}, 59.3, 0.06, 60.0},
        // Guards: stay as read.
        {"a steady voice sounding between keys", {std::vector<double> (6, 0.0), 0.0}, 59.25, 0.085, 59.25},
        {"a voice bending down into its keys", {std::vector<double> (6, -1.0), -1.0}, 60.75, 0.085, 60.75},
        {"too few held notes", {std::vector<double> (3, 1.0)}, 59.25, 0.085, 59.25},
        {"only half the held notes bending", {{1.1, 1.1, 1.1, 0.05, 0.05, 0.05}}, 59.45, 0.085, 59.45},
        {"a note read at a key", {kBending}, 59.1, 0.085, 59.1},
        {"a note long enough to reach its key", {kBending}, 59.45, 0.2, 59.45},
        {"made up to between two keys", {std::vector<double> (6, 0.5)}, 59.25, 0.085, 59.25},
        {"made up no further than its own key", {std::vector<double> (6, 0.5)}, 59.75, 0.085, 59.75},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto line = readLine (row.voice, row.read, row.shortSec);
        ASSERT_EQ (line.after.size(), line.before.size());
        const auto& note = line.after[line.shortIndex];
        EXPECT_NEAR (jobtest::pitchOf (note), row.expected, 0.02) << jobtest::describe (line.after);
        EXPECT_EQ (note.midiNote, (int)std::lround (jobtest::pitchOf (note)));
        for (size_t k = 0; k < line.after.size(); ++k)
        {
            EXPECT_DOUBLE_EQ (line.after[k].startBeat, line.before[k].startBeat) << k;
            EXPECT_DOUBLE_EQ (line.after[k].lengthBeats, line.before[k].lengthBeats) << k;
            if (k != line.shortIndex)
            {
                EXPECT_DOUBLE_EQ (jobtest::pitchOf (line.after[k]), jobtest::pitchOf (line.before[k])) << k;
            }
        }
    }
}

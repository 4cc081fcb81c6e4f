// A short note in a run, read at a key off the one it sounds while the note before rings on under
// it, moves to the key whose sound, as the take plays it elsewhere, mixes with the note before's
// into its frames far better than the read's does. A short note read rightly, one whose key the
// take plays only once elsewhere, and a note too long to be judged stay as read. A longer note is
// judged only where it is read at the note before's key: its opening is where the ring is read on.

#include "extraction/ShortKeyMixes.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kShortMixRate = 48000.0;
    constexpr double kShortMixTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kShortMixTempo = 120.0;
    constexpr double kShortMixSeconds = 5.0;
    // The voice rings on this long after each key-up, well into a short note after it.
    constexpr double kShortMixRingSec = 0.08;

    struct RingingKey
    {
        int key;
        double onset, offset;
    };

    // A sampled voice's key: twelve harmonics in a shape of its own (the same sample each time the
    // key is played), 8 ms in, held, then ringing on after the key-up.
    void addRingingKey (std::vector<float>& samples, const RingingKey& k)
    {
        constexpr double kInSec = 0.008;
        const double hz = synth::hzFromMidi (k.key);
        const auto end = std::min (samples.size(), (size_t)((k.offset + 8.0 * kShortMixRingSec) * kShortMixRate));
        for (auto i = (size_t)(k.onset * kShortMixRate); i < end; ++i)
        {
            const double t = (double)i / kShortMixRate - k.onset;
            const double in = std::min (1.0, t / kInSec);
            const double ring = t + k.onset < k.offset ? 1.0 : std::exp (-(t + k.onset - k.offset) / kShortMixRingSec);
            double s = 0.0;
            for (int h = 1; h <= 12; ++h)
            {
                const double shape = (1.0 + 0.7 * std::sin (1.3 * h + 2.1 * k.key)) / h;
                s += shape * std::sin (kShortMixTwoPi * hz * h * t + 0.4 * h);
            }
            samples[i] += (float)(0.1 * in * ring * s);
        }
    }

    // The keys the take plays before the run, each alone, so the take holds their sounds: 62 only
    // once where twice is asked for.
    std::vector<RingingKey> shortMixLine (bool keyPlayedTwice)
    {
        std::vector<RingingKey> line;
        double at = 0.1;
        for (const int key : {60, 62, 63, 64, 65, 67})
            for (int time = 0; time < 2; ++time)
            {
                if (key != 62 || time == 0 || keyPlayedTwice)
                    line.push_back ({key, at, at + 0.25});
                at += 0.32;
            }
        return line;
    }

    struct ShortMixRow
    {
        std::string what;
        std::vector<RingingKey> run;
        int readKey;         // the middle note of the run, read at
        int expectedKey;     // and after the pass
        bool keyPlayedTwice; // the line plays the run's middle key twice
    };

    // The line and then a run of three notes, played legato, its middle one read at readKey;
    // returns the middle note after the pass, the others checked unmoved.
    ExtractedNote runsMiddleAfterThePass (const ShortMixRow& row)
    {
        std::vector<float> samples ((size_t)(kShortMixSeconds * kShortMixRate), 0.0f);
        auto played = shortMixLine (row.keyPlayedTwice);
        played.insert (played.end(), row.run.begin(), row.run.end());
        for (const auto& k : played)
            addRingingKey (samples, k);
        std::vector<ExtractedNote> notes;
        for (size_t i = 0; i < played.size(); ++i)
            notes.push_back (jobtest::noteAt (i + 2 == played.size() ? row.readKey : played[i].key, played[i].onset,
                                              played[i].offset));
        moveShortNotesToTheKeyTheirMixWithTheNoteBeforeFits (notes, samples.data(), (int64_t)samples.size(),
                                                             kShortMixRate, kShortMixTempo, 0.0);
        EXPECT_EQ (notes.size(), played.size());
        for (size_t i = 0; i + 2 != played.size() && i < notes.size(); ++i)
            EXPECT_EQ (notes[i].midiNote, played[i].key) << i;
        return notes[played.size() - 2];
    }
} // namespace

TEST (ShortKeyMixes, AShortNoteReadOffItsKeyUnderTheNoteBeforesRingMovesAndTheOthersStay)
{
    const ShortMixRow rows[] = {
        // 100 ms of 62 under 64's ring, read a semitone up.
        {"a step down read a semitone off", {{64, 4.15, 4.4}, {62, 4.4, 4.5}, {60, 4.5, 4.7}}, 63, 62, true},
        // 100 ms of 65 under 64's ring, read at 64: the ring is what the read heard.
        {"a step up read at the key before", {{64, 4.15, 4.4}, {65, 4.4, 4.5}, {67, 4.5, 4.7}}, 64, 65, true},
        {"a short note read rightly", {{64, 4.15, 4.4}, {62, 4.4, 4.5}, {60, 4.5, 4.7}}, 62, 62, true},
        // The take plays 62 once elsewhere: too little to know it by.
        {"a key played once elsewhere", {{64, 4.15, 4.4}, {62, 4.4, 4.5}, {60, 4.5, 4.7}}, 63, 63, false},
        // A quarter second holds enough periods for the pitch read at a key of its own: not judged.
        {"a longer note", {{64, 4.0, 4.2}, {62, 4.2, 4.45}, {60, 4.45, 4.65}}, 63, 63, true},
        // 300 ms of 65 read at 64, the ring read on through its opening.
        {"a longer note read at the key before", {{64, 4.15, 4.4}, {65, 4.4, 4.7}, {67, 4.7, 4.9}}, 64, 65, true},
        {"a longer note played again at the key before", {{64, 4.15, 4.4}, {64, 4.4, 4.7}, {67, 4.7, 4.9}}, 64, 64,
         true},
        // Two thirds of a second: the pitch read has the whole body to go by.
        {"a long note read at the key before", {{64, 4.0, 4.2}, {65, 4.2, 4.85}, {67, 4.85, 4.98}}, 64, 64, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto middle = runsMiddleAfterThePass (row);
        EXPECT_EQ (middle.midiNote, row.expectedKey) << jobtest::describe ({middle});
        EXPECT_NEAR (pitchOf (middle), row.expectedKey, 0.5);
    }
}

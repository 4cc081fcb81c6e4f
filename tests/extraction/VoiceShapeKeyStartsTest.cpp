// A key change found while the old key still sounds on alone starts where the short windows turn
// at once to the voice's shape at the new key, the old note keeping its found end. The same change
// found right, one whose new key swells in under the old key's ring from the found start, one
// after a rest, one of more than an octave, and one in a register the take's other notes do not
// visit stay as found.

#include "VoiceLineTakes.h"
#include "extraction/VoiceShapeKeyStarts.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kStartsRate = 48000.0;
    // One voice's shape at every key: a strong fundamental, its harmonics falling off unevenly.
    const std::vector<double> kStartsPartials {0.6, 0.15, 0.4, 0.05, 0.2};
    // Another sound: a bare fundamental with a faint second harmonic.
    const std::vector<double> kStartsOtherPartials {0.1};
    // The voice's opening where it comes in dull, its upper harmonics faint for a while.
    const std::vector<double> kStartsDullPartials {0.6, 0.015, 0.04, 0.005, 0.05};
    constexpr double kStartsDullSec = 0.2;

    synth::Tone startsKey (double midi, double seconds, double ramp = 0.01,
                           const std::vector<double>& partials = kStartsPartials)
    {
        return synth::toneOf (midi, 0.0, seconds, 0.3, ramp, partials);
    }

    struct KeyStartCase
    {
        const char* what;
        int earlierKey, laterKey;
        double foundEarlySec;  // how long before the later key sounds its note is found to start
        double laterRampSec;   // how long the later key takes to sound in full
        double earlierRingSec; // how long the earlier key sounds on under the later one
        double gapSec;         // the found rest between the two notes
        bool moves;
        double laterAttackPower = 1.0; // over 1 the later key swells in, slow at first
        const std::vector<double>* earlierPartials = &kStartsPartials;
        const std::vector<double>* laterOpeningPartials = nullptr; // the later key's opening, when dull
        std::vector<int> line {55, 57, 59, 60, 62, 64, 65, 67}; // the voice's other notes
    };

    constexpr double kStartsHeldSec = 0.6;
    // A slow voice's key takes a while to sound in full.
    constexpr double kStartsSlowRampSec = 0.04;

    void expectKeyStarts (const KeyStartCase& c)
    {
        SCOPED_TRACE (c.what);
        VoiceLine line;
        for (int key : c.line)
            line.add (startsKey (key, 0.3), key);
        auto& sound = line.sound;
        auto& notes = line.notes;
        const size_t earlier = notes.size();
        const double heldStart = line.at;
        const double keyStart = heldStart + kStartsHeldSec;
        sound.push_back (startsKey (c.earlierKey, kStartsHeldSec + c.earlierRingSec, 0.01, *c.earlierPartials));
        sound.back().onset = heldStart;
        const double laterFrom = c.laterOpeningPartials != nullptr ? kStartsDullSec : 0.0;
        if (c.laterOpeningPartials != nullptr)
        {
            sound.push_back (startsKey (c.laterKey, kStartsDullSec, c.laterRampSec, *c.laterOpeningPartials));
            sound.back().onset = keyStart;
        }
        sound.push_back (startsKey (c.laterKey, kStartsHeldSec - laterFrom, c.laterRampSec));
        sound.back().onset = keyStart + laterFrom;
        sound.back().attackPower = c.laterAttackPower;
        const double found = keyStart - c.foundEarlySec;
        const double end = keyStart + kStartsHeldSec;
        notes.push_back (noteAt (c.earlierKey, heldStart, found - c.gapSec));
        notes.push_back (noteAt (c.laterKey, found, end));
        const auto samples = synth::render (sound, end + 0.2, kStartsRate);
        const auto before = notes;
        startKeyChangesWhereTheNewKeysShapeComesIn (notes, samples.data(), (int64_t)samples.size(), kStartsRate,
                                                    120.0, 0.0);
        ASSERT_EQ (notes.size(), before.size()) << describe (notes);
        for (size_t n = 0; n < notes.size(); ++n)
        {
            EXPECT_EQ (notes[n].midiNote, before[n].midiNote) << describe (notes);
            EXPECT_NEAR (startSec (notes[n]), startSec (before[n]), n == earlier + 1 && c.moves ? 1.0 : 1e-9);
            EXPECT_NEAR (endSec (notes[n]), endSec (before[n]), 1e-9);
        }
        if (!c.moves)
            return;
        // The later key starts within an onset's tolerance of where it sounds.
        EXPECT_NEAR (startSec (notes[earlier + 1]), keyStart, 0.05) << describe (notes);
    }
} // namespace

TEST (VoiceShapeKeyStarts, AKeyChangeFoundBeforeTheNewKeySoundsStartsWhereItsShapeComesIn)
{
    const KeyStartCase cases[] = {
        {"a third up found 200 ms early", 62, 65, 0.2, kStartsSlowRampSec, 0.0, 0.0, true},
        {"a step down found 250 ms early", 64, 62, 0.25, kStartsSlowRampSec, 0.0, 0.0, true},
        {"an octave up found 220 ms early", 55, 67, 0.22, kStartsSlowRampSec, 0.0, 0.0, true},
        {"a fourth up found 200 ms early after a short found rest", 60, 65, 0.2, kStartsSlowRampSec, 0.0, 0.03, true},
    };
    for (const auto& c : cases)
        expectKeyStarts (c);
}

TEST (VoiceShapeKeyStarts, KeyChangesFoundRightOrUnreadableStay)
{
    const KeyStartCase cases[] = {
        {"a third up found right", 62, 65, 0.0, 0.01, 0.0, 0.0, false},
        {"a third up found 100 ms early, as near as a slow key found right turns", 62, 65, 0.1, kStartsSlowRampSec,
         0.0, 0.0, false},
        {"a third up found right, the old key ringing on under it", 62, 65, 0.0, 0.01, 0.15, 0.0, false},
        {"a third up found right, its opening duller than the voice under the old key's ring", 62, 65, 0.0, 0.01, 0.4,
         0.0, false, 1.0, &kStartsPartials, &kStartsDullPartials},
        {"a third up swelling in under the old key's ring", 62, 65, 0.0, 0.3, 0.3, 0.0, false},
        {"a third up swelling in slowly at first under the old key's ring", 62, 65, 0.0, 0.4, 0.4, 0.0, false, 2.0},
        {"a third up found early after another sound", 62, 65, 0.2, kStartsSlowRampSec, 0.0, 0.0, false, 1.0,
         &kStartsOtherPartials},
        {"a third up found early after a long found rest", 62, 65, 0.2, kStartsSlowRampSec, 0.0, 0.08, false},
        {"a ninth up found early", 55, 69, 0.2, kStartsSlowRampSec, 0.0, 0.0, false},
        {"a third up found early, the voice's notes all far off", 62, 65, 0.2, kStartsSlowRampSec, 0.0, 0.0, false,
         1.0, &kStartsPartials, nullptr, {40, 41, 43, 45, 84, 86}},
    };
    for (const auto& c : cases)
        expectKeyStarts (c);
}

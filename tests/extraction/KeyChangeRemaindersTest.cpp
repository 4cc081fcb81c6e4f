// A whistle's legato key change, the old key's vibrato swinging into the new key's partials as it
// fades, taken up where the new key had made most of its climb, starts where what the new key's
// partials hold over the old key's share rose out of its floor; an attack placed where the frames
// saw it, a key sounding beside the old one all along, a repeat of the old key and a key after a
// rest stay where they were. In a voice that rings like a struck one only a longer move is taken.

#include "extraction/KeyChangeRemainders.h"
#include "JobOnSamples.h"
#include "StruckStrokes.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startKeyChangesWhereTheNewKeysRemainderClimbs (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                       0.0, 0.04);
        return notes;
    }
} // namespace

TEST (KeyChangeRemainders, AWhistlesLegatoKeyChangeTakenUpLateStartsWhereTheNewKeyRoseOutOfTheOldKeysLeak)
{
    struct Case
    {
        const char* what;
        int first, second;
        double depth, vibratoHz; // both keys' vibrato, semitones either way
        double swellSec, fadeSec; // the second key's swell, the first key's fade after 0.6 s
        double firstEndSec, placedSec; // the second key goes down at 0.6 s
    };
    const Case cases[] = {
        // Taken up 60-80 ms late, outside the scoring's onset tolerance.
        {"a semitone down", 65, 64, 0.3, 6.0, 0.12, 0.06, 0.62, 0.67},
        {"a lower semitone down", 60, 59, 0.3, 6.0, 0.12, 0.06, 0.62, 0.67},
        {"a semitone up", 62, 63, 0.4, 6.0, 0.12, 0.06, 0.6, 0.67},
        {"a whole tone down, slower vibrato", 69, 67, 0.3, 5.0, 0.12, 0.06, 0.6, 0.68},
        {"a low whole tone up, touching", 55, 57, 0.5, 5.0, 0.15, 0.08, 0.68, 0.68},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        synth::addVibratoKey (samples, c.first, 0.1, 0.6, 0.05, c.fadeSec, c.depth, c.vibratoHz);
        synth::addVibratoKey (samples, c.second, 0.6, 1.5, c.swellSec, 0.05, c.depth, c.vibratoHz);
        const auto notes = afterThePass (
            samples, {jobtest::noteAt (c.first, 0.1, c.firstEndSec), jobtest::noteAt (c.second, c.placedSec, 1.5)});
        // Within the scoring's onset tolerance of the key-down, and earlier than placed.
        jobtest::expectKeyChangeStartMovedBack (notes, c.first, c.second, 0.6, 0.04, c.placedSec);
    }
}

TEST (KeyChangeRemainders, AttacksPlacedRightKeysSoundingAlreadyRepeatsAndKeysAfterARestStay)
{
    struct Case
    {
        const char* what;
        int second;            // the first key is 67, up at firstUpSec
        double secondDownSec, swellSec;
        double heldLevel;      // the second key sounds beside the first from 0.1 s at this level (0: not)
        double firstUpSec, firstEndSec, placedSec;
    };
    const Case cases[] = {
        // An instant attack, where the frames put it: the window still fills after the start.
        {"an attack placed right", 66, 0.6, 0.003, 0.0, 0.6, 0.6, 0.6},
        // The second key sounding beside the first all along: no floor to rise from.
        {"a key sounding already", 66, 0.6, 0.12, 0.6, 0.6, 0.62, 0.67},
        // The same key again: its leak is its own sound.
        {"a repeat", 67, 0.6, 0.12, 0.0, 0.6, 0.62, 0.67},
        // A rest longer than a crossfade: the level placed the start.
        {"after a rest", 66, 0.6, 0.12, 0.0, 0.35, 0.4, 0.67},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        synth::addVibratoKey (samples, 67, 0.1, c.firstUpSec, 0.05, 0.06, 0.4, 6.0);
        synth::addVibratoKey (samples, c.second, c.secondDownSec, 1.5, c.swellSec, 0.05, 0.4, 6.0);
        if (c.heldLevel > 0.0)
            synth::addVibratoKey (samples, c.second, 0.1, c.secondDownSec, 0.05, 0.01, 0.4, 6.0, c.heldLevel);
        const auto before = std::vector<ExtractedNote> {jobtest::noteAt (67, 0.1, c.firstEndSec),
                                                        jobtest::noteAt (c.second, c.placedSec, 1.5)};
        jobtest::expectNotesUnchanged (afterThePass (samples, before), before);
    }
}

TEST (KeyChangeRemainders, AShortMoveIsTakenInAHeldVoiceAndOnlyALongerOneInARingingVoice)
{
    struct Case
    {
        const char* what;
        bool ringing; // the old key struck and ringing down, the new key entering under it
        double placedSec; // the second key goes down at 0.6 s
        bool moves;
    };
    const Case cases[] = {
        // Taken up about 20 ms late: a held voice's start comes back to its climb's foot.
        {"a held voice, a short move", false, 0.625, true},
        // The same short move in a ringing voice would cut the old key's ring short.
        {"a ringing voice, a short move", true, 0.625, false},
        // Taken up well late, a ringing voice's start still comes back.
        {"a ringing voice, a longer move", true, 0.635, true},
    };
    const std::vector<std::pair<double, double>> bar {{1.0, 1.0}, {2.0, 0.5}, {3.0, 0.33}, {4.0, 0.25}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        if (c.ringing)
        {
            struck::addStroke (samples, 65, 0.1, bar, 0.4, 0.0, 0.0, true);
            std::vector<float> entering (samples.size(), 0.0f);
            struck::addEnteringTone (entering, 64, 0.6, bar, 0.05);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] += 0.5f * entering[i];
        }
        else
        {
            synth::addVibratoKey (samples, 65, 0.1, 0.6, 0.05, 0.06, 0.3, 6.0);
            synth::addVibratoKey (samples, 64, 0.6, 1.5, 0.05, 0.05, 0.3, 6.0);
        }
        const auto before = std::vector<ExtractedNote> {jobtest::noteAt (65, 0.1, 0.62), jobtest::noteAt (64, c.placedSec, 1.5)};
        const auto notes = afterThePass (samples, before);
        if (!c.moves)
        {
            jobtest::expectNotesUnchanged (notes, before);
            continue;
        }
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.6, 0.015) << jobtest::describe (notes);
        EXPECT_LT (jobtest::startSec (notes[1]), c.placedSec - 0.015);
        EXPECT_LE (notes[0].startBeat + notes[0].lengthBeats, notes[1].startBeat + 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[1]), 1.5, 1e-9);
    }
}

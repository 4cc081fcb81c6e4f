// A soft key played as a slow voice's loud key fades, read at the loud key and so as its repeat,
// takes the key whose partials grew where it starts. A real repeat, whose own key climbs again, a
// held key cut in two, a loud key fading alone, or a neighbour sounding under the loud key all
// along keep their keys; notes that do not touch, or that another key already parts, are left alone.
// Across a short rest the same holds of a key read at the release still ringing there, while a key
// played again after the rest, a release fading alone or a key after a long rest keeps its read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/GrownKeyRepeats.h"

#include <gtest/gtest.h>

#include <utility>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat

    constexpr double kLoudOn = 0.2, kKeyChange = 0.6, kEnd = 1.1;

    // The loud key held to kKeyChange, ringing on after it by e every 0.3 s; then the new key, as
    // loud as the loud one was but swelling in over 50 ms, so that the loud key's release stands
    // over it in the first frames, when softKey is not zero.
    std::vector<float> loudThenSoft (int loudKey, int softKey)
    {
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        synth::addRingingKey (samples, loudKey, kLoudOn, kKeyChange, 0.3, 0.02, 2.0, 0.3);
        if (softKey != 0)
            synth::addRingingKey (samples, softKey, kKeyChange, kEnd, 0.3, 0.05, 2.0, 0.1);
        return samples;
    }

    std::vector<ExtractedNote> readAsARepeat (int key, double secondFrom = kKeyChange)
    {
        return {jobtest::noteAt (key, kLoudOn, kKeyChange), jobtest::noteAt (key, secondFrom, kEnd)};
    }

    void run (std::vector<ExtractedNote>& notes, const std::vector<float>& samples)
    {
        keyRepeatsByTheKeyThatGrewAtTheirStart (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
    }

    // The two notes where they were read, keyed `first` and `second`.
    void expectKeyedInPlace (const std::vector<ExtractedNote>& notes, const std::vector<ExtractedNote>& before,
                             int first, int second, const char* what)
    {
        ASSERT_EQ (notes.size(), 2u) << what;
        EXPECT_EQ (notes[0].midiNote, first) << what;
        EXPECT_EQ (notes[1].midiNote, second) << what << ": " << jobtest::describe (notes);
        for (size_t k = 0; k < 2; ++k)
        {
            EXPECT_DOUBLE_EQ (notes[k].startBeat, before[k].startBeat) << what;
            EXPECT_DOUBLE_EQ (notes[k].lengthBeats, before[k].lengthBeats) << what;
        }
    }
} // namespace

TEST (GrownKeyRepeats, ASoftKeyReadAtTheFadingKeyBeforeTakesTheKeyThatGrew)
{
    struct Case
    {
        const char* what;
        int loud, soft;
    };
    const Case cases[] = {
        {"a tone up", 72, 74},
        {"a semitone down", 76, 75},
        {"a minor third down", 72, 69},
        {"a fourth up", 60, 65},
        {"a sixth down", 74, 65},
    };
    for (const auto& c : cases)
    {
        const auto samples = loudThenSoft (c.loud, c.soft);
        auto notes = readAsARepeat (c.loud);
        const auto before = notes;
        run (notes, samples);
        expectKeyedInPlace (notes, before, c.loud, c.soft, c.what);
    }
}

TEST (GrownKeyRepeats, AKeyWhoseEvenPartialsOutweighItsOddOnesIsNotTakenAnOctaveHigh)
{
    // The new key's first partial and its other odd ones are soft, its even ones loud: the key an
    // octave over it, which holds just the even ones, reads the louder sum, but what came in with
    // odd partials of their own is the lower key.
    for (const auto& [loud, played] : {std::pair {76, 71}, std::pair {69, 64}})
    {
        auto samples = loudThenSoft (loud, 0);
        synth::addRingingKey (samples, played, kKeyChange, kEnd, 0.1, 0.05, 2.0, 0.1);
        synth::addRingingKey (samples, played + 12, kKeyChange, kEnd, 0.4, 0.05, 2.0, 0.1);
        auto notes = readAsARepeat (loud);
        run (notes, samples);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].midiNote, loud);
        EXPECT_EQ (notes[1].midiNote, played) << jobtest::describe (notes);
    }
}

TEST (GrownKeyRepeats, ARepeatAHeldKeyOrAFadingKeyKeepsItsKey)
{
    for (const int key : {60, 69, 76})
    {
        // Played again at full level: the own key climbs at the start.
        {
            std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
            synth::addRingingKey (samples, key, kLoudOn, kKeyChange, 0.3, 0.02, 2.0, 0.3);
            synth::addRingingKey (samples, key, kKeyChange, kEnd, 0.3, 0.05, 2.0, 0.1);
            auto notes = readAsARepeat (key);
            const auto before = notes;
            run (notes, samples);
            jobtest::expectNotesUnchanged (notes, before);
        }
        // Held on through the cut.
        {
            std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
            synth::addRingingKey (samples, key, kLoudOn, kEnd, 0.3, 0.02, 2.0, 0.3);
            auto notes = readAsARepeat (key);
            const auto before = notes;
            run (notes, samples);
            jobtest::expectNotesUnchanged (notes, before);
        }
        // Fading alone: its chorus beats in the neighbours' bins.
        {
            const auto samples = loudThenSoft (key, 0);
            auto notes = readAsARepeat (key);
            const auto before = notes;
            run (notes, samples);
            jobtest::expectNotesUnchanged (notes, before);
        }
        // Fading over a soft neighbour that sounded under it all along.
        {
            auto samples = loudThenSoft (key, 0);
            synth::addRingingKey (samples, key + 2, kLoudOn, kEnd, 0.1, 0.05, 2.0, 0.1);
            auto notes = readAsARepeat (key);
            const auto before = notes;
            run (notes, samples);
            jobtest::expectNotesUnchanged (notes, before);
        }
    }
}

TEST (GrownKeyRepeats, NotesThatDoNotTouchOrDifferInKeyAreLeftAlone)
{
    const auto samples = loudThenSoft (72, 74);
    // A rest between them: a note that starts after one has ended is the pitch passes' to read.
    {
        std::vector<ExtractedNote> notes {jobtest::noteAt (72, kLoudOn, kKeyChange - 0.05),
                                          jobtest::noteAt (72, kKeyChange, kEnd)};
        const auto before = notes;
        run (notes, samples);
        jobtest::expectNotesUnchanged (notes, before);
    }
    // Already read at another key.
    {
        std::vector<ExtractedNote> notes {jobtest::noteAt (72, kLoudOn, kKeyChange), jobtest::noteAt (71, kKeyChange, kEnd)};
        const auto before = notes;
        run (notes, samples);
        jobtest::expectNotesUnchanged (notes, before);
    }
}

namespace
{
    // The loud key let go rest seconds before kKeyChange, its release fading by e every 0.3 s
    // through the rest; from kKeyChange, when next is not zero, a key swelling in over 50 ms.
    std::vector<float> releaseThenNext (int loudKey, int next, double rest)
    {
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        synth::addRingingKey (samples, loudKey, kLoudOn, kKeyChange - rest, 0.3, 0.02, 2.0, 0.3);
        if (next != 0)
            synth::addRingingKey (samples, next, kKeyChange, kEnd, 0.3, 0.05, 2.0, 0.1);
        return samples;
    }

    std::vector<ExtractedNote> readAcrossARest (int key, int secondKey, double rest)
    {
        return {jobtest::noteAt (key, kLoudOn, kKeyChange - rest), jobtest::noteAt (secondKey, kKeyChange, kEnd)};
    }

    void runAfterARest (std::vector<ExtractedNote>& notes, const std::vector<float>& samples)
    {
        keyRepeatsAfterAShortRestByTheKeyThatGrew (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
    }
} // namespace

TEST (GrownKeyRepeats, AKeyReadAtTheReleaseRingingThroughAShortRestTakesTheKeyThatGrew)
{
    struct Case
    {
        const char* what;
        int loud, next;
        double rest;
        // What the second note should be keyed at (the first never moves).
        int expected;
    };
    const Case cases[] = {
        {"a tone up after 50 ms", 72, 74, 0.05, 74},
        {"a minor third down after 80 ms", 72, 69, 0.08, 69},
        {"a fifth up after 60 ms", 62, 69, 0.06, 69},
        {"a sixth down after 90 ms", 74, 65, 0.09, 65},
        // Guard rows. Played again after the rest: the own key climbs at the start.
        {"the same key played again", 69, 69, 0.06, 69},
        // Nothing played after the rest: the release fades alone.
        {"the release alone", 69, 0, 0.06, 69},
        // A rest longer than a release stands over the next key: the pitch passes' to read.
        {"a long rest", 72, 74, 0.25, 72},
    };
    for (const auto& c : cases)
    {
        const auto samples = releaseThenNext (c.loud, c.next, c.rest);
        auto notes = readAcrossARest (c.loud, c.loud, c.rest);
        const auto before = notes;
        runAfterARest (notes, samples);
        expectKeyedInPlace (notes, before, c.loud, c.expected, c.what);
    }
}

TEST (GrownKeyRepeats, AfterARestTouchingNotesAndNotesReadApartAreLeftAlone)
{
    // Touching: the repeat pass's, not this one's.
    {
        const auto samples = loudThenSoft (72, 74);
        auto notes = readAsARepeat (72);
        const auto before = notes;
        runAfterARest (notes, samples);
        jobtest::expectNotesUnchanged (notes, before);
    }
    // Already read at another key after the rest.
    {
        const auto samples = releaseThenNext (72, 74, 0.05);
        auto notes = readAcrossARest (72, 71, 0.05);
        const auto before = notes;
        runAfterARest (notes, samples);
        jobtest::expectNotesUnchanged (notes, before);
    }
}

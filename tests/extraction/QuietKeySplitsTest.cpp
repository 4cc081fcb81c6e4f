// A soft key played as a loud one's release fades, on a chorused voice that rings on, is read as
// the loud note's last frames; it is split off where it comes in and takes its key, even where the
// sums' growth points a semitone past it. A loud key fading alone, or followed at once by the next
// note, stays one note. A soft key played under a loud key that is held on (legato, its sum not
// sinking) is split off where it comes in too, while a held key alone or with a neighbour sounding
// under it all along stays whole. The same holds for a long held key of a slow voice, whose release
// fades on over the soft key. On a plucked voice, a soft pluck under a loud pluck's ring is split
// off with its key, while a neighbour swelling in without a stroke, or the ring's own beating,
// leaves the note whole. A pad's key a leap away, swelling in slowly under a loud key's release, is
// split off with its key, while the loud key's own upper partials swelling in leave the note whole.

#include "JobOnSamples.h"
#include "StruckStrokes.h"
#include "SyntheticAudio.h"
#include "extraction/QuietKeySplits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat

    constexpr double kLoudOn = 0.2, kLoudOff = 0.45, kNoteEnd = 0.75;

    // The loud key held to kLoudOff, ringing on after it by e every 0.3 s; the soft key (about
    // 16 dB under) from kLoudOff to kNoteEnd when softKey is not zero.
    std::vector<float> loudThenSoft (int loudKey, int softKey)
    {
        std::vector<float> samples ((size_t)(1.4 * kRate), 0.0f);
        synth::addRingingKey (samples, loudKey, kLoudOn, kLoudOff, 0.3, 0.02, 2.0, 0.3);
        if (softKey != 0)
            synth::addRingingKey (samples, softKey, kLoudOff, kNoteEnd, 0.05, 0.03, 2.0, 0.1);
        return samples;
    }

    // One note of key from on to end, as the split leaves it over the samples.
    std::vector<ExtractedNote> splitOneNote (int key, double on, double end, const std::vector<float>& samples)
    {
        std::vector<ExtractedNote> notes {jobtest::noteAt (key, on, end)};
        splitNotesWhereAQuietKeyGrowsUnderThem (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                                0.03);
        return notes;
    }
    // The split's two parts of a loudThenSoft note: the loud key from its start, the soft key from
    // near the loud key's lift to the end, touching.
    void expectSoftKeySplitOff (const std::vector<ExtractedNote>& notes, int loud, int soft, const char* what)
    {
        ASSERT_EQ (notes.size(), 2u) << what;
        EXPECT_EQ (notes[0].midiNote, loud) << what;
        EXPECT_EQ (notes[1].midiNote, soft) << what;
        EXPECT_NEAR (notes[0].startBeat, kLoudOn / 0.5, 1e-9) << what;
        EXPECT_NEAR (notes[1].startBeat * 0.5, kLoudOff, 0.035) << what;
        EXPECT_NEAR (notes[0].startBeat + notes[0].lengthBeats, notes[1].startBeat, 1e-9) << what;
        EXPECT_NEAR (notes[1].startBeat + notes[1].lengthBeats, kNoteEnd / 0.5, 1e-9) << what;
    }
} // namespace

TEST (QuietKeySplits, ASoftKeyUnderALoudKeysReleaseIsSplitOffWithItsKey)
{
    struct Case
    {
        const char* what;
        int loud, soft;
    };
    const Case cases[] = {
        {"a tone up", 72, 74},
        {"a semitone down", 76, 75},
        {"a minor third up", 69, 72},
    };
    for (const auto& c : cases)
    {
        expectSoftKeySplitOff (splitOneNote (c.loud, kLoudOn, kNoteEnd, loudThenSoft (c.loud, c.soft)), c.loud, c.soft,
                               c.what);
    }
}

TEST (QuietKeySplits, ASoftKeyTheSumsReadASemitoneOffIsSplitOffWithTheKeyThatGrew)
{
    // Here the sums' growth picks the key a semitone past the soft one, which draws on the same low
    // harmonics' bins; the read from what grew names the soft key, and the part takes it.
    struct Case
    {
        const char* what;
        int loud, soft;
    };
    const Case cases[] = {
        {"a minor third up, low", 52, 55},
        {"a semitone up", 63, 64},
        {"a semitone up, higher", 69, 70},
        {"a semitone down", 71, 70},
    };
    for (const auto& c : cases)
    {
        expectSoftKeySplitOff (splitOneNote (c.loud, kLoudOn, kNoteEnd, loudThenSoft (c.loud, c.soft)), c.loud, c.soft,
                               c.what);
    }
}

TEST (QuietKeySplits, ARunReadingTheSumsAnEarlierRunKeptReadsAsAFreshOne)
{
    // A run given the sums an earlier run kept takes them only where its notes stand on the same
    // frames and keys of the same samples: the same note, a note read a key or two off, and the
    // same note over other samples each read as they do with nothing kept.
    const auto samples = loudThenSoft (72, 74), other = loudThenSoft (69, 72);
    struct Case
    {
        const char* what;
        int key;
        const std::vector<float>* read;
    };
    const Case cases[] = {
        {"the same note", 72, &samples},
        {"a key up", 73, &samples},
        {"two keys down", 70, &samples},
        {"other samples", 72, &other},
    };
    for (const auto& c : cases)
    {
        QuietKeyFrameSums kept;
        std::vector<ExtractedNote> first {jobtest::noteAt (72, kLoudOn, kNoteEnd)};
        splitNotesWhereAQuietKeyGrowsUnderThem (first, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                                0.03, &kept);
        std::vector<ExtractedNote> notes {jobtest::noteAt (c.key, kLoudOn, kNoteEnd)}, fresh = notes;
        splitNotesWhereAQuietKeyGrowsUnderThem (notes, c.read->data(), (int64_t)c.read->size(), kRate, kTempo, 0.0,
                                                0.03, &kept);
        splitNotesWhereAQuietKeyGrowsUnderThem (fresh, c.read->data(), (int64_t)c.read->size(), kRate, kTempo, 0.0,
                                                0.03);
        ASSERT_EQ (notes.size(), fresh.size()) << c.what;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            EXPECT_EQ (notes[k].midiNote, fresh[k].midiNote) << c.what << ", note " << k;
            EXPECT_EQ (notes[k].startBeat, fresh[k].startBeat) << c.what << ", note " << k;
            EXPECT_EQ (notes[k].lengthBeats, fresh[k].lengthBeats) << c.what << ", note " << k;
        }
    }
}

TEST (QuietKeySplits, ALoudKeyFadingAloneOrIntoTheNextNoteStaysWhole)
{
    const int loudKeys[] = {60, 64, 69};
    for (const int loud : loudKeys)
    {
        // Alone: its chorus beats in the neighbours' bins as it fades.
        {
            auto samples = loudThenSoft (loud, 0);
            std::vector<ExtractedNote> notes {jobtest::noteAt (loud, kLoudOn, kNoteEnd)};
            splitNotesWhereAQuietKeyGrowsUnderThem (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                    0.0, 0.03);
            ASSERT_EQ (notes.size(), 1u) << loud;
            EXPECT_EQ (notes[0].midiNote, loud) << loud;
            EXPECT_NEAR (notes[0].lengthBeats, (kNoteEnd - kLoudOff + kLoudOff - kLoudOn) / 0.5, 1e-9) << loud;
        }
        // The next note, an octave and a tone up and as loud, starts as this one ends: its attack
        // reaches into this note's last windows, and its partials are the even harmonics of the
        // key a tone up.
        {
            auto samples = loudThenSoft (loud, 0);
            synth::addRingingKey (samples, loud + 14, kNoteEnd, kNoteEnd + 0.3, 0.3, 0.005, 2.0, 0.1);
            std::vector<ExtractedNote> notes {jobtest::noteAt (loud, kLoudOn, kNoteEnd),
                                              jobtest::noteAt (loud + 14, kNoteEnd, kNoteEnd + 0.3)};
            splitNotesWhereAQuietKeyGrowsUnderThem (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                    0.0, 0.03);
            ASSERT_EQ (notes.size(), 2u) << loud;
            EXPECT_EQ (notes[0].midiNote, loud) << loud;
            EXPECT_EQ (notes[1].midiNote, loud + 14) << loud;
            EXPECT_NEAR (notes[0].lengthBeats, (kNoteEnd - kLoudOn) / 0.5, 1e-9) << loud;
        }
    }
}

namespace
{
    // The loud key held on to kHeldEnd over a soft key (about 16 dB under) played a run's step after
    // it: over the note the loud key's sum holds, the first part's windows reaching back before its
    // key-down. With neighbourKey, a key sounding under the loud one all along, as loud as the soft
    // key.
    constexpr double kHeldSoftOn = kLoudOn + 0.12, kHeldEnd = 0.55;

    std::vector<float> heldLoudOverSoft (int loudKey, int softKey, int neighbourKey = 0)
    {
        std::vector<float> samples ((size_t)(1.4 * kRate), 0.0f);
        synth::addRingingKey (samples, loudKey, kLoudOn, kHeldEnd, 0.3, 0.03, 2.0, 0.1);
        if (softKey != 0)
            synth::addRingingKey (samples, softKey, kHeldSoftOn, kHeldEnd, 0.05, 0.03, 2.0, 0.1);
        if (neighbourKey != 0)
            synth::addRingingKey (samples, neighbourKey, kLoudOn, kHeldEnd, 0.05, 0.03, 2.0, 0.1);
        return samples;
    }

    std::vector<ExtractedNote> splitHeldNote (int loudKey, const std::vector<float>& samples)
    {
        return splitOneNote (loudKey, kLoudOn, kHeldEnd, samples);
    }
} // namespace

TEST (QuietKeySplits, ASoftKeyUnderAHeldLoudKeyIsSplitOffWhereItComesIn)
{
    struct Case
    {
        const char* what;
        int loud, soft;
    };
    const Case cases[] = {
        {"a minor third down", 77, 74},
        {"a major third up", 79, 83},
        {"a semitone up", 77, 78},
    };
    for (const auto& c : cases)
    {
        const auto notes = splitHeldNote (c.loud, heldLoudOverSoft (c.loud, c.soft));
        ASSERT_EQ (notes.size(), 2u) << c.what;
        EXPECT_EQ (notes[0].midiNote, c.loud) << c.what;
        EXPECT_EQ (notes[1].midiNote, c.soft) << c.what;
        EXPECT_NEAR (notes[0].startBeat, kLoudOn / 0.5, 1e-9) << c.what;
        EXPECT_NEAR (notes[1].startBeat * 0.5, kHeldSoftOn, 0.035) << c.what;
        EXPECT_NEAR (notes[1].startBeat + notes[1].lengthBeats, kHeldEnd / 0.5, 1e-9) << c.what;
    }
    // Lower, the cut where the held key's sum holds is not read again as the soft key; the later
    // cut where the loud key's sum has sunk still is, and the note is split with the soft key.
    const Case lower[] = {{"a minor third up", 71, 74}, {"a tone up", 73, 75}};
    for (const auto& c : lower)
    {
        const auto notes = splitHeldNote (c.loud, heldLoudOverSoft (c.loud, c.soft));
        ASSERT_EQ (notes.size(), 2u) << c.what;
        EXPECT_EQ (notes[1].midiNote, c.soft) << c.what;
        EXPECT_GT (notes[1].startBeat * 0.5, kHeldSoftOn - 0.035) << c.what;
    }
}

TEST (QuietKeySplits, AHeldKeyAloneOrWithANeighbourUnderItStaysWhole)
{
    const int loudKeys[] = {60, 69, 77, 79};
    for (const int loud : loudKeys)
        for (const int neighbour : {0, loud - 3, loud + 2})
        {
            const auto notes = splitHeldNote (loud, heldLoudOverSoft (loud, 0, neighbour));
            ASSERT_EQ (notes.size(), 1u) << loud << ' ' << neighbour;
            EXPECT_EQ (notes[0].midiNote, loud) << loud << ' ' << neighbour;
            EXPECT_NEAR (notes[0].lengthBeats, (kHeldEnd - kLoudOn) / 0.5, 1e-9) << loud << ' ' << neighbour;
        }
}

namespace
{
    // A slow voice's long held key (1.3 s) whose release fades on over a soft key played as it is
    // let go; with softEarly, the soft key goes down a little before the loud key is let go, so the
    // first part already holds some of it.
    constexpr double kLongOn = 0.2, kLongOff = 1.5, kLongEnd = 1.85;

    std::vector<float> longHeldThenSoft (int loudKey, int softKey, double softEarly = 0.0)
    {
        std::vector<float> samples ((size_t)(2.6 * kRate), 0.0f);
        synth::addRingingKey (samples, loudKey, kLongOn, kLongOff, 0.3, 0.02, 20.0, 0.12);
        if (softKey != 0)
            synth::addRingingKey (samples, softKey, kLongOff - softEarly, kLongEnd, 0.05, 0.03, 20.0, 0.1);
        return samples;
    }
} // namespace

TEST (QuietKeySplits, ASoftKeyUnderALongHeldKeysReleaseIsSplitOff)
{
    struct Case
    {
        const char* what;
        int loud, soft;
        double early;
    };
    const Case cases[] = {
        {"a tone up", 62, 64, 0.0},
        {"a minor third up", 67, 70, 0.0},
        {"a tone down, played a little before the key-up", 65, 63, 0.06},
    };
    for (const auto& c : cases)
    {
        auto samples = longHeldThenSoft (c.loud, c.soft, c.early);
        std::vector<ExtractedNote> notes {jobtest::noteAt (c.loud, kLongOn, kLongEnd)};
        splitNotesWhereAQuietKeyGrowsUnderThem (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                                0.03);
        ASSERT_EQ (notes.size(), 2u) << c.what;
        EXPECT_EQ (notes[0].midiNote, c.loud) << c.what;
        EXPECT_EQ (notes[1].midiNote, c.soft) << c.what;
        EXPECT_NEAR (notes[1].startBeat * 0.5, kLongOff - 0.5 * c.early, 0.06) << c.what;
        EXPECT_NEAR (notes[1].startBeat + notes[1].lengthBeats, kLongEnd / 0.5, 1e-9) << c.what;
    }
}

TEST (QuietKeySplits, ALongHeldKeyFadingAloneStaysWhole)
{
    const int loudKeys[] = {57, 62, 69};
    for (const int loud : loudKeys)
    {
        auto samples = longHeldThenSoft (loud, 0);
        std::vector<ExtractedNote> notes {jobtest::noteAt (loud, kLongOn, kLongEnd)};
        splitNotesWhereAQuietKeyGrowsUnderThem (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                                0.03);
        ASSERT_EQ (notes.size(), 1u) << loud;
        EXPECT_EQ (notes[0].midiNote, loud) << loud;
    }
}

namespace
{
    // A plucked voice: a loud stroke at key 60 ringing down and darkening from kLoudOn, the note
    // read over it to kPluckNoteEnd; what else sounds under its ring is added by each test.
    constexpr double kPluckNoteEnd = 0.9, kSoftStroke = 0.5;

    const std::vector<std::pair<double, double>> kPlucked {{1.0, 0.3},  {2.0, 0.15}, {3.0, 0.1},
                                                           {4.0, 0.075}, {5.0, 0.06}, {6.0, 0.05}};

    std::vector<std::pair<double, double>> scaled (double by)
    {
        auto partials = kPlucked;
        for (auto& p : partials)
            p.second *= by;
        return partials;
    }

    std::vector<float> loudPluck()
    {
        std::vector<float> samples ((size_t)(1.4 * kRate), 0.0f);
        struck::addStroke (samples, 60.0, kLoudOn, kPlucked, 0.5, 0.0, 0.0, true);
        return samples;
    }

    std::vector<ExtractedNote> splitPluckedNote (const std::vector<float>& samples)
    {
        return splitOneNote (60, kLoudOn, kPluckNoteEnd, samples);
    }
} // namespace

TEST (QuietKeySplits, ASoftPluckUnderALoudPlucksRingIsSplitOffWithItsKey)
{
    // The soft stroke sounds about 14 dB under the loud one's attack, near the ring's own level
    // when it comes in: the level barely moves, but its partials start at full strength.
    for (const int soft : {63, 57, 64})
    {
        auto samples = loudPluck();
        struck::addStroke (samples, soft, kSoftStroke, scaled (0.2), 0.5, 0.0, 0.0, true);
        const auto notes = splitPluckedNote (samples);
        ASSERT_EQ (notes.size(), 2u) << soft;
        EXPECT_EQ (notes[0].midiNote, 60) << soft;
        EXPECT_EQ (notes[1].midiNote, soft) << soft;
        EXPECT_NEAR (notes[0].startBeat, kLoudOn / 0.5, 1e-9) << soft;
        EXPECT_NEAR (notes[1].startBeat * 0.5, kSoftStroke, 0.035) << soft;
        EXPECT_NEAR (notes[1].startBeat + notes[1].lengthBeats, kPluckNoteEnd / 0.5, 1e-9) << soft;
    }
}

TEST (QuietKeySplits, APluckedRingWhoseNeighbourSwellsInWithoutAStrokeStaysWhole)
{
    // A neighbouring key swelling in slowly under the ring (a string sounding in sympathy, a
    // ring's modes passing through a neighbour's bins): its sum grows several times over, as a
    // soft key's would, yet nothing starts at full strength.
    for (const int neighbour : {63, 57, 62})
    {
        auto samples = loudPluck();
        struck::addEnteringTone (samples, neighbour, 0.35, scaled (0.1), 0.5);
        const auto notes = splitPluckedNote (samples);
        ASSERT_EQ (notes.size(), 1u) << neighbour;
        EXPECT_EQ (notes[0].midiNote, 60) << neighbour;
        EXPECT_NEAR (notes[0].lengthBeats, (kPluckNoteEnd - kLoudOn) / 0.5, 1e-9) << neighbour;
    }
    // The ring alone, its level beating as two strings' partials drift apart.
    auto samples = std::vector<float> ((size_t)(1.4 * kRate), 0.0f);
    struck::addStroke (samples, 60.0, kLoudOn, kPlucked, 0.5, 3.0, 0.7, true);
    const auto notes = splitPluckedNote (samples);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].midiNote, 60);
}

namespace
{
    // The next note of the line, as loud as the first, after the rest the soft key sounds in.
    constexpr double kNextOn = 1.0, kNextOff = 1.3;
} // namespace

TEST (QuietKeySplits, ASoftKeyInTheGapAfterALoudNoteCutAtItsReleaseIsAdded)
{
    // An end pass ended the loud note where its release began; the soft key, played as that
    // release fades, lies in the gap after it, before the next note or at the take's end.
    struct Case
    {
        const char* what;
        int loud, soft;
    };
    const Case cases[] = {
        {"a tone up", 72, 74},
        {"a semitone down", 76, 75},
        {"a minor third up", 69, 72},
    };
    for (const auto& c : cases)
        for (const bool last : {false, true})
        {
            auto samples = loudThenSoft (c.loud, c.soft);
            std::vector<ExtractedNote> notes {jobtest::noteAt (c.loud, kLoudOn, kLoudOff)};
            if (!last)
            {
                synth::addRingingKey (samples, c.loud - 5, kNextOn, kNextOff, 0.3, 0.005, 2.0, 0.1);
                notes.push_back (jobtest::noteAt (c.loud - 5, kNextOn, kNextOff));
            }
            const auto before = notes;
            splitNotesWhereAQuietKeyGrowsUnderThem (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                    0.0, 0.03);
            ASSERT_EQ (notes.size(), before.size() + 1) << c.what << last;
            EXPECT_EQ (notes[0].midiNote, c.loud) << c.what << last;
            EXPECT_NEAR (notes[0].startBeat, kLoudOn / 0.5, 1e-9) << c.what << last;
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 0.5, kLoudOff, 0.035) << c.what << last;
            EXPECT_EQ (notes[1].midiNote, c.soft) << c.what << last;
            EXPECT_NEAR (notes[1].startBeat * 0.5, kLoudOff, 0.035) << c.what << last;
            EXPECT_GE ((notes[1].startBeat + notes[1].lengthBeats) * 0.5, kNoteEnd - 0.05) << c.what << last;
            if (!last)
            {
                EXPECT_LE (notes[1].startBeat + notes[1].lengthBeats, notes[2].startBeat + 1e-9) << c.what;
                EXPECT_EQ (notes[2].midiNote, c.loud - 5) << c.what;
                EXPECT_NEAR (notes[2].startBeat, kNextOn / 0.5, 1e-9) << c.what;
            }
        }
}

TEST (QuietKeySplits, AGapAfterALoudNoteWithOnlyItsReleaseOrTheNextAttackGainsNothing)
{
    for (const int loud : {60, 64, 69})
    {
        // The loud key's release fading alone through the rest, its chorus beating in the
        // neighbours' bins.
        {
            auto samples = loudThenSoft (loud, 0);
            synth::addRingingKey (samples, loud - 5, kNextOn, kNextOff, 0.3, 0.005, 2.0, 0.1);
            std::vector<ExtractedNote> notes {jobtest::noteAt (loud, kLoudOn, kLoudOff),
                                              jobtest::noteAt (loud - 5, kNextOn, kNextOff)};
            const auto before = notes;
            splitNotesWhereAQuietKeyGrowsUnderThem (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                    0.0, 0.03);
            jobtest::expectNotesUnchanged (notes, before);
        }
        // The next note, a tone up, swells in 150 ms ahead of where it was placed: its key grows
        // in the gap's last windows but is the next note's own.
        {
            auto samples = loudThenSoft (loud, 0);
            synth::addRingingKey (samples, loud + 2, kNextOn - 0.15, kNextOff, 0.3, 0.06, 2.0, 0.1);
            std::vector<ExtractedNote> notes {jobtest::noteAt (loud, kLoudOn, kLoudOff),
                                              jobtest::noteAt (loud + 2, kNextOn, kNextOff)};
            const auto before = notes;
            splitNotesWhereAQuietKeyGrowsUnderThem (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                    0.0, 0.03);
            jobtest::expectNotesUnchanged (notes, before);
        }
    }
}

TEST (QuietKeySplits, ASoftKeyInTheGapAfterAShortLoudRunNoteIsAdded)
{
    // A run's loud note of 70 ms, shorter than the notes read for a key hidden within them, cut at
    // its release; the soft key played next, a run's step away, sounds in the gap after it. (A
    // semitone's step is found too, but where its sum has grown most, some 100 ms in.)
    constexpr double kShortOn = kLoudOff - 0.07;
    for (const auto& [loud, soft] : {std::pair {72, 74}, std::pair {67, 64}, std::pair {69, 72}})
    {
        std::vector<float> samples ((size_t)(1.4 * kRate), 0.0f);
        synth::addRingingKey (samples, loud, kShortOn, kLoudOff, 0.3, 0.005, 2.0, 0.3);
        synth::addRingingKey (samples, soft, kLoudOff, kNoteEnd, 0.05, 0.03, 2.0, 0.1);
        synth::addRingingKey (samples, loud - 5, kNextOn, kNextOff, 0.3, 0.005, 2.0, 0.1);
        std::vector<ExtractedNote> notes {jobtest::noteAt (loud, kShortOn, kLoudOff),
                                          jobtest::noteAt (loud - 5, kNextOn, kNextOff)};
        splitNotesWhereAQuietKeyGrowsUnderThem (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                                0.03);
        ASSERT_EQ (notes.size(), 3u) << loud;
        EXPECT_EQ (notes[0].midiNote, loud) << loud;
        EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 0.5, kLoudOff, 0.035) << loud;
        EXPECT_EQ (notes[1].midiNote, soft) << loud;
        EXPECT_NEAR (notes[1].startBeat * 0.5, kLoudOff, 0.035) << loud;
        EXPECT_EQ (notes[2].midiNote, loud - 5) << loud;
    }
}

TEST (QuietKeySplits, ASoftKeyInAGapTheLaterPassesLeaveIsFoundByTheJob)
{
    // A line of a voice that rings on, its soft keys (72 at 0.45 s, 68 at 1.65 s and 2.1 s) some
    // 15-20 dB under the loud ones. When the quiet-key split first runs, a short piece at the loud
    // key (its release) lies over the soft 72; only the later drop of repeats whose key does not
    // rise leaves the gap the soft key sounds in.
    struct Key
    {
        double key, on, off, level, swellSec, fadeSec;
    };
    const Key keys[] = {{70, 0.2, 0.45, 0.3, 0.03, 0.3},     {72, 0.45, 0.55, 0.0527, 0.03, 0.3},
                        {68, 0.55, 0.65, 0.3, 0.03, 0.1},    {68, 0.65, 0.75, 0.3, 0.03, 0.3},
                        {69, 0.75, 0.85, 0.3, 0.005, 0.3},   {67, 0.85, 1.25, 0.3, 0.005, 0.3},
                        {71, 1.25, 1.62, 0.3, 0.03, 0.3},    {68, 1.65, 1.75, 0.0334, 0.005, 0.3},
                        {67, 1.75, 2.0, 0.3, 0.005, 0.1},    {65, 2.0, 2.07, 0.3, 0.005, 0.1},
                        {68, 2.1, 2.47, 0.0451, 0.005, 0.3}, {71, 2.5, 2.75, 0.3, 0.005, 0.1}};
    std::vector<float> samples ((size_t)(3.0 * kRate), 0.0f);
    for (const auto& k : keys)
        synth::addRingingKey (samples, k.key, k.on, k.off, k.level, k.swellSec, 2.0, k.fadeSec);
    const auto notes = jobtest::extractSamples (samples);
    const bool found = std::any_of (notes.begin(), notes.end(), [] (const ExtractedNote& n)
                                    { return n.midiNote == 72 && std::abs (jobtest::startSec (n) - 0.45) <= 0.05; });
    EXPECT_TRUE (found) << jobtest::describe (notes);
}

namespace
{
    // A pad's key a leap away from the loud one swelling in slowly (80 ms, about 10 dB under) as the
    // loud key is let go and its long release fades on: with leapKey zero, only the loud key, while
    // with brighter, its own octave, twelfth and double octave swell in over its release as a filter
    // opening would.
    constexpr double kLeapSwellSec = 0.08, kLeapLevel = 0.1;

    std::vector<float> loudThenLeap (int loudKey, int leapKey, bool brighter = false)
    {
        std::vector<float> samples ((size_t)(1.4 * kRate), 0.0f);
        synth::addRingingKey (samples, loudKey, kLoudOn, kLoudOff, 0.3, 0.02, 2.0, 0.3);
        if (leapKey != 0)
            synth::addRingingKey (samples, leapKey, kLoudOff, kNoteEnd, kLeapLevel, kLeapSwellSec, 2.0, 0.1);
        if (brighter)
            for (const int over : {12, 19, 24})
                synth::addRingingKey (samples, loudKey + over, kLoudOff, kNoteEnd, kLeapLevel, kLeapSwellSec, 2.0,
                                      0.1);
        return samples;
    }

    std::vector<ExtractedNote> splitLeapNote (int loudKey, const std::vector<float>& samples)
    {
        return splitOneNote (loudKey, kLoudOn, kNoteEnd, samples);
    }
} // namespace

TEST (QuietKeySplits, APadsKeyALeapAwaySwellingUnderALoudKeysReleaseIsSplitOffWithItsKey)
{
    struct Case
    {
        const char* what;
        int loud, leap;
    };
    const Case cases[] = {
        {"a fifth down", 67, 60},
        {"a fourth down", 69, 64},
        {"a tritone up", 65, 71},
        {"a tritone down", 70, 64},
        {"an octave down", 72, 60},
        {"an octave down", 67, 55},
    };
    for (const auto& c : cases)
    {
        const auto notes = splitLeapNote (c.loud, loudThenLeap (c.loud, c.leap));
        ASSERT_EQ (notes.size(), 2u) << c.what;
        EXPECT_EQ (notes[0].midiNote, c.loud) << c.what;
        EXPECT_EQ (notes[1].midiNote, c.leap) << c.what;
        EXPECT_NEAR (notes[1].startBeat * 0.5, kLoudOff, 0.05) << c.what;
        EXPECT_NEAR (notes[0].startBeat + notes[0].lengthBeats, notes[1].startBeat, 1e-9) << c.what;
        EXPECT_NEAR (notes[1].startBeat + notes[1].lengthBeats, kNoteEnd / 0.5, 1e-9) << c.what;
    }
}

TEST (QuietKeySplits, ALoudKeyWhoseOwnUpperPartialsSwellInStaysWhole)
{
    // Its octave, twelfth and double octave swell in over its release as the leap's key would: they
    // are the own key's harmonics, which the leap's keys are not read from.
    for (const int loud : {57, 64, 69})
    {
        const auto notes = splitLeapNote (loud, loudThenLeap (loud, 0, true));
        ASSERT_EQ (notes.size(), 1u) << loud;
        EXPECT_EQ (notes[0].midiNote, loud) << loud;
        EXPECT_NEAR (notes[0].lengthBeats, (kNoteEnd - kLoudOn) / 0.5, 1e-9) << loud;
    }
}

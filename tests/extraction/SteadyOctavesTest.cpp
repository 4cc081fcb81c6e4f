// A note read at the octave under its key because its attack sounds there for its first hundred
// milliseconds takes the key its settled tone sounds; a tone that sounds its own partial or its odd
// harmonics at the read, and a note too short to settle, keep their read. A note read at the
// octave under its key where the last key's ring lends that octave its third harmonic takes its key.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/SteadyOctaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    // A note of a voice that sounds a rank an octave under every key: the rank is the fundamental
    // of a series whose even harmonics are the key's own partials (the key's octave the strongest,
    // at 1), the rank at `rank` of that and its third harmonic at `rankThird`.
    synth::Tone rankedVoiceNote (int key, double t, double seconds, double rank, double rankThird)
    {
        const double r = std::max (rank, 1e-4);
        return synth::toneOf (key - 12, t, seconds, 0.2 * r, 0.005,
                              {0.35 / r, rankThird / r, 1.0 / r, 0.0, 0.25 / r, 0.0, 0.8 / r});
    }

    // The rank pass run over the rendered line; every note must come out at its key in `keys`.
    void expectKeysAfterTheRankPass (const std::vector<synth::Tone>& tones, double seconds,
                                     std::vector<ExtractedNote>& notes, const std::vector<int>& keys)
    {
        constexpr double kRate = 48000.0, kTempo = 120.0;
        const auto samples = synth::render (tones, seconds, kRate, 1e-4);
        keyNotesByTheRankTheirVoiceSoundsAnOctaveUnder (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                        kTempo, 0.0);
        ASSERT_EQ (notes.size(), keys.size());
        for (size_t n = 0; n < notes.size(); ++n)
            EXPECT_EQ (notes[n].midiNote, keys[n]) << "note " << n;
    }
} // namespace

TEST (SteadyOctaves, ANoteReadUnderItsSettledToneTakesItsKeyAndATonesOwnReadStays)
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3;
    struct Case
    {
        const char* what;
        int key;          // the key the settled part sounds
        int read;         // the key the note was read at
        double seconds;   // the note's length
        bool lowAttack;   // the first 100 ms sound an octave under the key
        std::vector<double> settledHarmonics; // partials 2, 3, ... of the settled tone, its fundamental 1
        double settledLevel; // the settled tone's fundamental
        int expected;
    };
    const Case cases[] = {
        {"low attack, settled at the key", 60, 48, 0.4, true, {0.5, 0.3, 0.2}, 0.3, 60},
        {"low attack, settled at a high key", 72, 60, 0.3, true, {0.5, 0.3, 0.2}, 0.3, 72},
        {"low attack, settled at a low key", 52, 40, 0.5, true, {0.5, 0.3, 0.2}, 0.3, 52},
        // The limits: the read's own tone with its fundamental gone but its odd harmonics sounding;
        // a hollow tone whose fundamental sounds under a strong octave; a note over before it settles.
        {"weak fundamental, third harmonic sounds", 48, 48, 0.4, false, {25.0, 10.0, 5.0}, 0.02, 48},
        {"hollow tone, its fundamental sounding", 48, 48, 0.4, false, {3.0, 0.0, 1.0}, 0.1, 48},
        {"too short to settle", 60, 48, 0.17, true, {0.5, 0.3, 0.2}, 0.3, 48},
        {"read at its key", 60, 60, 0.4, true, {0.5, 0.3, 0.2}, 0.3, 60},
    };
    for (const auto& c : cases)
    {
        std::vector<synth::Tone> tones;
        double settledFrom = kOnset;
        if (c.lowAttack)
        {
            // The honk: the octave under with its own odd partials, fading as the tone takes over.
            tones.push_back (synth::toneOf (c.key - 12, kOnset, 0.11, 0.3, 0.01, {0.8, 0.5, 0.3}));
            settledFrom = kOnset + 0.1;
        }
        tones.push_back (synth::toneOf (c.key, settledFrom, kOnset + c.seconds - settledFrom, c.settledLevel, 0.01,
                                        c.settledHarmonics));
        const auto samples = synth::render (tones, kOnset + c.seconds + 0.3, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (c.read, kOnset, kOnset + c.seconds)};
        raiseNotesReadUnderTheirSteadyTone (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 1u) << c.what;
        EXPECT_EQ (notes[0].midiNote, c.expected) << c.what;
        EXPECT_NEAR (notes[0].startBeat, kOnset * 2.0, 1e-9) << c.what;
        EXPECT_NEAR (notes[0].lengthBeats, c.seconds * 2.0, 1e-9) << c.what;
    }
}

// Over a note's whole span: a read that sounds next to nothing of its own partial or its odd
// harmonics while its octave is strong takes the octave, even when the note is too short to settle,
// a fifth layer sounds over its key or a faint sub-octave under it; a tone with its odd harmonics
// or its own partial sounding at the read, and a read two octaves under, stay.
TEST (SteadyOctaves, ANoteReadUnderItsWholeToneTakesItsOctaveAndATonesOwnReadStays)
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3;
    struct Case
    {
        const char* what;
        int read;
        double seconds;
        std::vector<synth::Tone> tones; // onsets relative to the note's
        int expected;
    };
    const std::vector<Case> cases{
        {"short note, the octave's tone alone", 48, 0.12, {synth::toneOf (60, 0.0, 0.12, 0.3, 0.005, {0.5, 0.3, 0.2})}, 60},
        {"a fifth layer over the key",
         48,
         0.4,
         {synth::toneOf (60, 0.0, 0.4, 0.3, 0.005, {0.5, 0.3, 0.2}), synth::toneOf (67, 0.0, 0.4, 0.09, 0.005, {0.3})},
         60},
        {"weak fundamental, odd harmonics sounding",
         48,
         0.4,
         {synth::toneOf (48, 0.0, 0.4, 0.001, 0.005, {200.0, 120.0, 80.0, 60.0, 40.0})},
         48},
        {"hollow tone, its fundamental sounding", 48, 0.4, {synth::toneOf (48, 0.0, 0.4, 0.02, 0.005, {15.0, 0.0, 5.0})}, 48},
        // A faint sub-octave under the octave's tone, its own partial above the silence the tone
        // alone leaves but its odd harmonics far under the even ones; and a faint fundamental whose
        // odd harmonics sound, the read's own tone.
        {"the octave's tone over a faint sub-octave",
         48,
         0.4,
         {synth::toneOf (60, 0.0, 0.4, 0.3, 0.005, {0.5, 0.3, 0.2}),
          synth::toneOf (48, 0.0, 0.4, 0.009, 0.005, synth::sparseHarmonics ({{3, 1.0}, {5, 1.0}}))},
         60},
        {"faint fundamental, odd harmonics sounding",
         48,
         0.4,
         {synth::toneOf (48, 0.0, 0.4, 0.01, 0.005, {30.0, 15.0, 20.0, 10.0, 10.0, 5.0, 5.0})},
         48},
        {"read at its key", 60, 0.3, {synth::toneOf (60, 0.0, 0.3, 0.3, 0.005, {0.5, 0.3, 0.2})}, 60},
        {"read two octaves under", 36, 0.3, {synth::toneOf (60, 0.0, 0.3, 0.3, 0.005, {0.5, 0.3, 0.2})}, 36},
    };
    for (const auto& c : cases)
    {
        auto tones = c.tones;
        for (auto& t : tones)
            t.onset += kOnset;
        const auto samples = synth::render (tones, kOnset + c.seconds + 0.3, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (c.read, kOnset, kOnset + c.seconds)};
        raiseNotesReadUnderTheirWholeTone (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 1u) << c.what;
        EXPECT_EQ (notes[0].midiNote, c.expected) << c.what;
        EXPECT_NEAR (notes[0].startBeat, kOnset * 2.0, 1e-9) << c.what;
        EXPECT_NEAR (notes[0].lengthBeats, c.seconds * 2.0, 1e-9) << c.what;
    }
}

// The settled-tone reading alone leaves a note whose fifth layer sounds at the read's third
// harmonic: the whole-span reading is what moves it.
TEST (SteadyOctaves, AFifthLayerKeepsTheSettledReadingFromMovingANote)
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3, kSeconds = 0.4;
    const std::vector<synth::Tone> tones{synth::toneOf (60, kOnset, kSeconds, 0.3, 0.005, {0.5, 0.3, 0.2}),
                                         synth::toneOf (67, kOnset, kSeconds, 0.09, 0.005, {0.3})};
    const auto samples = synth::render (tones, kOnset + kSeconds + 0.3, kRate, 1e-4);
    std::vector<ExtractedNote> notes{jobtest::noteAt (48, kOnset, kOnset + kSeconds)};
    raiseNotesReadUnderTheirSteadyTone (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
    EXPECT_EQ (notes[0].midiNote, 48);
    raiseNotesReadUnderTheirWholeTone (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
    EXPECT_EQ (notes[0].midiNote, 60);
}

// A key a fourth over the last one, or a fifth under it, while the last key rings on: read at its
// octave under, whose third harmonic the ring's partial fills, it takes its key. A tone sounding its
// own partial at the read, and the same sound with no note before it to ring, keep their read.
TEST (SteadyOctaves, ANoteReadUnderItsToneWhereTheLastKeysRingFillsTheReadsThirdHarmonicTakesItsKey)
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3, kSeconds = 0.4;
    struct Case
    {
        const char* what;
        int key;         // the key played at kOnset
        int last;        // the key played before it, ringing on under it
        int read;        // the key the note was read at
        double ringLevel;                 // the last key's fundamental
        std::vector<double> ringHarmonics; // its partials 2, 3, ...
        double ownLevel; // a tone at the read under the key: 0 for none
        bool lastNote;   // whether the key before was found as a note
        int expected;
    };
    const Case cases[] = {
        // The ring's second partial on the read's third harmonic; then its fundamental.
        {"a fourth over the last key", 72, 67, 60, 0.2, {1.2, 0.2}, 0.0, true, 72},
        {"a fifth under the last key", 60, 67, 48, 0.45, {0.2}, 0.0, true, 60},
        {"the read's own tone sounding", 72, 67, 60, 0.2, {1.2, 0.2}, 0.05, true, 60},
        {"no note before to ring", 72, 67, 60, 0.2, {1.2, 0.2}, 0.0, false, 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<synth::Tone> tones{synth::toneOf (c.key, kOnset, kSeconds, 0.3, 0.005, {0.5, 0.3, 0.2}),
                                       // The last key, held to kOnset, then ringing through the note.
                                       synth::toneOf (c.last, 0.0, kOnset + kSeconds, c.ringLevel, 0.005, c.ringHarmonics)};
        if (c.ownLevel > 0.0)
            tones.push_back (synth::toneOf (c.read, kOnset, kSeconds, c.ownLevel, 0.005, {}));
        const auto samples = synth::render (tones, kOnset + kSeconds + 0.3, kRate, 1e-4);
        std::vector<ExtractedNote> notes;
        if (c.lastNote)
            notes.push_back (jobtest::noteAt (c.last, 0.0, kOnset));
        notes.push_back (jobtest::noteAt (c.read, kOnset, kOnset + kSeconds));
        // The whole-span reading alone leaves it: the ring's partial sounds at an odd harmonic.
        raiseNotesReadUnderTheirWholeTone (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        EXPECT_EQ (notes.back().midiNote, c.read);
        raiseNotesReadUnderTheirToneAndTheLastKeysRing (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                        0.0);
        ASSERT_EQ (notes.size(), c.lastNote ? 2u : 1u);
        EXPECT_EQ (notes.back().midiNote, c.expected);
        EXPECT_NEAR (notes.back().startBeat, kOnset * 2.0, 1e-9);
        EXPECT_NEAR (notes.back().lengthBeats, kSeconds * 2.0, 1e-9);
        if (c.lastNote)
        {
            EXPECT_EQ (notes.front().midiNote, c.last);
        }
    }
}

// A voice that sounds a rank an octave under every key, the rank outsounding the key in the
// upper part of its range where the notes are read at the rank: where the line's other notes
// show the rank as a lone partial under their read, such a note takes its key. A line without
// the rank, one whose partial under the read is a neighbour's ring or the third harmonic's
// fundamental, too few notes carrying it, and a note whose octave is weak, all keep their reads.
TEST (SteadyOctaves, ANoteReadAtTheRankItsVoiceSoundsAnOctaveUnderTakesItsKey)
{
    constexpr double kNoteSec = 0.4, kStepSec = 0.45;
    struct Case
    {
        const char* what;
        int lowNotes;        // notes from the range where the key outsounds the rank, read at their keys
        int highNotes;       // notes from the range where the rank is louder, read at the rank
        double lowRank;      // the rank's level under a low note (its octave, the strongest, at 1)
        double lowRankThird; // the rank's own third harmonic, at one and a half times the key
        double lowRingUnder; // a neighbour's ring at three quarters of a low note's key
        double highOctave;   // a high note's key over its rank (its octave at the read)
        bool moves;
    };
    const Case cases[] = {
        {"the rank under the line's low notes", 8, 4, 0.3, 0.05, 0.0, 0.8, true},
        {"a few low notes showing it", 3, 6, 0.3, 0.05, 0.0, 0.8, true},
        {"too small a share of the line", 3, 10, 0.3, 0.05, 0.0, 0.8, false},
        {"too few notes showing it", 2, 2, 0.3, 0.05, 0.0, 0.8, false},
        {"no rank under the low notes", 8, 4, 0.0, 0.0, 0.0, 0.8, false},
        {"a ring with the partial under", 8, 4, 0.3, 0.05, 0.3, 0.8, false},
        {"a fundamental's third harmonic", 8, 4, 0.3, 0.3, 0.0, 0.8, false},
        {"the high notes' octave weak", 8, 4, 0.3, 0.05, 0.0, 0.2, false},
    };
    const int lowKeys[] = {60, 62, 64, 65, 67, 63, 61, 66};
    const int highKeys[] = {69, 71, 72, 74, 70, 73};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<synth::Tone> tones;
        std::vector<ExtractedNote> notes;
        std::vector<int> keys;
        int low = 0, high = 0;
        double t = 0.3;
        // The line alternates between the ranges while both have notes left.
        while (low < c.lowNotes || high < c.highNotes)
        {
            const bool takeLow = low < c.lowNotes && (high >= c.highNotes || (low + high) % 2 == 0);
            if (takeLow)
            {
                const int key = lowKeys[low++ % 8];
                tones.push_back (rankedVoiceNote (key, t, kNoteSec, c.lowRank, c.lowRankThird));
                if (c.lowRingUnder > 0.0)
                    tones.push_back (synth::toneOf (key - 12 + 12.0 * std::log2 (1.5), t, kNoteSec,
                                                    0.2 * c.lowRingUnder, 0.005, {}));
                notes.push_back (jobtest::noteAt (key, t, t + kNoteSec));
                keys.push_back (key);
            }
            else
            {
                const int key = highKeys[high++ % 6];
                tones.push_back (
                    synth::toneOf (key - 12, t, kNoteSec, 0.2, 0.005, {c.highOctave, 0.22, 0.45, 0.0, 0.3, 0.0, 1.0}));
                notes.push_back (jobtest::noteAt (key - 12, t, t + kNoteSec));
                keys.push_back (c.moves ? key : key - 12);
            }
            t += kStepSec;
        }
        expectKeysAfterTheRankPass (tones, t + 0.3, notes, keys);
        for (size_t n = 0; n < notes.size(); ++n)
            EXPECT_NEAR (notes[n].lengthBeats, kNoteSec * 2.0, 1e-9) << "note " << n;
    }
}

// A fast run's short key read at the rank, its key's partial faint or its octave alone strong and
// the key before ringing at three quarters of the read, takes its key where the line's notes about
// that key show the rank. A key far from those notes, one note showing it there, a partial under
// the read, a faint key and octave, and a line without the rank all keep their reads.
TEST (SteadyOctaves, AShortKeyReadAtTheRankTheLineShowsAboutItsKeyTakesItsKey)
{
    constexpr double kNoteSec = 0.4, kShortSec = 0.1, kStepSec = 0.45;
    struct Case
    {
        const char* what;
        std::vector<int> lineKeys; // the line's notes read at their keys, the rank under each
        double lineRank;           // the rank's level under them (their keys' octave, the strongest, at 1)
        int shortKey;              // the short note's key; it is read an octave under
        double keyShare;           // its key's partial over its rank's
        double octaveShare;        // its key's octave over its rank's
        double underShare;         // a partial an octave under the read, over the rank's
        bool moves;
    };
    const std::vector<int> around62{60, 61, 62, 63, 64};
    const Case cases[] = {
        {"the rank about the key, the key faint", around62, 0.3, 62, 0.3, 1.0, 0.0, true},
        {"the rank about the key, its octave alone", around62, 0.3, 61, 0.05, 1.0, 0.0, true},
        {"the key far from the notes showing the rank", around62, 0.3, 70, 0.3, 1.0, 0.0, false},
        {"one note about the key showing it", {56, 57, 58, 62, 67, 68}, 0.3, 62, 0.3, 1.0, 0.0, false},
        {"a partial under the read", around62, 0.3, 62, 0.3, 1.0, 0.3, false},
        {"the key and its octave faint", around62, 0.3, 62, 0.05, 0.05, 0.0, false},
        {"no rank under the line", around62, 0.0, 62, 0.3, 1.0, 0.0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<synth::Tone> tones;
        std::vector<ExtractedNote> notes;
        std::vector<int> keys;
        double t = 0.3;
        for (size_t k = 0; k < c.lineKeys.size(); ++k)
        {
            const int key = c.lineKeys[k];
            tones.push_back (rankedVoiceNote (key, t, kNoteSec, c.lineRank, 0.05));
            notes.push_back (jobtest::noteAt (key, t, t + kNoteSec));
            keys.push_back (key);
            t += kStepSec;
            if (k == 1)
            {
                // The short key, its rank loud and the key before still ringing under it.
                const int read = c.shortKey - 12;
                tones.push_back (synth::toneOf (read, t, kShortSec, 0.2, 0.005, {c.keyShare, 0.1, c.octaveShare}));
                tones.push_back (synth::toneOf (read - 12.0 + 12.0 * std::log2 (1.5), t, kShortSec, 0.06, 0.005, {}));
                if (c.underShare > 0.0)
                    tones.push_back (synth::toneOf (read - 12, t, kShortSec, 0.2 * c.underShare, 0.005, {}));
                notes.push_back (jobtest::noteAt (read, t, t + kShortSec));
                keys.push_back (c.moves ? c.shortKey : read);
                t += kShortSec + 0.05;
            }
        }
        expectKeysAfterTheRankPass (tones, t + 0.3, notes, keys);
    }
}

// A run's short key read at its octave, the strongest partial of a voice that sounds a rank an
// octave under every key, sounds both its key and the rank under the read, which no key of that
// voice does: where the line's notes about its key show the rank it takes its key. A longer note,
// a read whose rank alone sounds under it, a key far from the notes showing the rank and a faint
// key all keep their reads.
TEST (SteadyOctaves, AShortKeyReadAtItsOctaveOverItsKeyAndRankTakesItsKey)
{
    constexpr double kNoteSec = 0.4, kStepSec = 0.45;
    struct Case
    {
        const char* what;
        int key;          // the short note's key; it is read an octave over
        double seconds;   // its length
        double rankShare; // its rank, an octave under the key, over the read's own partial
        double keyShare;  // its key's partial over the read's
        bool moves;
    };
    const Case cases[] = {
        {"a short key over its key and rank", 62, 0.1, 0.3, 0.3, true},
        {"a short key over its key and rank, under the key", 63, 0.12, 0.15, 0.5, true},
        {"a longer note", 62, 0.3, 0.3, 0.3, false},
        {"the rank alone under the read", 62, 0.1, 0.0, 0.3, false},
        {"the key far from the notes showing the rank", 70, 0.1, 0.3, 0.3, false},
        {"the key faint", 62, 0.1, 0.3, 0.05, false},
    };
    const int lineKeys[] = {60, 61, 62, 63, 64};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<synth::Tone> tones;
        std::vector<ExtractedNote> notes;
        std::vector<int> keys;
        double t = 0.3;
        for (int k = 0; k < 5; ++k)
        {
            const int key = lineKeys[k];
            tones.push_back (rankedVoiceNote (key, t, kNoteSec, 0.3, 0.05));
            notes.push_back (jobtest::noteAt (key, t, t + kNoteSec));
            keys.push_back (key);
            t += kStepSec;
            if (k == 1)
            {
                // The short note as a series on the rank: its key the second harmonic, the read the fourth.
                const double rank = std::max (c.rankShare, 1e-4);
                tones.push_back (synth::toneOf (c.key - 12, t, c.seconds, 0.2 * rank, 0.005,
                                                {c.keyShare / rank, 0.0, 1.0 / rank}));
                notes.push_back (jobtest::noteAt (c.key + 12, t, t + c.seconds));
                keys.push_back (c.moves ? c.key : c.key + 12);
                t += c.seconds + 0.05;
            }
        }
        expectKeysAfterTheRankPass (tones, t + 0.3, notes, keys);
    }
}

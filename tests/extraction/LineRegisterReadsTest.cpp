// A note read an octave, a twelfth or two octaves from the key it sounds, far outside the register
// the rest of its line keeps to, takes that key; a note read at a high partial, farther out than
// any interval reaches, takes the key of the line that partial belongs to, even where a run of
// such reads would widen the line's register; a real leap far from the line, whose own partials
// sound at its read (even weakly, under a strong octave), and a line too short to name a register
// keep their reads.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/LineRegisterReads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kNoteSec = 0.3, kFirst = 0.3;

    struct Line
    {
        std::vector<float> samples;
        std::vector<ExtractedNote> notes;
    };

    // The line's keys, one note each kNoteSec apart, the one at `odd` sounding `sounded` and read
    // at `read`; the rest read at their keys.
    Line lineWith (const std::vector<int>& keys, size_t odd, int sounded, int read,
                   double oddLevel = 0.3, std::vector<double> oddHarmonics = {0.5, 0.3, 0.2})
    {
        Line line;
        std::vector<synth::Tone> tones;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const double t0 = kFirst + kNoteSec * (double)i;
            const int key = i == odd ? sounded : keys[i];
            tones.push_back (i == odd ? synth::toneOf (key, t0, kNoteSec, oddLevel, 0.01, oddHarmonics)
                                      : synth::toneOf (key, t0, kNoteSec, 0.3, 0.01, {0.5, 0.3, 0.2}));
            line.notes.push_back (jobtest::noteAt (i == odd ? read : keys[i], t0, t0 + kNoteSec));
        }
        line.samples = synth::render (tones, kFirst + kNoteSec * (double)keys.size() + 0.3, kRate, 1e-4);
        return line;
    }
} // namespace

TEST (LineRegisterReads, AReadFarOutsideItsLineTakesTheKeyItsSoundNamesAndARealLeapStays)
{
    const std::vector<int> keys{62, 64, 65, 67, 69, 67, 65, 64, 62, 64, 65};
    struct Case
    {
        const char* what;
        int sounded, read, expected;
    };
    const Case cases[] = {
        {"a twelfth under the key", 64, 45, 64},
        {"an octave under the key", 65, 53, 65},
        {"two octaves over the key", 64, 88, 64},
        // A tone of its own far under the line: its partials sound at its read, not a key's above.
        {"a real low note", 45, 45, 45},
        {"read at its key", 67, 67, 67},
    };
    for (const auto& c : cases)
    {
        auto line = lineWith (keys, 5, c.sounded, c.read);
        moveNotesReadFarOutsideTheirLineToTheKeyTheySound (line.notes, line.samples.data(), (int64_t)line.samples.size(),
                                                           kRate, kTempo, 0.0);
        ASSERT_EQ (line.notes.size(), keys.size()) << c.what;
        EXPECT_EQ (line.notes[5].midiNote, c.expected) << c.what;
        EXPECT_NEAR (line.notes[5].startBeat, (kFirst + 5 * kNoteSec) * 2.0, 1e-9) << c.what;
        for (size_t i = 0; i < keys.size(); ++i)
            if (i != 5u)
            {
                EXPECT_EQ (line.notes[i].midiNote, keys[i]) << c.what << ", note " << i;
            }
    }
}

// A low church-organ key sounds three ranks an octave apart: its 16-foot rank, its own 8-foot
// fundamental and its 4-foot octave, the strongest, none with more than a trace of a third. Read
// at the lowest rank, far under the line, the sum two octaves up is the largest, but the key is
// the rank between. A tone read two octaves under it, with nothing or only a sub-octave layer
// between, takes its own pitch.
TEST (LineRegisterReads, ALowOrganKeyReadAtItsLowestRankTakesTheMiddleRank)
{
    const std::vector<int> keys{62, 64, 65, 67, 69, 67, 65, 64, 62, 64, 65};
    struct Case
    {
        const char* what;
        int sounded;                                  // the tone's fundamental
        double level;                                 // of that fundamental
        std::vector<std::pair<int, double>> partials; // its upper partials over it
        int read, expected;
    };
    const Case cases[] = {
        {"three ranks, the octave the strongest", 41, 0.1, {{2, 0.9}, {4, 3.0}, {6, 0.15}, {8, 0.4}, {16, 0.9}}, 41, 53},
        {"... the lowest rank as loud as the octave", 41, 0.25, {{2, 0.4}, {4, 1.0}, {6, 0.05}, {8, 0.15}, {16, 0.3}}, 41, 53},
        {"... a key higher", 43, 0.1, {{2, 0.9}, {4, 3.0}, {6, 0.15}, {8, 0.4}, {16, 0.9}}, 43, 55},
        {"a tone read two octaves under it", 65, 0.3, {{2, 0.5}, {3, 0.3}, {4, 0.2}}, 41, 65},
        // The octave under the tone sounds, but nothing under that, where the read lies.
        {"... over a sub-octave layer", 53, 0.1, {{2, 3.0}, {4, 1.5}, {6, 0.9}, {8, 0.6}}, 41, 65},
    };
    for (const auto& c : cases)
    {
        auto line = lineWith (keys, 5, c.sounded, c.read, c.level, synth::sparseHarmonics (c.partials));
        moveNotesReadFarOutsideTheirLineToTheKeyTheySound (line.notes, line.samples.data(), (int64_t)line.samples.size(),
                                                           kRate, kTempo, 0.0);
        ASSERT_EQ (line.notes.size(), keys.size()) << c.what;
        EXPECT_EQ (line.notes[5].midiNote, c.expected) << c.what;
        for (size_t i = 0; i < keys.size(); ++i)
            if (i != 5u)
            {
                EXPECT_EQ (line.notes[i].midiNote, keys[i]) << c.what << ", note " << i;
            }
    }
}

TEST (LineRegisterReads, ALineTooShortToNameARegisterKeepsItsReads)
{
    const std::vector<int> keys{62, 64, 65, 67, 65, 64};
    auto line = lineWith (keys, 3, 64, 45);
    moveNotesReadFarOutsideTheirLineToTheKeyTheySound (line.notes, line.samples.data(), (int64_t)line.samples.size(),
                                                       kRate, kTempo, 0.0);
    ASSERT_EQ (line.notes.size(), keys.size());
    EXPECT_EQ (line.notes[3].midiNote, 45);
}

// A real note far under the line whose fundamental and odd harmonics are weak beside its octave
// sums a little more at that octave than at its read; an octave read that far off sums about twice.
TEST (LineRegisterReads, ARealNoteUnderAStrongOctaveKeepsItsRead)
{
    const std::vector<int> keys{62, 64, 65, 67, 69, 67, 65, 64, 62, 64, 65};
    auto line = lineWith (keys, 5, 50, 50, 0.1, {3.0, 1.0, 1.5});
    moveNotesReadFarOutsideTheirLineToTheKeyTheySound (line.notes, line.samples.data(), (int64_t)line.samples.size(),
                                                       kRate, kTempo, 0.0);
    ASSERT_EQ (line.notes.size(), keys.size());
    EXPECT_EQ (line.notes[5].midiNote, 50);
}

namespace
{
    // A voice whose eighth partial is loud, as a slapped or driven string's upper partials are.
    const std::vector<double> kLoudEighth{0.5, 0.3, 0.2, 0.15, 0.1, 0.1, 0.9};

    // The line's keys, one note each kNoteSec apart; those in sounded sound their keys with a loud
    // eighth partial and are read three octaves up, at it; the rest are read at their keys.
    Line lineReadAtEighths (const std::vector<int>& keys, const std::vector<size_t>& sounded)
    {
        Line line;
        std::vector<synth::Tone> tones;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const double t0 = kFirst + kNoteSec * (double)i;
            const bool odd = std::find (sounded.begin(), sounded.end(), i) != sounded.end();
            tones.push_back (synth::toneOf (keys[i], t0, kNoteSec, 0.3, 0.01, odd ? kLoudEighth : std::vector<double>{0.5, 0.3, 0.2}));
            line.notes.push_back (jobtest::noteAt (odd ? keys[i] + 36 : keys[i], t0, t0 + kNoteSec));
        }
        line.samples = synth::render (tones, kFirst + kNoteSec * (double)keys.size() + 0.3, kRate, 1e-4);
        return line;
    }
} // namespace

// Three octaves is past every interval a wrong period reads at: only the key the partial belongs
// to, found among the line's own, mends the read.
TEST (LineRegisterReads, AReadAtAHighPartialFarOutsideItsLineTakesTheKeyOfTheLineItBelongsTo)
{
    const std::vector<int> keys{62, 64, 65, 67, 69, 64, 65, 64, 62, 64, 65};
    auto line = lineReadAtEighths (keys, {5});
    ASSERT_EQ (line.notes[5].midiNote, 100);
    moveNotesReadFarOutsideTheirLineToTheKeyTheySound (line.notes, line.samples.data(), (int64_t)line.samples.size(),
                                                       kRate, kTempo, 0.0);
    ASSERT_EQ (line.notes.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ (line.notes[i].midiNote, keys[i]) << "note " << i;
    EXPECT_NEAR (line.notes[5].startBeat, (kFirst + 5 * kNoteSec) * 2.0, 1e-9);
    EXPECT_NEAR (line.notes[5].centsOffset, 0.0, 1e-9);
}

// Reads at the partials of three run notes in a row are a quarter of the others' pitches: the
// highest tenth of the line holds two of them, so the register is read from the notes near the
// line's median.
TEST (LineRegisterReads, ARunOfReadsAtHighPartialsIsMendedThoughItWidensTheLinesRegister)
{
    const std::vector<int> keys{62, 64, 65, 67, 64, 65, 67, 64, 62, 64, 65};
    auto line = lineReadAtEighths (keys, {4, 5, 6});
    moveNotesReadFarOutsideTheirLineToTheKeyTheySound (line.notes, line.samples.data(), (int64_t)line.samples.size(),
                                                       kRate, kTempo, 0.0);
    ASSERT_EQ (line.notes.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ (line.notes[i].midiNote, keys[i]) << "note " << i;
}

// A real note three octaves over the line sums several times more at its own key than at the
// line's key whose eighth partial it would be.
TEST (LineRegisterReads, ARealNoteFarOverTheLineKeepsItsRead)
{
    const std::vector<int> keys{62, 64, 65, 67, 69, 67, 65, 64, 62, 64, 65};
    auto line = lineWith (keys, 5, 100, 100);
    moveNotesReadFarOutsideTheirLineToTheKeyTheySound (line.notes, line.samples.data(), (int64_t)line.samples.size(),
                                                       kRate, kTempo, 0.0);
    ASSERT_EQ (line.notes.size(), keys.size());
    EXPECT_EQ (line.notes[5].midiNote, 100);
}

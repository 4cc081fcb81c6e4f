// A lead whose key sounds with a second voice a fourth under it, the two as loud, read at the lower
// voice, takes the key; a lone tone, a low tone whose third and fourth harmonics make the same pair,
// a note under an earlier one still ringing a fourth up and a faint read under a loud tone a fourth
// up keep their read. A run's note too short to have a body past its chiff, the key a fourth under
// the note before (whose lower voice lay on it) and a layer whose upper octave is weak take the key;
// an upper voice with hardly any octave does not. A read an octave under the lower voice takes the
// key too; a lone tone read an octave under keeps its read.
//
// On a line whose notes often sound the pair, a note whose pair is mixed unevenly, whose read has
// the last note's lower voice ringing at two thirds of it, or that follows as loud a pair a fourth
// up, takes the key too, as do one whose upper voice sounds at 0.4 of the lower and one over a ring a
// fourth under the read at just over half the lower voice, as long as nothing sounds a fourth under the
// read as loud as the lower voice; the same notes on a
// line of lone tones, a line of low tones, a line of bells, a key a fourth under a ringing layered
// key and a short layered line keep their reads. A run again reads the first run's verdict on the
// line.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/LayeredFourths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

TEST (LayeredFourths, ANoteReadAtTheLowerVoiceOfALayeredFourthTakesTheUpperOne)
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3;
    const double fourthUnder = 12.0 * std::log2 (3.0 / 4.0);
    enum class Voice
    {
        Layered,    // the key with a voice a fourth under it, each with its octave
        Repeated,   // the same layered key sounding just before, struck again
        Lone,       // the read's own harmonic tone
        LowTone,    // one tone whose third and fourth harmonics lie at the read and a fourth up
        UnderARing, // the lower voice alone under an earlier note a fourth up still ringing
        FaintRead,  // the read's partial faint under a loud tone a fourth up: no even layer
        RunNote,    // layered, the run's next layered note (two semitones up) straight after it
        AfterAFourthUp, // layered, after a softer layered note a fourth up, whose lower voice is this key
        UpperOctave,    // layered, the upper voice's octave at the share given
    };
    struct Case
    {
        const char* what;
        Voice voice;
        int key;        // the upper voice's key (the low tone's fourth harmonic)
        double seconds; // the note's length
        int expected;
        double octave = 0.45; // the upper voice's octave, against its fundamental
        int read = -5;        // where the note is read, from the key
    };
    const Case cases[] = {
        {"layered, middle", Voice::Layered, 69, 0.3, 69},
        {"layered, low", Voice::Layered, 55, 0.4, 55},
        {"layered, a run's short note", Voice::Layered, 74, 0.1, 74},
        {"layered, struck again", Voice::Repeated, 67, 0.3, 67},
        {"lone tone", Voice::Lone, 64, 0.3, 64 - 5},
        {"low tone's third and fourth harmonics", Voice::LowTone, 69, 0.3, 69 - 5},
        {"under a ring a fourth up", Voice::UnderARing, 69, 0.3, 69 - 5},
        {"faint read under a tone a fourth up", Voice::FaintRead, 62, 0.3, 62 - 5},
        {"layered, too short to measure", Voice::Layered, 69, 0.05, 69 - 5},
        {"layered, a run's note too short for a body", Voice::RunNote, 69, 0.07, 69},
        {"layered, a low run's note too short for a body", Voice::RunNote, 57, 0.065, 57},
        {"lone tone, a run's short note", Voice::Lone, 64, 0.07, 64 - 5},
        {"layered, a fourth under the note before", Voice::AfterAFourthUp, 67, 0.3, 67},
        {"layered, the upper octave weak", Voice::UpperOctave, 69, 0.3, 69, 0.17},
        {"layered, the upper octave hardly sounding", Voice::UpperOctave, 69, 0.3, 69 - 5, 0.08},
        {"layered, read an octave under its lower voice", Voice::Layered, 69, 0.3, 69, 0.45, -17},
        {"lone tone, read an octave under", Voice::Lone, 64, 0.3, 64 - 17, 0.45, -17},
    };
    for (const auto& c : cases)
    {
        const double lower = c.key + fourthUnder;
        std::vector<synth::Tone> tones;
        switch (c.voice)
        {
            case Voice::Layered:
                tones.push_back (synth::toneOf (c.key, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                break;
            case Voice::Repeated:
                for (const double onset : {0.0, kOnset})
                {
                    const double seconds = onset < kOnset ? kOnset - 0.01 : c.seconds;
                    tones.push_back (synth::toneOf (c.key, onset, seconds, 0.2, 0.005, {0.45}));
                    tones.push_back (synth::toneOf (lower, onset, seconds, 0.2, 0.005, {0.45}));
                }
                break;
            case Voice::Lone:
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.5, 0.3, 0.2}));
                break;
            case Voice::LowTone:
                // Its fundamental and second harmonic sound, more weakly, under the pair.
                tones.push_back (synth::toneOf (c.key - 24.0, kOnset, c.seconds, 0.05, 0.005,
                                                {1.0, 4.0, 4.0, 0.5, 1.6, 0.3, 1.6}));
                break;
            case Voice::UnderARing:
                tones.push_back (synth::toneOf (c.key, 0.0, kOnset + c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                break;
            case Voice::FaintRead:
                tones.push_back (synth::toneOf (c.key, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.06, 0.005, {0.45}));
                break;
            case Voice::RunNote:
                tones.push_back (synth::toneOf (c.key, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (c.key + 2.0, kOnset + c.seconds, 0.1, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower + 2.0, kOnset + c.seconds, 0.1, 0.2, 0.005, {0.45}));
                break;
            case Voice::AfterAFourthUp:
                // The note before sounds this key as its lower voice, at 0.6 of the new attack.
                tones.push_back (synth::toneOf (c.key - fourthUnder, 0.0, kOnset - 0.01, 0.12, 0.005, {0.45}));
                tones.push_back (synth::toneOf (c.key, 0.0, kOnset - 0.01, 0.12, 0.005, {0.45}));
                tones.push_back (synth::toneOf (c.key, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                break;
            case Voice::UpperOctave:
                tones.push_back (synth::toneOf (c.key, kOnset, c.seconds, 0.2, 0.005, {c.octave}));
                tones.push_back (synth::toneOf (lower, kOnset, c.seconds, 0.2, 0.005, {0.45}));
                break;
        }
        const auto samples = synth::render (tones, kOnset + c.seconds + 0.3, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (c.key + c.read, kOnset, kOnset + c.seconds)};
        raiseNotesReadUnderALayeredFourth (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 1u) << c.what;
        EXPECT_EQ (notes[0].midiNote, c.expected) << c.what;
        EXPECT_NEAR (notes[0].startBeat, kOnset * 2.0, 1e-9) << c.what;
        EXPECT_NEAR (notes[0].lengthBeats, c.seconds * 2.0, 1e-9) << c.what;
    }
}

namespace
{
    constexpr double kLineRate = 48000.0, kLineTempo = 120.0;
    constexpr double kLineNoteSec = 0.3, kLineStepSec = 0.5, kLineFirstSec = 0.3;
    const double kFourthUnder = 12.0 * std::log2 (3.0 / 4.0);

    // One layered key: the key and the voice a fourth under it, each with its octave.
    void addLayeredKey (std::vector<synth::Tone>& tones, double key, double onset, double seconds,
                        double keyLevel = 0.2, double lowerLevel = 0.2)
    {
        tones.push_back (synth::toneOf (key, onset, seconds, keyLevel, 0.005, {0.45}));
        tones.push_back (synth::toneOf (key + kFourthUnder, onset, seconds, lowerLevel, 0.005, {0.45}));
    }

    // A bell's strike: its hum, prime, tierce, quint and nominal, dying away.
    void addBell (std::vector<synth::Tone>& tones, double prime, double onset, double seconds)
    {
        const std::pair<double, double> partials[] = {{-12.0, 0.1}, {0.0, 0.2}, {3.16, 0.12}, {7.02, 0.08}, {12.0, 0.15}};
        for (const auto& [above, level] : partials)
        {
            auto t = synth::toneOf (prime + above, onset, seconds, level, 0.002, {});
            t.decaySec = 0.4;
            tones.push_back (t);
        }
    }
} // namespace

TEST (LayeredFourths, OnALineWhoseNotesSoundThePairAWeakerPairTakesTheKey)
{
    enum class Line
    {
        Layered,      // every note the layered pair, read at the lower voice
        ShortLayered, // only three such notes before the last one: each takes its key, the line is no proof
        Lone,         // lone harmonic tones read at their keys
        LowTones,     // low tones whose third and fourth harmonics sound, read at the third
        Bells,        // bells read at their primes
    };
    enum class Last
    {
        Even,          // the layered pair, as loud
        Uneven,        // the layered pair, the key at 0.6 of the lower voice
        RingUnder,     // the layered pair, the note before's lower voice (an octave under the key) ringing on
        FourthDown,    // the layered pair a fourth under the note before, whose pair rings on over it
        HeldFourthDown, // the same, legato, the tone the two pairs share held through
        AfterAFourthUp, // the layered pair after a pair as loud a fourth up, whose lower voice is this key
        WeakUpper,     // the layered pair, the key at the share given of the lower voice
        RingFourthUnder, // the layered pair over a tone ringing on a fourth under the read, at the share given
        LegatoFourth,  // a lone tone a fourth under the lone tone before, that holds on into it
        LowTone,       // a low tone as the line's
        Bell,          // a bell as the line's
    };
    struct Case
    {
        const char* what;
        Line line;
        Last last;
        int key;      // where the last note's sound puts its key (the upper voice, or the read)
        int read;     // where it is read
        int expected;
        bool layered; // the verdict on the line
        double level = 0.0; // the weak key's or the ringing tone's level against the lower voice's
    };
    const Case cases[] = {
        {"layered line, even pair", Line::Layered, Last::Even, 72, 67, 72, true},
        {"layered line, uneven pair", Line::Layered, Last::Uneven, 72, 67, 72, true},
        {"layered line, the last lower voice ringing at two thirds", Line::Layered, Last::RingUnder, 72, 67, 72, true},
        {"layered line, a fourth down under the ringing pair", Line::Layered, Last::FourthDown, 67, 67, 67, true},
        {"layered line, a fourth down legato, the shared tone held", Line::Layered, Last::HeldFourthDown, 67, 67, 67, true},
        {"layered line, after as loud a pair a fourth up", Line::Layered, Last::AfterAFourthUp, 72, 67, 72, true},
        {"layered line, the key at 0.4 of the lower voice", Line::Layered, Last::WeakUpper, 72, 67, 72, true, 0.4},
        {"layered line, a ring a fourth under the read at 0.55", Line::Layered, Last::RingFourthUnder, 72, 67, 72, true, 0.55},
        {"layered line, a ring a fourth under the read as loud", Line::Layered, Last::RingFourthUnder, 72, 67, 67, true, 1.0},
        {"lone line, the key at 0.4 of the lower voice", Line::Lone, Last::WeakUpper, 72, 67, 67, false, 0.4},
        {"lone line, after as loud a pair a fourth up", Line::Lone, Last::AfterAFourthUp, 72, 67, 67, false},
        {"short layered line, uneven pair", Line::ShortLayered, Last::Uneven, 72, 67, 67, false},
        {"lone line, even pair", Line::Lone, Last::Even, 72, 67, 72, false},
        {"lone line, uneven pair", Line::Lone, Last::Uneven, 72, 67, 67, false},
        {"lone line, the last lower voice ringing at two thirds", Line::Lone, Last::RingUnder, 72, 67, 67, false},
        {"lone line, a fourth down legato", Line::Lone, Last::LegatoFourth, 67, 67, 67, false},
        {"low tones", Line::LowTones, Last::LowTone, 72, 67, 67, false},
        {"bells", Line::Bells, Last::Bell, 67, 67, 67, false},
    };
    const int lineKeys[] = {62, 64, 65, 69, 72 - 7};
    for (const auto& c : cases)
    {
        std::vector<synth::Tone> tones;
        std::vector<ExtractedNote> notes;
        std::vector<int> expected;
        const int lineNotes = c.line == Line::ShortLayered ? 3 : 5;
        for (int i = 0; i < lineNotes; ++i)
        {
            const int key = lineKeys[5 - lineNotes + i];
            const double onset = kLineFirstSec + kLineStepSec * i;
            const double from = onset, to = onset + kLineNoteSec;
            switch (c.line)
            {
                case Line::Layered:
                case Line::ShortLayered:
                    addLayeredKey (tones, key, onset, kLineNoteSec);
                    notes.push_back (jobtest::noteAt (key - 5, from, to));
                    expected.push_back (key);
                    break;
                case Line::Lone:
                    tones.push_back (synth::toneOf (key, onset, kLineNoteSec, 0.2, 0.005, {0.5, 0.3, 0.2}));
                    notes.push_back (jobtest::noteAt (key, from, to));
                    expected.push_back (key);
                    break;
                case Line::LowTones:
                    tones.push_back (synth::toneOf (key - 24.0, onset, kLineNoteSec, 0.05, 0.005,
                                                    {1.0, 4.0, 4.0, 0.5, 1.6, 0.3, 1.6}));
                    notes.push_back (jobtest::noteAt (key - 5, from, to));
                    expected.push_back (key - 5);
                    break;
                case Line::Bells:
                    addBell (tones, key, onset, kLineNoteSec);
                    notes.push_back (jobtest::noteAt (key, from, to));
                    expected.push_back (key);
                    break;
            }
        }
        const double lastOnset = kLineFirstSec + kLineStepSec * lineNotes;
        const double beforeOnset = lastOnset - kLineStepSec;
        switch (c.last)
        {
            case Last::Even:
                addLayeredKey (tones, c.key, lastOnset, kLineNoteSec);
                break;
            case Last::Uneven:
                addLayeredKey (tones, c.key, lastOnset, kLineNoteSec, 0.12, 0.2);
                break;
            case Last::RingUnder:
                // The line's last note lies a fifth under this key: its lower voice, an octave under
                // this key, rings on through the rest and this note.
                addLayeredKey (tones, c.key, lastOnset, kLineNoteSec);
                tones.push_back (synth::toneOf (c.key - 12.0, beforeOnset + kLineNoteSec, kLineStepSec, 0.06, 0.005, {0.45}));
                break;
            case Last::FourthDown:
                // The pair a fourth up (the key and this note's read) rings on over this one.
                addLayeredKey (tones, c.key + 5, beforeOnset + kLineNoteSec, kLineStepSec, 0.15, 0.15);
                addLayeredKey (tones, c.key, lastOnset, kLineNoteSec);
                break;
            case Last::HeldFourthDown:
                // The pair a fourth up holds its upper voice into this note, and its lower voice,
                // this key, on through it.
                tones.push_back (synth::toneOf (c.key + 5, beforeOnset + kLineNoteSec, kLineStepSec - kLineNoteSec + 0.15,
                                                0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (c.key, beforeOnset + kLineNoteSec, kLineStepSec, 0.2, 0.005, {0.45}));
                tones.push_back (synth::toneOf (c.key + kFourthUnder, lastOnset, kLineNoteSec, 0.2, 0.005, {0.45}));
                break;
            case Last::AfterAFourthUp:
                addLayeredKey (tones, c.key + 5, beforeOnset + kLineNoteSec, kLineStepSec - kLineNoteSec - 0.01);
                addLayeredKey (tones, c.key, lastOnset, kLineNoteSec);
                break;
            case Last::WeakUpper:
                addLayeredKey (tones, c.key, lastOnset, kLineNoteSec, 0.2 * c.level, 0.2);
                break;
            case Last::RingFourthUnder:
                // A tone a fourth under the read, from the rest before on through this note, where a
                // key read right would sound its own lower voice.
                addLayeredKey (tones, c.key, lastOnset, kLineNoteSec);
                tones.push_back (synth::toneOf (c.read + kFourthUnder, beforeOnset + kLineNoteSec,
                                                lastOnset - beforeOnset, 0.2 * c.level, 0.005, {}));
                break;
            case Last::LegatoFourth:
                tones.push_back (synth::toneOf (c.key + 5, beforeOnset + kLineNoteSec, kLineStepSec - kLineNoteSec + 0.15,
                                                0.2, 0.005, {0.5, 0.3, 0.2}));
                tones.push_back (synth::toneOf (c.key, lastOnset, kLineNoteSec, 0.2, 0.005, {0.5, 0.3, 0.2}));
                break;
            case Last::LowTone:
                tones.push_back (synth::toneOf (c.key - 24.0, lastOnset, kLineNoteSec, 0.05, 0.005,
                                                {1.0, 4.0, 4.0, 0.5, 1.6, 0.3, 1.6}));
                break;
            case Last::Bell:
                addBell (tones, c.key, lastOnset, kLineNoteSec);
                break;
        }
        notes.push_back (jobtest::noteAt (c.read, lastOnset, lastOnset + kLineNoteSec));
        expected.push_back (c.expected);
        const auto samples = synth::render (tones, lastOnset + kLineNoteSec + 0.3, kLineRate, 1e-4);
        LayeredLineVoice voice;
        raiseNotesReadUnderALayeredFourth (notes, samples.data(), (int64_t)samples.size(), kLineRate, kLineTempo,
                                           0.0, &voice);
        EXPECT_TRUE (voice.known) << c.what;
        EXPECT_EQ (voice.layered, c.layered) << c.what;
        ASSERT_EQ (notes.size(), expected.size()) << c.what;
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ (notes[i].midiNote, expected[i]) << c.what << ", note " << i;
    }
}

TEST (LayeredFourths, ARunAgainReadsTheFirstRunsVerdictOnTheLine)
{
    constexpr double kOnset = 0.3;
    struct Case
    {
        const char* what;
        bool known, layered; // the verdict handed in
        double keyLevel;     // the key's level over the lower voice's 0.2
        int expected;        // from the lower voice's key
    };
    const Case cases[] = {
        {"layered line, uneven pair", true, true, 0.12, 5},
        {"layered line, even pair", true, true, 0.2, 5},
        {"plain line, even pair", true, false, 0.2, 0},
        {"unknown, uneven pair", false, false, 0.12, 0},
        {"unknown, even pair", false, false, 0.2, 5},
    };
    for (const auto& c : cases)
    {
        constexpr int lower = 64;
        std::vector<synth::Tone> tones;
        addLayeredKey (tones, lower + 5, kOnset, kLineNoteSec, c.keyLevel, 0.2);
        const auto samples = synth::render (tones, kOnset + kLineNoteSec + 0.3, kLineRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (lower, kOnset, kOnset + kLineNoteSec)};
        LayeredLineVoice voice{c.known, c.layered};
        raiseNotesReadUnderALayeredFourth (notes, samples.data(), (int64_t)samples.size(), kLineRate, kLineTempo,
                                           0.0, &voice);
        ASSERT_EQ (notes.size(), 1u) << c.what;
        EXPECT_EQ (notes[0].midiNote, lower + c.expected) << c.what;
        // A verdict handed in stays; one found is kept (a lone note is no line).
        EXPECT_TRUE (voice.known) << c.what;
        EXPECT_EQ (voice.layered, c.known && c.layered) << c.what;
    }
}

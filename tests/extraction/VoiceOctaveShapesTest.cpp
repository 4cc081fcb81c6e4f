// A note read an octave off its key, whose sound taken at the other octave has the shape of the
// take's notes there and nothing like theirs at the read, moves to its key, up or down. The same
// note read right, a low key read right among the voice's low notes, a low key of a voice that
// sounds there much as it does an octave over, keys of other voices read an octave off, and a read
// with too few of the take's notes near it to learn the voice from stay. Where the register sounds
// much like the misread, the take's other notes at the read's key tell it, and it moves to the
// notes at the key an octave over (or to that register); with no other note at the read's key, read
// right, sounding as its key's other notes do, or an octave under the note just before, it stays. A
// held note whose later part is the voice's key an octave off, played legato, splits there; a key
// held alone, a later part too short to read, and a later key whose octave the take does not visit
// stay one note.

#include "VoiceLineTakes.h"
#include "extraction/VoiceOctaveShapes.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kShapeRate = 48000.0;
    // A clarinet-like voice: strong odd harmonics over faint even ones, the same at every key.
    const std::vector<double> kReedPartials {0.04, 0.5, 0.04, 0.3, 0.03};
    // Other voices' keys: a bare fundamental with a faint second harmonic, and a bright tone
    // whose even harmonics stand over its odd ones.
    const std::vector<double> kFlutePartials {0.1};
    const std::vector<double> kBrightPartials {0.5, 0.1, 0.3, 0.05, 0.2};

    // A key of about the same loudness whatever its partials: fundamentalAmplitude is the
    // fundamental's peak, the partials relative to it.
    synth::Tone shapedKey (double midi, std::vector<double> partials = kReedPartials, double fundamentalAmplitude = 0.3)
    {
        return synth::toneOf (midi, 0.0, 0.3, fundamentalAmplitude, 0.01, std::move (partials));
    }
    // A low organ key whose octave rank drowns its unison: its even harmonics sound the reed's
    // shape an octave over, its own partial and odd harmonics faint.
    synth::Tone octaveRankKey (double midi)
    {
        return shapedKey (midi,
                          synth::sparseHarmonics ({{2, 20.0}, {3, 0.5}, {4, 0.8}, {6, 10.0}, {8, 0.8}, {10, 6.0},
                                                   {12, 0.6}}),
                          0.015);
    }

    struct ShapeCase
    {
        const char* what;
        std::vector<int> lowLine, highLine; // the voice's notes before and after the tested one
        synth::Tone tested;
        int testedRead;
        int expectedKey;
        bool lowLineOnOctaveRank = false;
    };

    template <size_t N>
    void expectTestedKeys (const ShapeCase (&cases)[N])
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            VoiceLine line;
            for (int key : c.lowLine)
                line.add (c.lowLineOnOctaveRank ? octaveRankKey (key) : shapedKey (key), key);
            const size_t tested = line.add (c.tested, c.testedRead);
            for (int key : c.highLine)
                line.add (shapedKey (key), key);
            const auto samples = line.render (kShapeRate);
            auto notes = line.notes;
            moveNotesToTheOctaveTheirVoicesShapeSounds (notes, samples.data(), (int64_t)samples.size(), kShapeRate,
                                                        120.0, 0.0);
            expectOnlyTheTestedKeyMoved (notes, line.notes, tested, c.expectedKey);
        }
    }

    struct SwallowCase
    {
        const char* what;
        std::vector<int> lowLine, highLine; // the voice's notes before the held one
        int heldKey, laterKey;              // the keys sounded in the held note's two parts
        double laterSec;                    // how long its later part sounds
        bool splits;
    };

    constexpr double kSwallowHeadSec = 0.45;
    // The held key rings on under the later one for a while, as a legato pair does.
    constexpr double kSwallowRingSec = 0.08;

    void expectSwallowedKeysSplit (const SwallowCase& c)
    {
        SCOPED_TRACE (c.what);
        VoiceLine line;
        for (const auto* keys : {&c.lowLine, &c.highLine})
            for (int key : *keys)
                line.add (shapedKey (key), key);
        auto& sound = line.sound;
        auto& notes = line.notes;
        const size_t held = notes.size();
        const double heldStart = line.at;
        sound.push_back (shapedKey (c.heldKey));
        sound.back().onset = heldStart;
        sound.back().duration = kSwallowHeadSec + std::min (c.laterSec, kSwallowRingSec);
        sound.push_back (shapedKey (c.laterKey));
        sound.back().onset = heldStart + kSwallowHeadSec;
        sound.back().duration = c.laterSec;
        const double heldEnd = heldStart + kSwallowHeadSec + c.laterSec;
        notes.push_back (noteAt (c.heldKey, heldStart, heldEnd));
        const auto samples = synth::render (sound, heldEnd + 0.2, kShapeRate);
        const auto before = notes;
        moveNotesToTheOctaveTheirVoicesShapeSounds (notes, samples.data(), (int64_t)samples.size(), kShapeRate,
                                                    120.0, 0.0);
        ASSERT_EQ (notes.size(), before.size() + (c.splits ? 1 : 0)) << describe (notes);
        for (size_t n = 0; n < held; ++n)
            EXPECT_EQ (notes[n].midiNote, before[n].midiNote) << describe (notes);
        EXPECT_EQ (notes[held].midiNote, c.heldKey) << describe (notes);
        EXPECT_NEAR (startSec (notes[held]), heldStart, 1e-9);
        if (!c.splits)
        {
            EXPECT_NEAR (endSec (notes[held]), heldEnd, 1e-9);
            return;
        }
        // The later key starts within an onset's tolerance of where it sounds and keeps the end.
        EXPECT_EQ (notes[held + 1].midiNote, c.laterKey) << describe (notes);
        EXPECT_NEAR (startSec (notes[held + 1]), heldStart + kSwallowHeadSec, 0.05) << describe (notes);
        EXPECT_NEAR (endSec (notes[held]), startSec (notes[held + 1]), 1e-9);
        EXPECT_NEAR (endSec (notes[held + 1]), heldEnd, 1e-9);
    }

    // A line whose register sounds two ways: its low keys some on the octave rank, some on the
    // reed, so that the register's shape leaves a key read an octave under in doubt.
    enum class TwinVoice
    {
        reed,
        octaveRank
    };
    using TwinKey = std::pair<int, TwinVoice>;

    struct KeyTwinCase
    {
        const char* what;
        std::vector<TwinKey> before, after; // the line's keys before and after the tested one
        synth::Tone tested;
        int testedRead;
        int expectedKey;
    };

    void expectKeyTwinsTell (const KeyTwinCase& c)
    {
        SCOPED_TRACE (c.what);
        VoiceLine line;
        const auto addKey = [&line] (const TwinKey& k)
        { line.add (k.second == TwinVoice::reed ? shapedKey (k.first) : octaveRankKey (k.first), k.first); };
        for (const auto& k : c.before)
            addKey (k);
        const size_t tested = line.add (c.tested, c.testedRead);
        for (const auto& k : c.after)
            addKey (k);
        const auto samples = line.render (kShapeRate);
        auto notes = line.notes;
        moveNotesToTheOctaveTheirVoicesShapeSounds (notes, samples.data(), (int64_t)samples.size(), kShapeRate, 120.0,
                                                    0.0);
        expectOnlyTheTestedKeyMoved (notes, line.notes, tested, c.expectedKey);
    }
} // namespace

TEST (VoiceOctaveShapes, ANoteReadAnOctaveOffItsVoicesShapeMovesToItsKey)
{
    const std::vector<int> low {48, 50, 52, 53}, high {60, 62, 64, 65};
    const ShapeCase cases[] = {
        {"a high key read an octave under", low, high, shapedKey (62), 50, 62},
        {"a low key read an octave over", low, high, shapedKey (50), 62, 50},
        {"the high key read right", low, high, shapedKey (62), 62, 62},
        {"a low key read right", low, high, shapedKey (50), 50, 50},
        {"a low key read right, its voice sounding there much as an octave over", low, high, octaveRankKey (50), 50,
         50, true},
        {"a flute-like key read an octave under", low, high, shapedKey (62, kFlutePartials), 50, 50},
        {"a bright key read an octave under", low, high, shapedKey (62, kBrightPartials), 50, 50},
    };
    expectTestedKeys (cases);
}

TEST (VoiceOctaveShapes, AVoiceIsLearntOnlyWhereTheTakeHoldsEnoughNotes)
{
    const std::vector<int> high {60, 62, 64, 65};
    const ShapeCase cases[] = {
        {"no other note near the read", {}, high, shapedKey (62), 50, 50},
        {"two other notes near the read", {48, 52}, high, shapedKey (62), 50, 50},
        {"three other notes near the read", {48, 50, 52}, high, shapedKey (62), 50, 62},
        {"no note near the key an octave under", {}, high, shapedKey (50), 62, 62},
    };
    expectTestedKeys (cases);
}

TEST (VoiceOctaveShapes, AKeyAnOctaveOffPlayedLegatoSplitsFromTheHeldNoteThatSwallowedIt)
{
    const std::vector<int> low {48, 50, 52, 53}, high {60, 62, 64, 65};
    const SwallowCase cases[] = {
        {"an octave up swallowed", low, high, 50, 62, 0.4, true},
        {"an octave down swallowed", low, high, 62, 50, 0.4, true},
        {"one key held through", low, high, 50, 50, 0.4, false},
        {"an octave up sounding too briefly to read", low, high, 50, 62, 0.08, false},
        {"an octave up where the take plays no other note", low, {}, 50, 62, 0.4, false},
    };
    for (const auto& c : cases)
        expectSwallowedKeysSplit (c);
}

TEST (VoiceOctaveShapes, ANoteUnlikeTheOtherNotesReadAtItsKeyMovesToTheOctaveTheySound)
{
    constexpr auto reed = TwinVoice::reed;
    constexpr auto rank = TwinVoice::octaveRank;
    const std::vector<TwinKey> rankLow {{47, rank}, {48, rank}, {51, rank}, {52, rank}, {53, rank}};
    std::vector<TwinKey> twinsLow = rankLow;
    twinsLow.push_back ({50, reed});
    const std::vector<TwinKey> high {{60, reed}, {62, reed}, {64, reed}, {65, reed}};
    const std::vector<TwinKey> highBut62 {{60, reed}, {64, reed}, {65, reed}};
    std::vector<TwinKey> twinsLowThen62 = twinsLow;
    twinsLowThen62.insert (twinsLowThen62.end(), {{60, reed}, {62, reed}});
    const std::vector<TwinKey> highAfter62 {{64, reed}, {65, reed}};
    std::vector<TwinKey> rankTwinsLow = rankLow;
    rankTwinsLow.push_back ({50, rank});
    const KeyTwinCase cases[] = {
        {"a high key read an octave under, its key's own notes read there", twinsLow, high, shapedKey (62), 50, 62},
        {"the same, the take reading no other note at the key over", twinsLow, highBut62, shapedKey (62), 50, 62},
        {"the same, the take reading no other note at the read", rankLow, high, shapedKey (62), 50, 50},
        {"the low key read right beside its own notes", twinsLow, high, shapedKey (50), 50, 50},
        {"a low key sounding as its own notes do", rankTwinsLow, high, octaveRankKey (50), 50, 50},
        {"a high key read an octave under right after that high key", twinsLowThen62, highAfter62, shapedKey (62),
         50, 50},
    };
    for (const auto& c : cases)
        expectKeyTwinsTell (c);
}

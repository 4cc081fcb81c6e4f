// A short key played legato into a key a step or two off, swallowed by the later key's read,
// splits off where the sound turns from the voice's shape at the short key to its shape at the
// read, and takes the short key. A key held alone, an opening too short to be a key, a short key
// at the key the note before was read at (whose ring sounds the same), a short key further off
// than a minor third, and a read with too few of the take's notes near it to learn the voice from
// stay one note.

#include "VoiceLineTakes.h"
#include "extraction/NeighbourKeyOpenings.h"
#include "extraction/VoiceShapes.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kOpeningsRate = 48000.0;
    // A voice of five strong harmonics, the same at every key.
    const std::vector<double> kOpeningsPartials {0.6, 0.4, 0.5, 0.3, 0.2};

    synth::Tone openingsKey (double midi, double seconds)
    {
        return synth::toneOf (midi, 0.0, seconds, 0.3, 0.005, kOpeningsPartials);
    }

    struct OpeningCase
    {
        const char* what;
        std::vector<int> line;  // the voice's notes before the swallowing one, each read right
        int shortKey, laterKey; // the keys the swallowing note sounds, one after the other
        double shortSec;        // how long the short key sounds
        bool splits;
    };

    constexpr double kOpeningsLaterSec = 0.4;
    constexpr double kOpeningsLineNoteSec = 0.3;

    void expectSwallowedOpeningSplit (const OpeningCase& c)
    {
        SCOPED_TRACE (c.what);
        VoiceLine line;
        for (int key : c.line)
            line.add (openingsKey (key, kOpeningsLineNoteSec), key);
        auto& sound = line.sound;
        auto& notes = line.notes;
        const size_t swallowing = notes.size();
        const double start = line.at;
        const double turn = start + c.shortSec;
        const double end = turn + kOpeningsLaterSec;
        sound.push_back (openingsKey (c.shortKey, c.shortSec));
        sound.back().onset = start;
        sound.push_back (openingsKey (c.laterKey, kOpeningsLaterSec));
        sound.back().onset = turn;
        notes.push_back (noteAt (c.laterKey, start, end));
        const auto samples = synth::render (sound, end + 0.2, kOpeningsRate);
        const auto before = notes;
        VoiceShapes shapes (notes, std::array {0}, samples.data(), (int64_t)samples.size(), kOpeningsRate, 120.0,
                            0.0);
        splitOpeningsSoundingANeighbourKeysShape (notes, samples.data(), (int64_t)samples.size(), kOpeningsRate,
                                                  120.0, 0.0, shapes);
        ASSERT_EQ (notes.size(), before.size() + (c.splits ? 1 : 0)) << describe (notes);
        for (size_t n = 0; n < swallowing; ++n)
        {
            EXPECT_EQ (notes[n].midiNote, before[n].midiNote) << describe (notes);
            EXPECT_NEAR (startSec (notes[n]), startSec (before[n]), 1e-9);
            EXPECT_NEAR (endSec (notes[n]), endSec (before[n]), 1e-9);
        }
        EXPECT_NEAR (startSec (notes[swallowing]), start, 1e-9);
        if (!c.splits)
        {
            EXPECT_EQ (notes[swallowing].midiNote, c.laterKey) << describe (notes);
            EXPECT_NEAR (endSec (notes[swallowing]), end, 1e-9);
            return;
        }
        // The opening takes the short key; the later key starts within an onset's tolerance of
        // where it sounds and keeps the end.
        EXPECT_EQ (notes[swallowing].midiNote, c.shortKey) << describe (notes);
        EXPECT_EQ (notes[swallowing + 1].midiNote, c.laterKey) << describe (notes);
        EXPECT_NEAR (startSec (notes[swallowing + 1]), turn, 0.05) << describe (notes);
        EXPECT_NEAR (endSec (notes[swallowing]), startSec (notes[swallowing + 1]), 1e-9);
        EXPECT_NEAR (endSec (notes[swallowing + 1]), end, 1e-9);
    }
} // namespace

TEST (NeighbourKeyOpenings, AShortKeySwallowedByTheNextKeysReadSplitsOffAtItsKey)
{
    const std::vector<int> line {60, 67, 59, 69, 57, 65};
    const OpeningCase cases[] = {
        {"a step under", line, 62, 64, 0.12, true},
        {"a step over", line, 66, 64, 0.12, true},
        {"a semitone under", line, 63, 64, 0.12, true},
        {"a minor third over", line, 67, 64, 0.12, true},
        {"one key held through", line, 64, 64, 0.12, false},
        {"a step under sounding too briefly to be a key", line, 62, 64, 0.05, false},
        {"a step under at the key the note before was read at", {60, 67, 59, 69, 57, 62}, 62, 64, 0.12, false},
        {"a major third under", line, 60, 64, 0.12, false},
        {"a step under where the take has too few notes near it", {40, 84}, 62, 64, 0.12, false},
    };
    for (const auto& c : cases)
        expectSwallowedOpeningSplit (c);
}

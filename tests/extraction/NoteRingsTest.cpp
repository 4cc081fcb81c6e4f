// A later piece of the same note that never rises out of the sound between them, below where the
// note was, is the note's ring found again and joins it; a note struck again, one after a rest, a
// piece at another pitch, a swell of the sound and a piece straight after the note stay apart.

#include "extraction/NoteRings.h"

#include "NotePieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat

    // A 440 Hz tone from 0.1 s to 2.0 s whose level (dB) at t seconds is levelDb (t); silent where
    // levelDb gives nothing.
    std::vector<float> tone (const std::function<double (double)>& levelDb)
    {
        std::vector<float> out ((size_t)(2.1 * kRate), 0.0f);
        for (size_t i = (size_t)(0.1 * kRate); i < (size_t)(2.0 * kRate); ++i)
        {
            const double t = (double)i / kRate;
            const double db = levelDb (t);
            if (db > -200.0)
                out[i] = (float)(0.3 * std::pow (10.0, db / 20.0) * std::sin (2.0 * M_PI * 440.0 * t));
        }
        return out;
    }

    ExtractedNote piece (double fromSec, double toSec, int midi) { return testpieces::piece (fromSec, toSec, midi, kTempo); }
} // namespace

TEST (NoteRings, ALaterPieceOfTheNoteWithNoAttackBelowItsEndIsItsRing)
{
    // A struck bar: 20 dB a second down from its stroke at 0.1 s.
    auto ring = [] (double t) { return -20.0 * (t - 0.1); };
    // Struck again at 0.9 s: 12 dB up within 5 ms, then ringing down again.
    auto struckAgain = [ring] (double t)
    {
        return t < 0.9 ? ring (t) : ring (t) + 12.0 * std::min ((t - 0.9) / 0.005, 1.0) - 20.0 * (t - 0.9);
    };
    // Damped at 0.65 s and struck softly at 0.88 s, at the level the ring had reached.
    auto rest = [ring] (double t) { return t >= 0.65 && t < 0.88 ? -300.0 : ring (t); };
    // The sound swells 2 dB from 0.6 s to 0.9 s and holds: no ring, though no attack either.
    auto swell = [ring] (double t) { return ring (std::min (t, 0.6)) + 2.0 * std::clamp ((t - 0.6) / 0.3, 0.0, 1.0); };
    struct Row
    {
        const char* what;
        std::function<double (double)> level;
        double secondStart; // the first piece is 0.1 s .. 0.6 s; the second ends at 1.6 s
        int secondMidi;
        int expected;
    };
    const Row rows[] = {
        {"the ring found again after its pitch was lost", ring, 0.9, 69, 1},
        {"the note struck again", struckAgain, 0.9, 69, 2},
        {"the note played again after a rest", rest, 0.9, 69, 2},
        {"a piece at another pitch", ring, 0.9, 71, 2},
        {"a piece louder than the note's end", swell, 0.9, 69, 2},
        {"a piece straight after the note", ring, 0.63, 69, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto samples = tone (row.level);
        std::vector<ExtractedNote> notes{piece (0.1, 0.6, 69), piece (row.secondStart, 1.6, row.secondMidi)};
        joinRingsToTheNoteBefore (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ ((int)notes.size(), row.expected);
        if (row.expected == 1)
        {
            // One note over both pieces, at the first's pitch.
            EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 0.1, 1e-9);
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 1.6, 1e-9);
            EXPECT_EQ (notes[0].midiNote, 69);
        }
        else
        {
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 0.6, 1e-9);
            EXPECT_NEAR (notes[1].startBeat * 60.0 / kTempo, row.secondStart, 1e-9);
        }
    }
}

// A later piece of the same note that never rises out of the sound between them, below where the
// note was, is the note's ring found again and joins it; one at a pitch the note's own partials
// hold is the ring read off a partial and goes, as does a faint piece in the quiet after a note
// that held its level and was let go. A note struck again, one after a rest, a piece at
// a pitch the note does not sound (even one a semitone off, in the flank of the note's partial),
// a swell of the sound and a piece straight after the note stay.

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

    struct Partial
    {
        double hz, db;
    };

    // A tone of these partials from 0.1 s to 2.0 s whose level (dB) at t seconds is levelDb (t);
    // silent where levelDb gives nothing.
    std::vector<float> tone (const std::function<double (double)>& levelDb, const std::vector<Partial>& partials)
    {
        std::vector<float> out ((size_t)(2.1 * kRate), 0.0f);
        for (size_t i = (size_t)(0.1 * kRate); i < (size_t)(2.0 * kRate); ++i)
        {
            const double t = (double)i / kRate;
            const double db = levelDb (t);
            if (db <= -200.0)
                continue;
            double sum = 0.0;
            for (const auto& p : partials)
                sum += std::pow (10.0, p.db / 20.0) * std::sin (2.0 * M_PI * p.hz * t);
            out[i] = (float)(0.3 * std::pow (10.0, db / 20.0) * sum);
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
    // Held level to 0.6 s, let go there (250 dB a second down) to a faint hum 50 dB under it.
    auto letGo = [] (double t) { return t < 0.6 ? 0.0 : std::max (-250.0 * (t - 0.6), -50.0); };
    // A bar fading 60 dB a second from its stroke: its ring falls as far, but it never held.
    auto fastRing = [] (double t) { return -60.0 * (t - 0.1); };
    const std::vector<Partial> a4{{440.0, 0.0}};
    // A3 whose third partial (E5) sounds 6 dB under its first, or 30 dB under.
    const std::vector<Partial> a3Bright{{220.0, 0.0}, {660.0, -6.0}}, a3Dull{{220.0, 0.0}, {660.0, -30.0}};
    // A3 alone: a key a semitone down lies within its partial's flank at this resolution.
    const std::vector<Partial> a3Pure{{220.0, 0.0}};
    struct Row
    {
        const char* what;
        std::function<double (double)> level;
        std::vector<Partial> partials;
        int firstMidi;
        double secondStart; // the first piece is 0.1 s .. 0.6 s; the second ends at 1.6 s
        int secondMidi;
        int expected;
        double expectedEnd; // of the one note left
    };
    const Row rows[] = {
        {"the ring found again after its pitch was lost", ring, a4, 69, 0.9, 69, 1, 1.6},
        {"the ring read off a partial the note holds", ring, a3Bright, 57, 0.9, 76, 1, 0.6},
        {"the note struck again", struckAgain, a4, 69, 0.9, 69, 2, 0.0},
        {"the note played again after a rest", rest, a4, 69, 0.9, 69, 2, 0.0},
        {"a piece at a pitch the note does not sound", ring, a4, 69, 0.9, 71, 2, 0.0},
        {"a piece at a partial far too weak to be heard", ring, a3Dull, 57, 0.9, 76, 2, 0.0},
        {"a piece a semitone under the note, in its partial's flank", ring, a3Pure, 57, 0.9, 56, 2, 0.0},
        {"a piece louder than the note's end", swell, a4, 69, 0.9, 69, 2, 0.0},
        {"a piece straight after the note", ring, a4, 69, 0.63, 69, 2, 0.0},
        {"a faint piece in the quiet after a held note let go", letGo, a4, 69, 0.9, 69, 1, 0.6},
        {"the ring of a fast-fading note found again far below it", fastRing, a4, 69, 0.9, 69, 1, 1.6},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto samples = tone (row.level, row.partials);
        std::vector<ExtractedNote> notes{piece (0.1, 0.6, row.firstMidi), piece (row.secondStart, 1.6, row.secondMidi)};
        joinRingsToTheNoteBefore (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ ((int)notes.size(), row.expected);
        if (row.expected == 1)
        {
            // The first note, over both pieces when they hold one pitch, at its own pitch.
            EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 0.1, 1e-9);
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, row.expectedEnd, 1e-9);
            EXPECT_EQ (notes[0].midiNote, row.firstMidi);
        }
        else
        {
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 0.6, 1e-9);
            EXPECT_NEAR (notes[1].startBeat * 60.0 / kTempo, row.secondStart, 1e-9);
        }
    }
}

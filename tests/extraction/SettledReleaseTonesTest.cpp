// A soft note played just after a loud note's key-up, hidden under its release, is found where
// the level settles on its steady tone and holds up to the next note; a release falling on into
// a rest, a release's shelf that gives way to a rest, a held note's small drop to its sustain and
// a gap too short to read add nothing.

#include "JobOnSamples.h"
#include "extraction/SettledReleaseTones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    // Evidence of 256-sample frames at 48 kHz whose level (dB) and pitch (MIDI; below 0:
    // unvoiced) the functions give: a voiced frame has one clear candidate at that pitch.
    PitchEvidence evidenceOf (double seconds, const std::function<double (double)>& dbAt,
                              const std::function<double (double)>& midiAt)
    {
        PitchEvidence ev = evidenceOfLevels (seconds, dbAt);
        const double h = ev.hop / ev.sampleRate;
        for (size_t i = 0; i < ev.frames.size(); ++i)
        {
            auto& f = ev.frames[i];
            const double t = (double)i * h;
            f.frameDb = f.blockDb;
            const double midi = midiAt (t);
            if (midi >= 0.0 && f.frameDb > -70.0f)
            {
                f.candidateCount = 1;
                f.candidates[0] = {(float)(440.0 * std::pow (2.0, (midi - 69.0) / 12.0)), 1.0f};
                f.clarity = f.periodicity = 1.0f;
                f.flatness = 0.0f;
            }
        }
        return ev;
    }

    // Powers of two sounds at once, in dB.
    double sumDb (double a, double b)
    {
        return 10.0 * std::log10 (std::pow (10.0, a / 10.0) + std::pow (10.0, b / 10.0));
    }

    // A loud note of key 60 from 0.1 s to 1.0 s at -20 dB, released there at fallDbPerSec.
    double releasedDb (double t, double fallDbPerSec)
    {
        if (t < 0.1)
            return -120.0;
        return t < 1.0 ? -20.0 : std::max (-20.0 - fallDbPerSec * (t - 1.0), -120.0);
    }
} // namespace

TEST (SettledReleaseTones, ASoftRepeatUnderALoudNotesReleaseIsFound)
{
    // The soft note of key 60 from 1.05 s at -45 dB, up to the next note (key 64, 1.6 s).
    const auto ev = evidenceOf (
        2.4,
        [] (double t)
        {
            if (t >= 1.6)
                return -20.0;
            return t >= 1.05 ? sumDb (releasedDb (t, 250.0), -45.0) : releasedDb (t, 250.0);
        },
        [] (double t) { return t < 0.1 ? -1.0 : (t < 1.6 ? 60.0 : 64.0); });
    std::vector<ExtractedNote> notes{noteAt (60, 0.1, 1.0), noteAt (64, 1.6, 2.2)};
    addNotesWhereAReleaseSettlesOnATone (notes, ev, 120.0, 0.0);
    ASSERT_EQ (notes.size(), 3u) << jobtest::describe (notes);
    EXPECT_NEAR (startSec (notes[1]), 1.05, 0.03) << jobtest::describe (notes);
    EXPECT_NEAR (pitchOf (notes[1]), 60.0, 0.05);
    EXPECT_LE (endSec (notes[1]), 1.6 + 1e-6);
    EXPECT_GE (endSec (notes[1]), 1.5) << jobtest::describe (notes);
    // The notes around it stay as they were.
    EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
    EXPECT_NEAR (endSec (notes[0]), 1.0, 1e-6);
    EXPECT_NEAR (startSec (notes[2]), 1.6, 1e-6);
}

TEST (SettledReleaseTones, ReleasesShelvesAndSustainsAddNothing)
{
    struct Case
    {
        const char* what;
        std::function<double (double)> dbAt; // up to the next note at `next`, -20 dB from there
        double next;
    };
    const Case cases[] = {
        {"a release falling on into a rest", [] (double t) { return releasedDb (t, 60.0); }, 2.0},
        // Falls to a shelf at -45 dB for 0.25 s, then to silence well before the next note.
        {"a release's shelf giving way to a rest",
         [] (double t) { return t >= 1.1 && t < 1.35 ? sumDb (releasedDb (t, 250.0), -45.0) : releasedDb (t, 250.0); },
         1.8},
        // Drops 6 dB at the end placed on it and holds there up to the next note.
        {"a held note's small drop to its sustain",
         [] (double t) { return t < 0.1 ? -120.0 : (t < 1.0 ? -20.0 : -26.0); }, 1.6},
        {"a gap too short to read",
         [] (double t) { return t >= 1.03 ? sumDb (releasedDb (t, 250.0), -45.0) : releasedDb (t, 250.0); }, 1.1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ev = evidenceOf (
            c.next + 0.8, [&] (double t) { return t >= c.next ? -20.0 : c.dbAt (t); },
            [&] (double t) { return t < 0.1 ? -1.0 : (t < c.next ? 60.0 : 64.0); });
        std::vector<ExtractedNote> notes{noteAt (60, 0.1, 1.0), noteAt (64, c.next, c.next + 0.6)};
        addNotesWhereAReleaseSettlesOnATone (notes, ev, 120.0, 0.0);
        EXPECT_EQ (notes.size(), 2u) << jobtest::describe (notes);
    }
}

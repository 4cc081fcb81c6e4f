// Notes whose boundaries the level alone does not show: pieces of one note joined back, and a
// note played again under the release of the one before it.

#include "extraction/AttackReplay.h"
#include "extraction/ExtractJob.h"
#include "extraction/NoteFragments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace quillotone::extract;

namespace
{
    constexpr double kTempo = 120.0; // two beats per second
    constexpr double kPi = 3.14159265358979323846;

    ExtractedNote noteFor (const SegmentedNoteFacts& f)
    {
        ExtractedNote n;
        n.midiNote = (int)std::lround (f.pitch);
        n.centsOffset = (f.pitch - n.midiNote) * 100.0;
        n.startBeat = f.start * kTempo / 60.0;
        n.lengthBeats = (f.end - f.start) * kTempo / 60.0;
        n.pitchCurve = {{0.0, n.centsOffset, 1.0}, {1.0, n.centsOffset, 1.0}};
        return n;
    }

    SegmentedNoteFacts piece (double start, double end, double pitch, bool onset, double leadInDb = -120.0,
                              bool weak = false, double dipDb = 10.0)
    {
        SegmentedNoteFacts f;
        f.start = start;
        f.end = end;
        f.pitch = pitch;
        f.peakDb = f.loudestDb = -20.0;
        f.startedByOnset = onset;
        f.leadInDb = leadInDb;
        f.weakStart = weak;
        f.startDipDb = dipDb;
        return f;
    }
} // namespace

TEST (NoteFragments, PiecesOfOneNoteJoinAndNotesOfTheirOwnStay)
{
    struct Row
    {
        const char* what;
        std::vector<SegmentedNoteFacts> in;
        std::vector<std::pair<double, int>> out; // start (seconds) and MIDI note of each note left
    };
    const Row rows[] = {
        {"a pitch scoop at the attack joins the note it runs into",
         {piece (1.0, 1.05, 56.6, true), piece (1.05, 1.6, 56.0, false)},
         {{1.0, 56}}},
        {"an octave slip at the attack joins too",
         {piece (1.0, 1.09, 68.6, false), piece (1.09, 1.6, 81.0, false)},
         {{1.0, 81}}},
        {"a short note a whole tone away is a grace note",
         {piece (1.0, 1.05, 58.0, true), piece (1.05, 1.6, 56.0, false)},
         {{1.0, 58}, {1.05, 56}}},
        {"a piece as long as a fast note is a note",
         {piece (1.0, 1.12, 56.6, true), piece (1.12, 1.6, 56.0, false)},
         {{1.0, 57}, {1.12, 56}}},
        {"a brief ring at the released note's pitch without an onset is dropped",
         {piece (1.0, 1.5, 60.0, true), piece (1.7, 1.86, 60.1, false)},
         {{1.0, 60}}},
        {"the same pitch again with an onset of its own is a repeated note",
         {piece (1.0, 1.5, 60.0, true), piece (1.6, 1.76, 60.0, true)},
         {{1.0, 60}, {1.6, 60}}},
        {"a note reached while the sound went on starts where the last one broke off",
         {piece (1.0, 1.5, 60.0, true), piece (1.58, 2.2, 62.0, false, -25.0)},
         {{1.0, 60}, {1.5, 62}}},
        {"after a real rest the note keeps its start",
         {piece (1.0, 1.5, 60.0, true), piece (1.58, 2.2, 62.0, false, -60.0)},
         {{1.0, 60}, {1.58, 62}}},
        {"a drift within the same semitone is one note",
         {piece (1.0, 1.3, 59.31, true), piece (1.3, 2.9, 58.75, false)},
         {{1.0, 59}}},
        {"a sung swell soon after the onset is one note",
         {piece (1.0, 1.17, 55.1, true), piece (1.17, 2.8, 55.2, true, -25.0, true)},
         {{1.0, 55}}},
        {"a clear onset soon after is a note played again",
         {piece (1.0, 1.17, 55.1, true), piece (1.17, 2.8, 55.2, true, -25.0, false)},
         {{1.0, 55}, {1.17, 55}}},
        {"an attack's second rise without a fall before it is one note",
         {piece (1.0, 1.13, 76.1, true), piece (1.13, 2.8, 76.2, true, -25.0, false, 4.0)},
         {{1.0, 76}}},
        {"a note played again as soon, after a fall, stays",
         {piece (1.0, 1.13, 76.1, true), piece (1.13, 2.8, 76.2, true, -25.0, false, 9.0)},
         {{1.0, 76}, {1.13, 76}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto facts = row.in;
        std::vector<ExtractedNote> notes;
        for (const auto& f : facts)
            notes.push_back (noteFor (f));
        joinNoteFragments (notes, facts, kTempo, 0.0);
        ASSERT_EQ (notes.size(), row.out.size());
        ASSERT_EQ (facts.size(), notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            EXPECT_NEAR (notes[k].startBeat * 60.0 / kTempo, row.out[k].first, 1e-9) << "note " << k;
            EXPECT_EQ (notes[k].midiNote, row.out[k].second) << "note " << k;
            EXPECT_NEAR (facts[k].start, row.out[k].first, 1e-9) << "note " << k;
            // The curve still spans the whole note, in order.
            ASSERT_GE (notes[k].pitchCurve.size(), 2u);
            EXPECT_EQ (notes[k].pitchCurve.front().t, 0.0);
            EXPECT_EQ (notes[k].pitchCurve.back().t, 1.0);
            for (size_t p = 1; p < notes[k].pitchCurve.size(); ++p)
                EXPECT_LE (notes[k].pitchCurve[p - 1].t, notes[k].pitchCurve[p].t);
        }
    }
}

// A note split where the level shows the next one begin, before the frames' pitch jumps an octave:
// the later piece's head still reads the note before it, its body the octave. It is a note of its
// own, not that note drifting; a body that stays near the head's note is still a drift.
TEST (NoteFragments, APieceWhoseHeadHeldTheNoteBeforeAndWhoseBodyIsAnOctaveOffStays)
{
    struct Row
    {
        const char* what;
        double body;     // the later piece's body; its head reads 54.2 like the note before
        size_t notes;
    };
    const Row rows[] = {
        {"an octave step", 66.05, 2},
        {"an octave step down", 42.1, 2},
        {"a drift", 53.7, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::vector<SegmentedNoteFacts> facts = {piece (4.05, 4.61, 54.0, true), piece (4.61, 6.1, 54.2, false)};
        std::vector<ExtractedNote> notes = {noteFor (facts[0]), noteFor (facts[1])};
        notes[1].midiNote = (int)std::lround (row.body);
        notes[1].centsOffset = (row.body - notes[1].midiNote) * 100.0;
        joinNoteFragments (notes, facts, kTempo, 0.0);
        ASSERT_EQ (notes.size(), row.notes);
        EXPECT_EQ (notes[0].midiNote, 54);
        EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 4.05, 1e-9);
        if (row.notes == 2)
        {
            EXPECT_EQ (notes[1].midiNote, (int)std::lround (row.body));
            EXPECT_NEAR (notes[1].startBeat * 60.0 / kTempo, 4.61, 1e-9);
        }
        else
            EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 6.1, 1e-9);
    }
}

// A short piece soon after a released note, without an onset, whose head still reads the released
// note: a ring when its body stays there (or slips by an octave), a note reached by a glide when
// the body settles on a neighbouring key.
TEST (NoteFragments, ABriefPieceAfterAReleaseIsARingUnlessItsBodyMovesToANearbyKey)
{
    struct Row
    {
        const char* what;
        double body; // the later piece's body; its head reads 60.1
        size_t notes;
    };
    const Row rows[] = {
        {"glides a semitone up", 61.02, 2},
        {"glides a whole tone down", 57.95, 2},
        {"glides a fourth up", 65.1, 2},
        {"stays at the released pitch", 60.3, 1},
        {"slips an octave", 72.1, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::vector<SegmentedNoteFacts> facts = {piece (1.0, 1.5, 60.0, true), piece (1.6, 1.755, 60.1, false)};
        std::vector<ExtractedNote> notes = {noteFor (facts[0]), noteFor (facts[1])};
        notes[1].midiNote = (int)std::lround (row.body);
        notes[1].centsOffset = (row.body - notes[1].midiNote) * 100.0;
        joinNoteFragments (notes, facts, kTempo, 0.0);
        ASSERT_EQ (notes.size(), row.notes);
        EXPECT_EQ (notes[0].midiNote, 60);
        EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, 1.5, 1e-9);
        if (row.notes == 2)
        {
            EXPECT_EQ (notes[1].midiNote, (int)std::lround (row.body));
            EXPECT_NEAR (notes[1].startBeat * 60.0 / kTempo, 1.6, 1e-9);
        }
    }
}

// The same brief piece at the note's pitch without an onset: after a release it is the ring and
// goes, the note ending at its release; touching the note, the note sounded on into it.
TEST (NoteFragments, ABriefPieceTouchingTheNoteBeforeLengthensItAndARingAfterAReleaseGoes)
{
    struct Row
    {
        const char* what;
        double pieceStart;
        double end; // where the one note left ends
    };
    const Row rows[] = {
        {"touching", 1.5, 1.7},
        {"within the touch tolerance", 1.51, 1.71},
        {"after a release", 1.58, 1.5},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::vector<SegmentedNoteFacts> facts = {piece (1.0, 1.5, 60.0, true),
                                                 piece (row.pieceStart, row.pieceStart + 0.2, 60.1, false)};
        std::vector<ExtractedNote> notes = {noteFor (facts[0]), noteFor (facts[1])};
        joinNoteFragments (notes, facts, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].midiNote, 60);
        EXPECT_NEAR (notes[0].startBeat * 60.0 / kTempo, 1.0, 1e-9);
        EXPECT_NEAR ((notes[0].startBeat + notes[0].lengthBeats) * 60.0 / kTempo, row.end, 1e-9);
        EXPECT_NEAR (facts[0].end, row.end, 1e-9);
    }
}

TEST (NoteFragments, JoinedPiecesKeepTheirPitchCurvesAtTheSameMoments)
{
    // A drift from 59.3 down to 58.75 split in two: joined, the curve still passes through each
    // piece's values at their moments, counted from the first piece's note.
    std::vector<SegmentedNoteFacts> facts{piece (1.0, 1.5, 59.3, true), piece (1.5, 2.0, 58.75, false)};
    std::vector<ExtractedNote> notes{noteFor (facts[0]), noteFor (facts[1])};
    notes[0].pitchCurve = {{0.0, 30.0, 1.0}, {1.0, 10.0, 1.0}};
    notes[1].pitchCurve = {{0.0, 10.0, 1.0}, {1.0, -20.0, 1.0}}; // relative to 59
    joinNoteFragments (notes, facts, kTempo, 0.0);
    ASSERT_EQ (notes.size(), 1u);
    const auto& n = notes[0];
    EXPECT_EQ (n.midiNote, 59);
    EXPECT_NEAR (n.lengthBeats, 2.0, 1e-9);
    auto centsAt = [&] (double t)
    {
        for (size_t k = 1; k < n.pitchCurve.size(); ++k)
            if (n.pitchCurve[k].t >= t)
            {
                const auto& a = n.pitchCurve[k - 1];
                const auto& b = n.pitchCurve[k];
                return b.t > a.t ? a.cents + (b.cents - a.cents) * (t - a.t) / (b.t - a.t) : b.cents;
            }
        return n.pitchCurve.back().cents;
    };
    EXPECT_NEAR (centsAt (0.0), 30.0, 1e-6);
    EXPECT_NEAR (centsAt (0.5), 10.0, 1e-6);
    EXPECT_NEAR (centsAt (1.0), -20.0, 1e-6);
}

TEST (NoteFragments, ANoteCutInTwoKeepsItsCurveOnEitherSide)
{
    ExtractedNote n;
    n.midiNote = 60;
    n.startBeat = 4.0;
    n.lengthBeats = 2.0;
    n.pitchCurve = {{0.0, 0.0, 1.0}, {0.6, 60.0, 0.5}, {1.0, 100.0, 1.0}};
    for (const double cut : {4.6, 5.2, 5.9})
    {
        SCOPED_TRACE ("cut at beat " + std::to_string (cut));
        const auto [first, second] = splitExtractedNote (n, cut);
        EXPECT_NEAR (first.startBeat, 4.0, 1e-12);
        EXPECT_NEAR (first.startBeat + first.lengthBeats, cut, 1e-12);
        EXPECT_NEAR (second.startBeat, cut, 1e-12);
        EXPECT_NEAR (second.startBeat + second.lengthBeats, 6.0, 1e-12);
        // Both sides read the original curve at the same beats.
        auto original = [&] (double beat)
        {
            const double t = (beat - 4.0) / 2.0;
            return t <= 0.6 ? t / 0.6 * 60.0 : 60.0 + (t - 0.6) / 0.4 * 40.0;
        };
        auto read = [] (const ExtractedNote& x, double beat)
        {
            const double t = (beat - x.startBeat) / x.lengthBeats;
            for (size_t k = 1; k < x.pitchCurve.size(); ++k)
                if (x.pitchCurve[k].t >= t - 1e-12)
                {
                    const auto& a = x.pitchCurve[k - 1];
                    const auto& b = x.pitchCurve[k];
                    return b.t > a.t ? a.cents + (b.cents - a.cents) * (t - a.t) / (b.t - a.t) : b.cents;
                }
            return x.pitchCurve.back().cents;
        };
        for (double beat = 4.0; beat <= cut; beat += 0.05)
            EXPECT_NEAR (read (first, beat), original (beat), 1e-6) << "beat " << beat;
        for (double beat = cut; beat <= 6.0; beat += 0.05)
            EXPECT_NEAR (read (second, beat), original (beat), 1e-6) << "beat " << beat;
    }
}

namespace
{
    // A sampled voice's own shape at its start: a swell and a dip in the level, a scoop and two
    // turns in the pitch, the same each time the sample starts, steady after 400 ms.
    double bump (double x, double centre, double width)
    {
        return std::exp (-((x - centre) / width) * ((x - centre) / width));
    }
    double shapeDb (double tau)
    {
        return 5.0 * bump (tau, 0.15, 0.05) - 3.0 * bump (tau, 0.27, 0.04);
    }
    double shapeCents (double tau)
    {
        return 30.0 * std::exp (-tau / 0.05) + 30.0 * bump (tau, 0.2, 0.04) - 25.0 * bump (tau, 0.3, 0.03);
    }

    struct FrameShapes
    {
        std::vector<float> level;
        std::vector<double> pitch;
    };

    // Frames every 2.9 ms of a note at 60 whose shape starts at frame 0 and, when replayAt > 0,
    // again at that frame; extra adds anything else to the level (dB) and pitch (semitones).
    FrameShapes frames (int count, int replayAt, const std::function<double (double)>& extraDb = {},
                        const std::function<double (double)>& extraPitch = {}, bool shaped = true)
    {
        const double h = 128.0 / 44100.0;
        FrameShapes s;
        for (int i = 0; i < count; ++i)
        {
            const int since = replayAt > 0 && i >= replayAt ? i - replayAt : i;
            const double tau = since * h;
            s.level.push_back ((float)(-25.0 + (shaped ? shapeDb (tau) : 0.0) + (extraDb ? extraDb (i * h) : 0.0)));
            s.pitch.push_back (60.0 + (shaped ? shapeCents (tau) / 100.0 : 0.0) + (extraPitch ? extraPitch (i * h) : 0.0));
        }
        return s;
    }
} // namespace

TEST (AttackReplay, TheAttackStartingOverIsFoundAtItsFrameAndNothingElseIs)
{
    const double h = 128.0 / 44100.0;
    const int count = (int)(2.0 / h);
    struct Row
    {
        const char* what;
        FrameShapes shapes;
        std::vector<int> replays;
    };
    const int at = (int)(0.85 / h);
    const Row rows[] = {
        {"played again at 0.85 s", frames (count, at), {at}},
        {"played again over a slow fade", frames (count, at, [] (double t) { return -4.0 * t; }), {at}},
        {"held through", frames (count, 0), {}},
        {"a decay with no shape of its own", frames (count, 0, [] (double t) { return -20.0 * t; }, {}, false), {}},
        {"a vibrato with a tremolo in step, all through the note",
         frames (count, 0, [] (double t) { return 2.0 * std::sin (2.0 * kPi * 5.5 * t); },
                 [] (double t) { return 0.3 * std::sin (2.0 * kPi * 5.5 * t); }, false),
         {}},
        // A vibrato from the start, and a swell of the level once in the attack and again seven
        // vibrato periods later: the level's return is in step with the vibrato, not a new attack.
        {"a vibrato all through, with a swell that comes again",
         frames (count, 0, [] (double t) { return 3.0 * (bump (t, 0.2, 0.04) + bump (t, 0.2 + 7.0 / 5.5, 0.04)); },
                 [] (double t) { return 0.3 * std::sin (2.0 * kPi * 5.5 * t); }, false),
         {}},
        {"the same shape a fifth away is another note's",
         [&]
         {
             auto s = frames (count, at);
             for (int i = at; i < count; ++i)
                 s.pitch[(size_t)i] += 7.0;
             return s;
         }(),
         {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto found = findAttackReplays (row.shapes.level, row.shapes.pitch, 0, count, h);
        ASSERT_EQ (found.size(), row.replays.size());
        for (size_t k = 0; k < found.size(); ++k)
            EXPECT_NEAR (found[k], row.replays[k], 1);
    }
}

namespace
{
    // The sampled voice as audio: harmonics under the shape above, a 40 ms attack and, once
    // released, a 100 ms decay (about 25 dB in 300 ms) that the next start overlaps.
    void addVoice (std::vector<float>& out, double sampleRate, double midi, double start, double release, uint32_t seed,
                   double loopDipDb = 0.0)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> phaseDist (0.0, 2.0 * kPi);
        double phases[6];
        for (auto& p : phases)
            p = phaseDist (rng);
        const double weights[6] = {1.0, 0.7, 0.5, 0.35, 0.2, 0.1};
        const auto first = (size_t)(start * sampleRate);
        for (size_t i = first; i < out.size(); ++i)
        {
            const double tau = (double)(i - first) / sampleRate;
            double env = std::min (1.0, tau / 0.04) * std::pow (10.0, shapeDb (tau) / 20.0);
            // A sample's loop seam: a short deep dip at the same place in every note.
            env *= std::pow (10.0, -loopDipDb * bump (tau, 0.72, 0.012) / 20.0);
            const double t = (double)i / sampleRate;
            if (t > release)
                env *= std::exp (-(t - release) / 0.1);
            if (env < 1e-5 && t > release)
                break;
            const double hz = 440.0 * std::pow (2.0, (midi + shapeCents (tau) / 100.0 - 69.0) / 12.0);
            double v = 0.0;
            for (int k = 0; k < 6; ++k)
            {
                phases[k] += 2.0 * kPi * hz * (k + 1) / sampleRate;
                v += weights[k] * std::sin (phases[k]);
            }
            out[i] += (float)(0.08 * env * v);
        }
    }

    std::vector<ExtractedNote> extractSamples (const std::vector<float>& samples, double sampleRate)
    {
        auto ctx = std::make_shared<SpectralSourceContext>();
        ctx->samples = std::make_shared<std::vector<float>> (samples);
        ctx->sampleRate = sampleRate;
        ExtractRequest req;
        req.source = ctx;
        req.sampleCount = (int64_t)samples.size();
        req.minHz = 60.0;
        std::atomic<bool> cancel{false};
        auto result = runExtraction (req, cancel);
        return result->notes;
    }
} // namespace

TEST (AttackReplay, ASampledVoicePlayedAgainUnderItsOwnReleaseGivesTwoNotes)
{
    constexpr double sr = 44100.0;
    struct Row
    {
        const char* what;
        double rest;     // seconds between the release and the next start; below 0: held through
        int expected;
        double loopDipDb = 0.0;
    };
    const Row rows[] = {{"played again after a 30 ms rest", 0.03, 2},
                        {"played again after a 60 ms rest", 0.06, 2},
                        {"held through", -1.0, 1},
                        {"held through a loop seam's 18 dB dip", -1.0, 1, 18.0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::vector<float> samples ((size_t)(2.6 * sr), 0.0f);
        const double second = 0.95 + row.rest;
        addVoice (samples, sr, 61.0, 0.2, row.rest < 0.0 ? 2.3 : 0.95, 3, row.loopDipDb);
        if (row.rest >= 0.0)
            addVoice (samples, sr, 61.0, second, 2.3, 4);
        const auto notes = extractSamples (samples, sr);
        ASSERT_EQ ((int)notes.size(), row.expected);
        for (const auto& n : notes)
            EXPECT_EQ (n.midiNote, 61);
        EXPECT_NEAR (notes[0].startBeat / 2.0, 0.2, 0.03);
        if (row.expected == 2)
        {
            EXPECT_NEAR (notes[1].startBeat / 2.0, second, 0.015);
        }
    }
}

#include "extraction/NoteSegmenter.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quillotone::extract;

namespace
{
    // Evidence built frame by frame from a pitch timeline, for exact control over the segmenter's
    // input: 48 kHz, hop 256 (5.33 ms), a 2048-sample window and no short window.
    struct EvidenceBuilder
    {
        double sampleRate = 48000.0;
        int hop = 256;
        int frameSize = 2048;
        double levelDb = -12.0;
        double clarity = 0.95;

        // pitchAt(t) gives the MIDI pitch at time t (seconds), or a negative value for silence.
        PitchEvidence build (double seconds, const std::function<double (double)>& pitchAt,
                             const std::vector<std::pair<double, float>>& onsets = {}) const
        {
            PitchEvidence ev;
            ev.hop = hop;
            ev.frameSize = frameSize;
            ev.centreOffset = frameSize / 2;
            ev.firstFrameSample = -frameSize / 2;
            ev.sampleRate = sampleRate;
            ev.sampleCount = (int64_t)std::llround (seconds * sampleRate);
            ev.label = "native-yin/2";
            const int64_t frames = (ev.sampleCount + frameSize / 2) / hop + 1;
            const double h = hop / sampleRate;
            const double half = frameSize / 2.0 / sampleRate;
            for (int64_t i = 0; i < frames; ++i)
            {
                PitchEvidenceFrame f;
                const double centre = (double)i * h;
                const double p = pitchAt (centre);
                if (p >= 0.0)
                {
                    f.candidateCount = 1;
                    f.candidates[0] = {(float)synth::hzFromMidi (p), 1.0f};
                    f.clarity = (float)clarity;
                    f.periodicity = 0.98f;
                    f.flatness = 0.05f;
                }
                // Levels: the window sees sound when any of it overlaps; the block is the one at the frame's start.
                bool heard = false;
                for (double t = centre - half; t <= centre + half; t += h)
                    heard = heard || pitchAt (t) >= 0.0;
                f.frameDb = heard ? (float)levelDb : -120.0f;
                f.blockDb = pitchAt (centre - half) >= 0.0 ? (float)levelDb : -120.0f;
                ev.frames.push_back (f);
            }
            for (const auto& [time, strength] : onsets)
            {
                // The onset is marked on the frame whose first block starts at that time.
                const auto i = (size_t)std::llround ((time + half) / h);
                if (i < ev.frames.size())
                    ev.frames[i].onsetStrength = strength;
            }
            return ev;
        }
    };

    double noteStartSec (const ExtractedNote& n, double tempo = 120.0, double startBeat = 0.0)
    {
        return (n.startBeat - startBeat) * 60.0 / tempo;
    }

    double noteEndSec (const ExtractedNote& n, double tempo = 120.0, double startBeat = 0.0)
    {
        return (n.startBeat + n.lengthBeats - startBeat) * 60.0 / tempo;
    }

    std::vector<ExtractedNote> segment (const PitchEvidence& ev, SegmentOptions opt = {}, double tempo = 120.0,
                                        double startBeat = 0.0)
    {
        return segmentNotes (ev, opt, tempo, startBeat, nullptr);
    }

    // The blocks in the given seconds before each of times sink to levelDb.
    void sinkLevelBefore (PitchEvidence& ev, const std::vector<double>& times, double seconds, double levelDb)
    {
        for (size_t i = 0; i < ev.frames.size(); ++i)
        {
            const double start = frameStartTime (ev, (int64_t)i);
            for (double t : times)
                if (start >= t - seconds && start < t)
                    ev.frames[i].blockDb = (float)levelDb;
        }
    }

    std::string describe (const std::vector<ExtractedNote>& notes)
    {
        std::string s;
        for (const auto& n : notes)
            s += std::to_string (n.midiNote) + " @" + std::to_string (noteStartSec (n)) + ".." +
                 std::to_string (noteEndSec (n)) + " c" + std::to_string (n.centsOffset) + "; ";
        return s;
    }
} // namespace

TEST (NoteSegmenter, UnvoicedGapEndsANoteOnlyWhenItReachesGapFrames)
{
    // gapMs 30 at a 5.33 ms hop: 6 frames end a note, 5 do not.
    struct Case
    {
        int gapFrames;
        size_t notes;
    };
    const Case cases[] = {{2, 1}, {5, 1}, {6, 2}, {20, 2}};
    const EvidenceBuilder b;
    const double h = b.hop / b.sampleRate;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gapFrames);
        const double gapStart = 0.5 - h / 2; // between frames 93 and 94
        const double gapEnd = gapStart + c.gapFrames * h;
        const auto ev = b.build (1.0, [&] (double t)
                                 { return (t > 0.1 && (t < gapStart || t > gapEnd) && t < 0.9) ? 64.0 : -1.0; });
        const auto notes = segment (ev);
        ASSERT_EQ (notes.size(), c.notes) << describe (notes);
        for (const auto& n : notes)
            EXPECT_EQ (n.midiNote, 64);
        EXPECT_NEAR (noteStartSec (notes.front()), 0.1, 0.012);
        EXPECT_NEAR (noteEndSec (notes.back()), 0.9, 0.012);
        if (c.notes == 2)
        {
            EXPECT_NEAR (noteEndSec (notes[0]), gapStart, 0.012);
            EXPECT_NEAR (noteStartSec (notes[1]), gapEnd, 0.012);
        }
    }
}

TEST (NoteSegmenter, CleanJumpSplitsButASlowGlideStaysOneNote)
{
    struct Case
    {
        double glideSeconds;
        size_t notes;
    };
    // A jump that settles within 110 ms of leaving the old pitch splits; one that takes longer is
    // a glide inside one note.
    const Case cases[] = {{0.0, 2}, {0.03, 2}, {0.12, 2}, {0.25, 1}, {0.28, 1}};
    const EvidenceBuilder b;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.glideSeconds);
        const auto ev = b.build (1.2,
                                 [&] (double t)
                                 {
                                     if (t < 0.1 || t > 1.1)
                                         return -1.0;
                                     if (t < 0.5)
                                         return 60.0;
                                     if (c.glideSeconds <= 0.0 || t >= 0.5 + c.glideSeconds)
                                         return 62.0;
                                     return 60.0 + 2.0 * (t - 0.5) / c.glideSeconds;
                                 });
        const auto notes = segment (ev);
        ASSERT_EQ (notes.size(), c.notes) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 60);
        if (c.notes == 2)
        {
            EXPECT_EQ (notes[1].midiNote, 62);
            // Split at the middle of the settling time; the notes abut.
            EXPECT_NEAR (noteEndSec (notes[0]), 0.5 + c.glideSeconds / 2, 0.015);
            EXPECT_NEAR (noteStartSec (notes[1]), noteEndSec (notes[0]), 1e-9);
            EXPECT_NEAR (noteEndSec (notes[1]), 1.1, 0.012);
        }
        else
        {
            // The glide shows in the curve: it ends near +200 cents.
            ASSERT_GE (notes[0].pitchCurve.size(), 3u);
            EXPECT_NEAR (notes[0].pitchCurve.back().cents, 200.0, 5.0);
            EXPECT_NEAR (notes[0].pitchCurve.front().cents, 0.0, 5.0);
        }
    }
}

TEST (NoteSegmenter, VibratoAndShortOrnamentsStayInsideOneNote)
{
    struct Case
    {
        const char* what;
        std::function<double (double)> offset; // semitones added to 67 while the note sounds
    };
    const Case cases[] = {
        // Vibrato that sets in after the attack, as singers and players do.
        {"vibrato 60 cents at 5.5 Hz",
         [] (double t) { return t < 0.25 ? 0.0 : 0.6 * std::sin (2 * M_PI * 5.5 * (t - 0.25)); }},
        {"vibrato 90 cents at 6 Hz",
         [] (double t) { return t < 0.25 ? 0.0 : 0.9 * std::sin (2 * M_PI * 6.0 * (t - 0.25)); }},
        {"25 ms grace bump", [] (double t) { return (t > 0.4 && t < 0.425) ? 1.0 : 0.0; }},
        {"30 ms scoop from below", [] (double t) { return t < 0.13 ? -0.6 * (0.13 - t) / 0.03 : 0.0; }},
    };
    const EvidenceBuilder b;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ev = b.build (1.0, [&] (double t) { return (t > 0.1 && t < 0.9) ? 67.0 + c.offset (t) : -1.0; });
        const auto notes = segment (ev);
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 67);
        EXPECT_NEAR (noteStartSec (notes[0]), 0.1, 0.012);
        EXPECT_NEAR (noteEndSec (notes[0]), 0.9, 0.012);
    }

    // The vibrato's movement is kept in the simplified curve.
    const auto ev = b.build (1.0, [&] (double t) { return (t > 0.1 && t < 0.9) ? 67.0 + cases[0].offset (t) : -1.0; });
    const auto notes = segment (ev);
    ASSERT_EQ (notes.size(), 1u);
    double lo = 1e9, hi = -1e9;
    for (const auto& p : notes[0].pitchCurve)
    {
        lo = std::min (lo, p.cents);
        hi = std::max (hi, p.cents);
        EXPECT_GE (p.t, 0.0);
        EXPECT_LE (p.t, 1.0);
    }
    EXPECT_GT (hi, 50.0);
    EXPECT_LT (lo, -50.0);
    EXPECT_GT (notes[0].pitchCurve.size(), 8u);
    EXPECT_LT (notes[0].pitchCurve.size(), 80u); // simplified, not one point per frame
}

TEST (NoteSegmenter, MidiNoteComesFromTheStartAndCentsFromTheMiddle)
{
    const EvidenceBuilder b;
    const auto ev = b.build (1.0,
                             [] (double t)
                             {
                                 if (t < 0.1 || t > 0.8)
                                     return -1.0;
                                 return t < 0.2 ? 60.45 : 60.6;
                             });
    const auto notes = segment (ev);
    ASSERT_EQ (notes.size(), 1u) << describe (notes);
    EXPECT_EQ (notes[0].midiNote, 60);
    EXPECT_NEAR (notes[0].centsOffset, 60.0, 1.0);
    EXPECT_NEAR (notes[0].pitchCurve.front().cents, 45.0, 1.0);
    EXPECT_NEAR (notes[0].pitchCurve.back().cents, 60.0, 1.0);
    EXPECT_NEAR (notes[0].confidence, 0.95, 1e-6);
    EXPECT_DOUBLE_EQ (notes[0].pitchCurve.front().t, 0.0);
    EXPECT_DOUBLE_EQ (notes[0].pitchCurve.back().t, 1.0);
    // A step of 15 cents is more than the 4-cent tolerance: the curve keeps both levels, but no
    // point per frame.
    EXPECT_LE (notes[0].pitchCurve.size(), 6u);
}

// A head read a semitone or more off the note's body (an octave slip, the note before still
// sounding in the first window) names another note: the key follows the body, so that a straight
// note, which takes the key alone, sounds what was played. A head nearer than that is a scoop into
// the note and keeps its key (as above).
TEST (NoteSegmenter, AHeadReadASemitoneOrMoreOffTheBodyLeavesTheKeyToTheBody)
{
    struct Row
    {
        const char* what;
        double head;    // the pitch two frames in three read after the onset
        double headSec; // for this long
        int key;        // the key the note takes
    };
    const Row rows[] = {
        {"an octave slip after the attack", 72.0, 0.06, 60},
        {"the note before heard in the first windows", 63.0, 0.05, 60},
        {"a scoop from within a semitone keeps its key", 61.2, 0.03, 61},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const EvidenceBuilder b;
        // A clear onset at 0.1 s; the head's frames waver between its pitch and the body's, so
        // no piece of its own holds still long enough to be a note.
        const auto ev = b.build (1.0,
                                 [&] (double t)
                                 {
                                     if (t < 0.1 || t > 0.8)
                                         return -1.0;
                                     const bool wavers = (int)std::floor (t * b.sampleRate / b.hop) % 3 != 0;
                                     return t < 0.1 + row.headSec && wavers ? row.head : 60.2;
                                 },
                                 {{0.1, 5.0f}});
        const auto notes = segment (ev);
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, row.key) << describe (notes);
        // The key and its offset name the body's pitch either way.
        EXPECT_NEAR (notes[0].midiNote + notes[0].centsOffset / 100.0, 60.2, 0.01) << describe (notes);
    }
}

TEST (NoteSegmenter, OnsetsSplitRepeatedNotesDependingOnSensitivity)
{
    struct Case
    {
        double sensitivity;
        float strength;
        size_t notes;
    };
    // Threshold 2.6 - 2.2 x sensitivity: 0.4 at 1.0, 1.5 at 0.5, 2.6 at 0.
    const Case cases[] = {{0.5, 2.0f, 4}, {0.0, 2.0f, 1}, {0.0, 3.0f, 4}, {1.0, 0.5f, 4}, {0.5, 0.5f, 1}};
    const EvidenceBuilder b;
    const std::vector<double> reattacks{0.3, 0.5, 0.7};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "sensitivity " << c.sensitivity << " strength " << c.strength);
        std::vector<std::pair<double, float>> onsets{{0.1, 8.0f}};
        for (double t : reattacks)
            onsets.push_back ({t, c.strength});
        const auto ev = b.build (
            1.0, [] (double t) { return (t > 0.1 && t < 0.9) ? 72.0 : -1.0; }, onsets);
        SegmentOptions opt;
        opt.sensitivity = c.sensitivity;
        const auto notes = segment (ev, opt);
        ASSERT_EQ (notes.size(), c.notes) << describe (notes);
        for (size_t k = 1; k < notes.size(); ++k)
        {
            EXPECT_EQ (notes[k].midiNote, 72);
            EXPECT_NEAR (noteStartSec (notes[k]), reattacks[k - 1], 0.006);
            EXPECT_NEAR (noteEndSec (notes[k - 1]), reattacks[k - 1], 0.006);
        }
    }
}

TEST (NoteSegmenter, OnsetCloserThanMinNoteDoesNotSplit)
{
    const EvidenceBuilder b;
    const auto ev = b.build (1.0, [] (double t) { return (t > 0.1 && t < 0.9) ? 72.0 : -1.0; },
                             {{0.1, 8.0f}, {0.4, 4.0f}, {0.43, 4.0f}});
    SegmentOptions opt;
    opt.minNoteMs = 40.0;
    const auto notes = segment (ev, opt);
    ASSERT_EQ (notes.size(), 2u) << describe (notes);
    EXPECT_NEAR (noteStartSec (notes[1]), 0.4, 0.006);
}

TEST (NoteSegmenter, ShortBlipsAreDropped)
{
    struct Case
    {
        double duration;
        double minNoteMs;
        size_t notes;
    };
    const Case cases[] = {{0.02, 40.0, 0}, {0.035, 40.0, 0}, {0.06, 40.0, 1}, {0.06, 80.0, 0}, {0.2, 150.0, 1}};
    const EvidenceBuilder b;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.duration << " s, min " << c.minNoteMs << " ms");
        const auto ev = b.build (0.6, [&] (double t) { return (t > 0.2 && t < 0.2 + c.duration) ? 70.0 : -1.0; });
        SegmentOptions opt;
        opt.minNoteMs = c.minNoteMs;
        const auto notes = segment (ev, opt);
        ASSERT_EQ (notes.size(), c.notes) << describe (notes);
        for (const auto& n : notes)
            EXPECT_GE ((noteEndSec (n) - noteStartSec (n)) * 1000.0, c.minNoteMs - 1e-6);
    }
}

TEST (NoteSegmenter, VelocityFollowsThePeakLevelOfTheAttack)
{
    struct Case
    {
        double db;
        int velocity;
    };
    const Case cases[] = {{-3.0, 127}, {-6.0, 127}, {-50.0, 40}, {-40.0, 40}, {-23.0, 84}, {-30.0, 66}, {-120.0, 40}};
    for (const auto& c : cases)
        EXPECT_EQ (velocityForPeakDb (c.db), c.velocity) << c.db;

    for (const auto& c : cases)
    {
        if (c.db < -60.0)
            continue; // too quiet to be voiced in the evidence
        EvidenceBuilder b;
        b.levelDb = c.db;
        const auto ev = b.build (0.6, [] (double t) { return (t > 0.1 && t < 0.5) ? 65.0 : -1.0; });
        const auto notes = segment (ev);
        ASSERT_EQ (notes.size(), 1u) << c.db;
        EXPECT_EQ (notes[0].velocity, c.velocity) << c.db;
    }
}

TEST (NoteSegmenter, TimesBecomeBeatsWithTempoAndStartBeat)
{
    struct Case
    {
        double tempo, startBeat;
    };
    const Case cases[] = {{120.0, 0.0}, {90.0, 4.0}, {174.0, -2.5}};
    const EvidenceBuilder b;
    const auto ev = b.build (1.0, [] (double t) { return (t > 0.25 && t < 0.75) ? 62.0 : -1.0; });
    for (const auto& c : cases)
    {
        const auto notes = segment (ev, {}, c.tempo, c.startBeat);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_NEAR (notes[0].startBeat, 0.25 * c.tempo / 60.0 + c.startBeat, 0.012 * c.tempo / 60.0);
        EXPECT_NEAR (notes[0].lengthBeats, 0.5 * c.tempo / 60.0, 0.024 * c.tempo / 60.0);
    }
}

TEST (NoteSegmenter, UnusableEvidenceAndCancelGiveNoNotes)
{
    const EvidenceBuilder b;
    const auto good = b.build (1.0, [] (double t) { return (t > 0.2 && t < 0.8) ? 62.0 : -1.0; });
    ASSERT_EQ (segment (good).size(), 1u);

    struct Case
    {
        const char* what;
        std::function<void (PitchEvidence&)> spoil;
    };
    const Case cases[] = {
        {"no frames", [] (PitchEvidence& e) { e.frames.clear(); }},
        {"no sample rate", [] (PitchEvidence& e) { e.sampleRate = 0.0; }},
        {"no hop", [] (PitchEvidence& e) { e.hop = 0; }},
        {"hop over 12 ms (512 at 22.05 kHz)",
         [] (PitchEvidence& e)
         {
             e.sampleRate = 22050.0;
             e.hop = 512;
         }},
        {"all unvoiced",
         [] (PitchEvidence& e)
         {
             for (auto& f : e.frames)
             {
                 f.candidateCount = 0;
                 f.clarity = 0.0f;
             }
         }},
    };
    for (const auto& c : cases)
    {
        auto ev = good;
        c.spoil (ev);
        EXPECT_TRUE (segment (ev).empty()) << c.what;
    }

    std::atomic<bool> cancel{true};
    EXPECT_TRUE (segmentNotes (good, {}, 120.0, 0.0, &cancel).empty());
}

TEST (NoteSegmenter, DecodedTrackIgnoresAWeakOctaveCandidate)
{
    EvidenceBuilder b;
    auto ev = b.build (0.5, [] (double t) { return (t > 0.1 && t < 0.4) ? 57.0 : -1.0; });
    // Every fourth frame offers the octave as its best candidate with low probability.
    for (size_t i = 0; i < ev.frames.size(); i += 4)
    {
        auto& f = ev.frames[i];
        if (f.candidateCount == 0)
            continue;
        f.candidateCount = 2;
        f.candidates[1] = f.candidates[0];
        f.candidates[0] = {f.candidates[1].frequency * 2.0f, 0.55f};
        f.candidates[1].probability = 0.45f;
    }
    const auto track = decodePitchTrack (ev, nullptr);
    ASSERT_EQ (track.size(), ev.frames.size());
    for (size_t i = 0; i < track.size(); ++i)
        if (ev.frames[i].candidateCount > 0)
            EXPECT_NEAR (track[i], 57.0, 0.01) << i;
        else
            EXPECT_LT (track[i], 0.0) << i;
}

TEST (NoteSegmenter, ANotePlayedAgainAfterALevelDipSplitsOnASmallerRise)
{
    struct Case
    {
        double dipDb;
        float strength;
        size_t notes;
    };
    // At sensitivity 0.5 the onset threshold is 1.5; after a dip of 6 dB or more, 0.6 suffices.
    const Case cases[] = {{10.0, 0.8f, 3}, {0.0, 0.8f, 1}, {3.0, 0.8f, 1}, {10.0, 0.3f, 1}, {0.0, 2.0f, 3}};
    const EvidenceBuilder b;
    const std::vector<double> reattacks{0.4, 0.65};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "dip " << c.dipDb << " dB, strength " << c.strength);
        std::vector<std::pair<double, float>> onsets{{0.1, 8.0f}};
        for (double t : reattacks)
            onsets.push_back ({t, c.strength});
        auto ev = b.build (1.0, [] (double t) { return (t > 0.1 && t < 0.9) ? 64.0 : -1.0; }, onsets);
        // The level sinks over the 25 ms before each new attack.
        sinkLevelBefore (ev, reattacks, 0.025, b.levelDb - c.dipDb);
        const auto notes = segment (ev);
        ASSERT_EQ (notes.size(), c.notes) << describe (notes);
        for (size_t k = 1; k < notes.size(); ++k)
        {
            EXPECT_EQ (notes[k].midiNote, 64);
            EXPECT_NEAR (noteStartSec (notes[k]), reattacks[k - 1], 0.006);
        }
    }
}

TEST (NoteSegmenter, FastLegatoNotesSplitAcrossShortBreaks)
{
    // Eight notes a second, each sliding in from the last over 30 ms (as a window straddling the
    // change sees it) and followed by a 10 ms break, shorter than the 30 ms gap; the leaps come back
    // to earlier pitches within the look-ahead.
    const std::vector<double> pitches{69, 72, 76, 72, 69, 74, 69, 77};
    const EvidenceBuilder b;
    const auto ev = b.build (1.3,
                             [&] (double t)
                             {
                                 const double local = t - 0.1;
                                 if (local < 0.0 || local >= 0.125 * (double)pitches.size())
                                     return -1.0;
                                 const auto k = (size_t)(local / 0.125);
                                 const double within = local - 0.125 * (double)k;
                                 if (within > 0.115)
                                     return -1.0;
                                 if (k > 0 && within < 0.03)
                                     return pitches[k - 1] + (pitches[k] - pitches[k - 1]) * within / 0.03;
                                 return pitches[k];
                             },
                             {{0.1, 8.0f}});
    const auto notes = segment (ev);
    ASSERT_EQ (notes.size(), pitches.size()) << describe (notes);
    for (size_t k = 0; k < notes.size(); ++k)
    {
        EXPECT_EQ (notes[k].midiNote, (int)pitches[k]) << "note " << k;
        EXPECT_NEAR (noteStartSec (notes[k]), 0.1 + 0.125 * (double)k, 0.03) << "note " << k;
    }
}

TEST (NoteSegmenter, AWideVibratoWithALevelSwingStaysOneNoteWhileAFreshAttackSplits)
{
    // A choir's "aah": a vibrato of 70 cents each way at 5.5 Hz from the very start (so the first
    // frames lie off the note's centre), its level sinking 7 dB before every swing with a soft onset.
    const double rate = 5.5;
    const EvidenceBuilder b;
    for (const bool playedAgain : {false, true})
    {
        SCOPED_TRACE (playedAgain ? "played again at 0.79 s" : "one long note");
        std::vector<std::pair<double, float>> onsets{{0.1, 8.0f}};
        std::vector<double> swings;
        for (double t = 0.1 + 1.0 / rate; t < 1.6; t += 1.0 / rate)
        {
            swings.push_back (t);
            onsets.push_back ({t, 0.9f});
        }
        if (playedAgain)
            onsets.push_back ({0.79, 2.0f}); // as the vibrato rises through the note's centre
        auto ev = b.build (1.8, [&] (double t) { return (t > 0.1 && t < 1.7) ? 55.0 + 0.7 * std::sin (2 * M_PI * rate * (t - 0.1) + 1.2) : -1.0; },
                           onsets);
        sinkLevelBefore (ev, swings, 0.025, b.levelDb - 7.0);
        const auto notes = segment (ev);
        ASSERT_EQ (notes.size(), playedAgain ? 2u : 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 55);
        if (playedAgain)
        {
            // Its number comes from its first steady frames, inside the vibrato's swing.
            EXPECT_NEAR (notes[1].midiNote, 55, 1);
            EXPECT_NEAR (noteStartSec (notes[1]), 0.79, 0.006);
        }
    }
}

TEST (NoteSegmenter, ALevelThatBeatsStaysOneNoteWhileABreakThatHoldsSplits)
{
    // A held E4 from 0.1 s to 1.48 s. A beat sinks the level 16 dB over the 15 ms before a rise as
    // steep as an attack (onset strength 2.0, over the threshold of 1.5); a break is one such dip
    // with the level held after it.
    struct Case
    {
        const char* what;
        std::vector<double> breaks;
        double beatsFrom, beatsTo; // a beat every 50 ms in [beatsFrom, beatsTo)
        std::vector<double> starts;
    };
    const Case cases[] = {
        {"a level beating to the note's end", {}, 0.4, 1.48, {0.1}},
        {"the note played again", {0.7}, 0.0, 0.0, {0.1, 0.7}},
        {"played again, its level beating from 0.2 s after", {0.7}, 0.9, 1.48, {0.1, 0.7}},
    };
    const EvidenceBuilder b;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<double> dips = c.breaks;
        for (double t = c.beatsFrom; t < c.beatsTo - 1e-9; t += 0.05)
            dips.push_back (t);
        std::vector<std::pair<double, float>> onsets{{0.1, 8.0f}};
        for (double t : dips)
            onsets.push_back ({t, 2.0f});
        auto ev = b.build (1.6, [] (double t) { return (t > 0.1 && t < 1.48) ? 64.0 : -1.0; }, onsets);
        sinkLevelBefore (ev, dips, 0.015, b.levelDb - 16.0);
        const auto notes = segment (ev);
        ASSERT_EQ (notes.size(), c.starts.size()) << describe (notes);
        for (size_t k = 0; k < notes.size(); ++k)
        {
            EXPECT_EQ (notes[k].midiNote, 64);
            EXPECT_NEAR (noteStartSec (notes[k]), c.starts[k], 0.006) << "note " << k;
        }
    }
}

TEST (NoteSegmenter, ANoteRunningIntoTheNextEndsAtItsReleaseNotInATremolosTrough)
{
    // E4 from 0.1 s changes to G4 at 0.8 s (legato, no onset of its own). Its level swings 3 dB
    // either way at 5 Hz, a trough falling on the change; or it is released at 0.7 s, 12 dB down
    // until the next note has begun to sound (10 ms into it).
    struct Case
    {
        const char* what;
        std::function<double (double)> levelBelowHeld; // dB, over the first note
        double firstEnd;                               // seconds; 0 for "where the second starts"
    };
    const Case cases[] = {
        {"a tremolo's trough at the change", [] (double t) { return 3.0 * std::cos (2.0 * M_PI * 5.0 * (t - 0.8) + M_PI); }, 0.0},
        {"released before the change", [] (double t) { return t >= 0.7 ? -12.0 : 0.0; }, 0.7},
    };
    const EvidenceBuilder b;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto ev = b.build (1.5, [] (double t) { return t > 0.1 && t < 1.4 ? (t < 0.8 ? 64.0 : 67.0) : -1.0; }, {{0.1, 8.0f}});
        for (size_t i = 0; i < ev.frames.size(); ++i)
        {
            const double start = frameStartTime (ev, (int64_t)i);
            if (start > 0.1 && start < 0.81)
                ev.frames[i].blockDb = (float)(b.levelDb + c.levelBelowHeld (start));
        }
        const auto notes = segment (ev);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 64);
        EXPECT_EQ (notes[1].midiNote, 67);
        const double expectedEnd = c.firstEnd > 0.0 ? c.firstEnd : noteStartSec (notes[1]);
        EXPECT_NEAR (noteEndSec (notes[0]), expectedEnd, 0.006) << describe (notes);
    }
}

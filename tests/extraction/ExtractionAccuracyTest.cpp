// Synthetic audio with known notes through the whole extraction (tracker and segmenter).

#include "SyntheticAudio.h"
#include "extraction/ExtractJob.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;

namespace
{
    // Both tolerances are in seconds. Note ends get more room than onsets.
    constexpr double kOnsetToleranceSec = 0.03;
    constexpr double kOffsetToleranceSec = 0.05;

    // Times are seconds from the start of the audio, not beats.
    struct Expected
    {
        int midi;
        double onset, offset;
    };

    // The cases fill this struct by position, so a field added in the middle would shift the
    // values after it. Leave expected empty to have it derived from the tones.
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        double seconds;
        double noiseRms = 0.0;
        double minHz = 80.0; // a narrower band keeps the tracker's window short
        std::vector<Expected> expected{};
    };

    // The pitch is fractional on purpose: 69.3 is a tone 30 cents above 69. Passing {} for the
    // harmonics leaves the list empty.
    synth::Tone tone (double midi, double onset, double duration, std::vector<double> harmonics = {0.5, 0.25})
    {
        synth::Tone t;
        t.midi = midi;
        t.onset = onset;
        t.duration = duration;
        t.amplitude = 0.3;
        t.harmonics = std::move (harmonics);
        return t;
    }

    // A negative endMidi means the tone does not glide. A gliding tone yields one note at its end
    // pitch, so a slide that should split into two notes needs its expected list written out.
    std::vector<Expected> fromTones (const std::vector<synth::Tone>& tones)
    {
        std::vector<Expected> out;
        for (const auto& t : tones)
            out.push_back ({(int)std::lround (t.endMidi >= 0 ? t.endMidi : t.midi), t.onset, t.onset + t.duration});
        return out;
    }

    // Renders the tones at 48 kHz and runs the extraction to its end on the calling thread; the
    // cancel flag stays false throughout.
    std::vector<ExtractedNote> extract (const Case& c)
    {
        auto ctx = std::make_shared<SpectralSourceContext>();
        ctx->samples = std::make_shared<std::vector<float>> (synth::render (c.tones, c.seconds, 48000.0, c.noiseRms));
        ctx->sampleRate = 48000.0;
        // At 120 BPM one second is two beats, which is why the tests halve beats to get seconds.
        // Changing this value breaks those conversions.
        ctx->projectBpm = 120.0;
        ExtractRequest req;
        req.source = ctx;
        req.sampleCount = (int64_t)ctx->samples->size();
        req.minHz = c.minHz;
        std::atomic<bool> cancel{false};
        const auto r = runExtraction (req, cancel);
        // NoNotes is accepted as well, since silence and noise are meant to end that way. EXPECT
        // is used because ASSERT cannot return from a function that has a result.
        EXPECT_TRUE (r->status == ExtractionStatus::Notes || r->status == ExtractionStatus::NoNotes) << r->message;
        return r->notes;
    }

    // Text for failure messages, in seconds: a note 60 at beat 0.2 lasting 0.5 beats reads as 60
    // from 0.1 to 0.35.
    std::string describe (const std::vector<ExtractedNote>& notes)
    {
        std::string s;
        for (const auto& n : notes)
            s += std::to_string (n.midiNote) + " " + std::to_string (n.startBeat / 2.0) + ".." +
                 std::to_string ((n.startBeat + n.lengthBeats) / 2.0) + "; ";
        return s;
    }
} // namespace

TEST (ExtractionAccuracy, KnownMelodiesComeBackNoteForNote)
{
    std::vector<Case> cases;
    {
        std::vector<synth::Tone> scale;
        const int steps[] = {60, 62, 64, 65, 67, 69, 71, 72};
        for (int i = 0; i < 8; ++i)
            scale.push_back (tone (steps[i], 0.1 + i * 0.3, 0.25));
        cases.push_back ({"C major scale with gaps", scale, 2.6});
    }
    {
        std::vector<synth::Tone> legato;
        const int steps[] = {67, 64, 72, 69, 65};
        // Spacing and duration are both 0.2 s, so there is no gap and only the change of pitch
        // marks a new note.
        for (int i = 0; i < 5; ++i)
            legato.push_back (tone (steps[i], 0.1 + i * 0.2, 0.2));
        cases.push_back ({"legato leaps", legato, 1.2});
    }
    {
        std::vector<synth::Tone> repeated;
        // The pitch never changes here; the 0.1 s pauses are all that separates the four notes.
        for (int i = 0; i < 4; ++i)
            repeated.push_back (tone (74, 0.1 + i * 0.25, 0.15));
        cases.push_back ({"repeated staccato note", repeated, 1.2});
    }
    {
        std::vector<synth::Tone> noisy;
        const int steps[] = {57, 60, 64, 57};
        for (int i = 0; i < 4; ++i)
            noisy.push_back (tone (steps[i], 0.1 + i * 0.35, 0.3));
        // A sine of amplitude 0.3 has an RMS of 0.3 / sqrt(2), about 0.212; dividing by 31.6
        // lowers it by 30 dB to about 0.0067.
        cases.push_back ({"melody over a noise floor 30 dB down", noisy, 1.6, 0.3 / std::sqrt (2.0) / 31.6});
    }
    {
        // Both vibratos stay below 50 cents, so the pitch never gets nearer to a neighbouring
        // semitone and each tone must remain one note.
        auto v = tone (65, 0.1, 1.0);
        v.vibratoCents = 45.0;
        auto w = tone (70, 1.25, 0.5);
        w.vibratoCents = 30.0;
        w.vibratoHz = 6.5;
        cases.push_back ({"vibrato notes", {v, w}, 1.9});
    }
    {
        // A quick slide between two held notes (60 ms, settles within 110 ms) reads as two notes.
        auto slide = tone (62, 0.1, 0.9);
        slide.endMidi = 66;
        slide.glideStart = 0.45;
        slide.glideTime = 0.06;
        // The split is expected halfway through the glide: 0.1 + 0.45 + 0.03 = 0.58 s. fromTones
        // would give a single note at 66, so the list is explicit.
        cases.push_back ({"fast slide", {slide}, 1.1, 0.0, 80.0, {{62, 0.1, 0.58}, {66, 0.58, 1.0}}});
    }
    {
        std::vector<synth::Tone> low{tone (40, 0.1, 0.4, {0.8, 0.6, 0.4}), tone (45, 0.6, 0.4, {0.8, 0.6, 0.4})};
        // MIDI 40 is about 82 Hz, barely above the usual 80 Hz floor; 30 Hz widens the band well
        // below it.
        cases.push_back ({"low register, default band", low, 1.1, 0.0, 30.0});
    }
    {
        std::vector<synth::Tone> high{tone (93, 0.1, 0.3, {}), tone (100, 0.5, 0.3, {})};
        cases.push_back ({"high register", high, 0.9});
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto expected = c.expected.empty() ? fromTones (c.tones) : c.expected;
        const auto notes = extract (c);
        // The count has to match before notes are paired by index; otherwise one extra note would
        // misalign all that follow.
        ASSERT_EQ (notes.size(), expected.size()) << describe (notes);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            SCOPED_TRACE (i);
            const double start = notes[i].startBeat / 2.0; // 120 BPM
            const double end = (notes[i].startBeat + notes[i].lengthBeats) / 2.0;
            EXPECT_EQ (notes[i].midiNote, expected[i].midi);
            EXPECT_NEAR (start, expected[i].onset, kOnsetToleranceSec);
            EXPECT_NEAR (end, expected[i].offset, kOffsetToleranceSec);
            // These tones sit on exact semitones, so vibrato or a slide must not pull the offset
            // far from zero.
            EXPECT_LT (std::abs (notes[i].centsOffset), 25.0);
            EXPECT_GT (notes[i].confidence, 0.5);
            EXPECT_GE (notes[i].velocity, 1);
            EXPECT_LE (notes[i].velocity, 127);
        }
    }
}

TEST (ExtractionAccuracy, LouderNotesGetHigherVelocities)
{
    std::vector<synth::Tone> tones;
    const double amplitudes[] = {0.02, 0.08, 0.3};
    for (int i = 0; i < 3; ++i)
    {
        auto t = tone (64, 0.1 + i * 0.4, 0.3, {});
        t.amplitude = amplitudes[i];
        tones.push_back (t);
    }
    const auto notes = extract ({"dynamics", tones, 1.3});
    ASSERT_EQ (notes.size(), 3u) << describe (notes);
    // The comparisons are strict, so two notes clamped to the same velocity would fail.
    EXPECT_LT (notes[0].velocity, notes[1].velocity);
    EXPECT_LT (notes[1].velocity, notes[2].velocity);
}

TEST (ExtractionAccuracy, DetunedNoteKeepsItsCentsOffset)
{
    // 69.3 rounds to 69 and leaves 0.3 semitones, so the offset should lie between 27 and 33
    // cents.
    const auto notes = extract ({"30 cents sharp", {tone (69.3, 0.1, 0.5)}, 0.7});
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].midiNote, 69);
    EXPECT_NEAR (notes[0].centsOffset, 30.0, 3.0);
}

TEST (ExtractionAccuracy, NoiseAndSilenceGiveNoNotes)
{
    EXPECT_TRUE (extract ({"silence", {}, 1.0}).empty());
    // The case has no tones, only noise of RMS 0.05, so a note reported here was made up from
    // noise.
    EXPECT_TRUE (extract ({"white noise", {}, 1.0, 0.05}).empty());
}

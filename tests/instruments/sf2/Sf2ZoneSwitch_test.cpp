/*
 * Builds small SoundFonts in memory from two sine recordings, plays a bent note through Sf2Font
 * and checks when and how the sound crosses over to the other recording. Each switching test
 * describes its font in a TwoZoneLayout, lets an Engine write and load it, bends the channel,
 * strikes key 60 and renders in 64-frame steps until the voices reach a wanted state. The bend
 * comes before the note, so the voice is bent from its first frame. The last two tests need no
 * Engine and check the gain curve and the loudness table directly.
 */
#include "instruments/sf2/Sf2Font.h"
#include "instruments/sf2/Sf2TestWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace sf2test;

namespace
{
    // Two recordings: A (441 Hz, key centre 60) below splitKey, B (490 Hz, 62 with a +18 cent
    // correction, so close to 495 Hz) from splitKey up. Both loop over whole periods.
    struct TwoZoneLayout
    {
        int splitKey = 62;
        double ampB = 16000.0;
        bool bLoops = true;
        int bPitch = 62;
        int bCorrection = 18;
        bool stereo = false;
    };

    // Each recording is 44100 samples with 46 zeros after it, the padding the SF2 format asks for,
    // so B starts at 44100 + 46 = 44146. The key ranges meet at splitKey without overlapping, so a
    // key starts zones of one recording only.
    Font twoZoneFont (const TwoZoneLayout& s)
    {
        Font f;
        f.samples = sine (441.0, 44100, 16000.0);
        f.samples.insert (f.samples.end(), 46, 0);
        const auto b = sine (490.0, 44100, s.ampB);
        f.samples.insert (f.samples.end(), b.begin(), b.end());
        f.samples.insert (f.samples.end(), 46, 0);
        SampleHeader a;
        a.end = 44100;
        // A period of 441 Hz is 100 samples, so this loop of 22000 holds 220 whole periods; B's
        // loop of 22050 holds 245 periods of 90. A broken period would click and disturb the
        // measured pitch.
        a.loopStart = 22100;
        a.loopEnd = 44100;
        a.pitch = 60;
        SampleHeader bh;
        bh.start = 44146;
        bh.end = 44146 + 44100;
        bh.loopStart = 44146 + 22050;
        bh.loopEnd = 44146 + 44100;
        bh.pitch = (uint8_t)s.bPitch;
        bh.correction = (int8_t)s.bCorrection;
        f.sampleHeaders = {a, bh};
        Instrument in;
        // Stereo gives each recording a hard-left and a hard-right zone, in the same order for
        // both, so the sides can be paired by their place.
        const std::vector<int> pans = s.stereo ? std::vector<int>{-500, 500} : std::vector<int>{0};
        for (int pan : pans)
            in.bags.push_back ({{range (gKeyRange, 0, s.splitKey - 1), gen (gPan, pan), gen (gSampleModes, 1),
                                 gen (gReleaseVolEnv, -3000), sampleGen (0)}});
        for (int pan : pans)
            in.bags.push_back ({{range (gKeyRange, s.splitKey, 127), gen (gPan, pan),
                                 gen (gSampleModes, s.bLoops ? 1 : 0), gen (gReleaseVolEnv, -3000), sampleGen (1)}});
        f.instruments.push_back (in);
        Preset p;
        p.bags.push_back ({{instrumentGen (0)}});
        f.presets.push_back (p);
        return f;
    }

    struct Engine
    {
        std::unique_ptr<Sf2Font> font;
        std::vector<float> buffer = std::vector<float> (128);
        std::vector<float> left;
        int frames = 0;

        explicit Engine (const TwoZoneLayout& layout, float crossfade = 0.05f)
        {
            const Bytes b = twoZoneFont (layout).write();
            font = Sf2Font::loadFromMemory (b.data(), b.size());
            if (font == nullptr)
                return;
            font->setOutput (Sf2Font::stereoSpans, 44100.0f, 0.0f);
            font->setMaxVoices (16);
            font->ensureChannels (16);
            font->setZoneSwitching (1, crossfade);
            font->buildLoudnessTable();
            font->setChannelPitchRange (0, 2.0f);
        }
        // Inverts the formula below for the range of 2 set in the constructor: 0 gives 8192, 0.4
        // gives 9830 and 2.0 gives 16383. Values outside -2 to 2 would leave the 14-bit wheel
        // range.
        void bend (double semitones)
        {
            // The engine's wheel: shift = 2 * (wheel / 16383) * range - range.
            font->setChannelPitchWheel (0, (int)std::lround ((semitones + 2.0) / 4.0 * 16383.0));
        }
        // The 64 left samples come first and the right ones after them, so the first half of the
        // buffer is the whole left channel.
        void block()
        {
            font->render (buffer.data(), 64);
            left.insert (left.end(), buffer.begin(), buffer.begin() + 64);
            frames += 64;
        }
        // Renders until the condition holds; returns the frames it took, or -1.
        int renderUntil (const std::function<bool()>& done, int limit = 44100)
        {
            // The condition is tested before each block and once more at the end, so a state
            // already reached gives 0. The limit rounds up to whole blocks: 44100 allows 690
            // blocks, 44160 frames.
            const int start = frames;
            while (frames - start < limit)
            {
                if (done())
                    return frames - start;
                block();
            }
            return done() ? frames - start : -1;
        }
        std::vector<const Sf2Voice*> active() const
        {
            std::vector<const Sf2Voice*> v;
            for (const auto& x : font->allVoices())
                if (!x.isFree())
                    v.push_back (&x);
            return v;
        }
        const Sf2Voice* fadingIn() const
        {
            for (const auto* v : active())
                if (v->xfadeDirection > 0)
                    return v;
            return nullptr;
        }
    };

    // Counts whole periods between the first and last rising zero crossing; with fewer than two
    // crossings the result is 0.
    double frequency (const std::vector<float>& x, size_t from)
    {
        double first = -1, last = -1;
        int n = 0;
        for (size_t i = from + 1; i < x.size(); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            {
                // Linear interpolation places the crossing between samples: from -0.2 to 0.6 it
                // lies 0.25 of a sample after i - 1.
                const double t = (double)(i - 1) + x[i - 1] / (double)(x[i - 1] - x[i]);
                if (first < 0)
                    first = t;
                else
                    ++n;
                last = t;
            }
        return n > 0 ? n * 44100.0 / (last - first) : 0.0;
    }
} // namespace

TEST (Sf2ZoneSwitch, BendFarEnoughMovesToTheCloserRecordingWithACrossfade)
{
    TwoZoneLayout layout;
    layout.ampB = 8000.0; // 6 dB quieter recording
    Engine e (layout);
    ASSERT_NE (e.font, nullptr);
    e.bend (2.0);
    e.font->channelNoteOn (0, 60, 1.0f);
    const Sf2Voice* old = e.active().at (0);
    const Sf2Zone* zoneA = old->zone;

    const int wait = e.renderUntil ([&] { return e.active().size() == 2; });
    ASSERT_GE (wait, 0) << "no switch";
    EXPECT_NEAR (wait, 0.08 * 44100, 128); // a fresh note waits 80 ms
    const Sf2Voice* fresh = e.fadingIn();
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->zone->keyCentre, 62);
    EXPECT_EQ (old->xfadeDirection, -1);
    EXPECT_EQ (old->zone, zoneA);
    EXPECT_NEAR (fresh->gainCorrection, 20.0 * std::log10 (16000.0 / 8000.0), 0.3);
    EXPECT_GT (fresh->xfadeCorrelation, 0.8f); // two sines line up in phase

    // The old voice is freed at the end of the block that completes the 50 ms fade.
    const int fade = e.renderUntil ([&] { return e.active().size() == 1; });
    EXPECT_NEAR (fade, 0.05 * 44100, 64 + 1);
    EXPECT_EQ (e.active().at (0), fresh);
    EXPECT_EQ (fresh->xfadeDirection, 0);

    // The new recording sounds the bent pitch: 441 Hz two semitones up.
    const size_t from = e.left.size();
    // The condition never holds, so this simply records half a second after the fade, when only
    // the new recording sounds.
    e.renderUntil ([] { return false; }, 22050);
    EXPECT_NEAR (1200.0 * std::log2 (frequency (e.left, from) / (441.0 * std::pow (2.0, 2.0 / 12.0))), 0.0, 3.0);
}

TEST (Sf2ZoneSwitch, OnlyClearlyCloserZonesAreTaken)
{
    struct Case
    {
        const char* name;
        int splitKey, bPitch, bCorrection;
        double bend;
        bool switches;
    };
    // The last two rows bracket the threshold. A correction of -40 on pitch 60 puts B at 60.4; key
    // 60 bent by 1 wants 61, which is 1.0 from A and 0.6 from B, only 0.4 better. With -60, B sits
    // at 60.6, is 0.6 better and wins.
    const std::vector<Case> cases = {
        {"a bend under half a semitone never switches", 62, 62, 18, 0.4, false},
        {"two semitones to a zone two semitones up", 62, 62, 18, 2.0, true},
        {"a candidate only 0.4 semitone closer stays", 61, 60, -40, 1.0, false},
        {"a candidate 0.6 semitone closer is taken", 61, 60, -60, 1.0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TwoZoneLayout layout;
        layout.splitKey = c.splitKey;
        layout.bPitch = c.bPitch;
        layout.bCorrection = c.bCorrection;
        Engine e (layout);
        ASSERT_NE (e.font, nullptr);
        e.bend (c.bend);
        e.font->channelNoteOn (0, 60, 1.0f);
        const int wait = e.renderUntil ([&] { return e.active().size() > 1; }, 22050);
        EXPECT_EQ (wait >= 0, c.switches);
    }
}

TEST (Sf2ZoneSwitch, LoopingAndNonLoopingZonesNeverSwitchIntoEachOther)
{
    TwoZoneLayout layout;
    // Apart from this flag the setup equals the second row of the previous test, which does
    // switch, so the loop mode alone must hold the voice back.
    layout.bLoops = false;
    Engine e (layout);
    ASSERT_NE (e.font, nullptr);
    e.bend (2.0);
    e.font->channelNoteOn (0, 60, 1.0f);
    EXPECT_EQ (e.renderUntil ([&] { return e.active().size() > 1; }, 22050), -1);
    EXPECT_GT (e.active().at (0)->switchCooldown, 0); // each failed attempt waits again
}

TEST (Sf2ZoneSwitch, StereoPairSwitchesBothSidesTogether)
{
    TwoZoneLayout layout;
    layout.stereo = true;
    Engine e (layout);
    ASSERT_NE (e.font, nullptr);
    e.bend (2.0);
    e.font->channelNoteOn (0, 60, 1.0f);
    ASSERT_EQ (e.active().size(), 2u);
    ASSERT_GE (e.renderUntil ([&] { return e.active().size() == 4; }), 0);
    std::vector<const Sf2Voice*> in, out;
    for (const auto* v : e.active())
        (v->xfadeDirection > 0 ? in : out).push_back (v);
    ASSERT_EQ (in.size(), 2u);
    ASSERT_EQ (out.size(), 2u);
    for (const auto* v : in)
    {
        EXPECT_EQ (v->zone->keyCentre, 62);
        // Each side keeps its side: the fading-in voice pans like the one it replaces.
        const auto* partner = out[0]->zoneOrdinal == v->zoneOrdinal ? out[0] : out[1];
        EXPECT_FLOAT_EQ (v->zone->pan, partner->zone->pan);
    }
    // Two fading-in voices on the same side would both match one partner above, so this check is
    // needed to show that both sides were replaced.
    EXPECT_NE (in[0]->zone->pan, in[1]->zone->pan);
    // Both sides share one alignment. They were started in the same render and advanced
    // identically since, so their positions still agree.
    EXPECT_DOUBLE_EQ (in[0]->position, in[1]->position);
    EXPECT_FLOAT_EQ (in[0]->xfadeCorrelation, in[1]->xfadeCorrelation);
}

TEST (Sf2ZoneSwitch, LevelCorrectionIsLimitedTo12Db)
{
    for (const double ampB : {1000.0, 16000.0 * 16.0 / 10.0})
    {
        SCOPED_TRACE (ampB);
        TwoZoneLayout layout;
        layout.ampB = std::min (ampB, 32000.0);
        Engine e (layout);
        ASSERT_NE (e.font, nullptr);
        e.bend (2.0);
        e.font->channelNoteOn (0, 60, 1.0f);
        ASSERT_GE (e.renderUntil ([&] { return e.fadingIn() != nullptr; }), 0);
        // For 1000 the level gap is 24.1 dB, cut to 12; for 25600 it is -4.1 dB, which passes
        // unchanged.
        const double expected = std::clamp (20.0 * std::log10 (16000.0 / layout.ampB), -12.0, 12.0);
        EXPECT_NEAR (e.fadingIn()->gainCorrection, expected, 0.3);
    }
}

TEST (Sf2ZoneSwitch, ReleasingDuringTheCrossfadeReleasesBothVoices)
{
    Engine e (TwoZoneLayout{});
    ASSERT_NE (e.font, nullptr);
    e.bend (2.0);
    e.font->channelNoteOn (0, 60, 1.0f);
    ASSERT_GE (e.renderUntil ([&] { return e.active().size() == 2; }), 0);
    // Takes effect at once, with no block in between. The new voice loops, so if it missed the
    // release it would sound on and the final wait would return -1.
    e.font->channelNoteOff (0, 60);
    for (const auto* v : e.active())
        EXPECT_TRUE (v->isReleasing());
    EXPECT_GE (e.renderUntil ([&] { return e.active().empty(); }), 0);
}

TEST (Sf2ZoneSwitch, CrossfadeGainShape)
{
    struct Case
    {
        int8_t direction;
        float correlation, progress, gain;
    };
    // This is sin(pi/8), about 0.383, the equal-power gain a quarter of the way in. Unrelated
    // signals add in power and need this curve; signals in phase add in amplitude and need a
    // straight line, hence 0.25 and 0.75 at correlation 1. At 0.85 the gain is the mean of both,
    // about 0.316.
    const float s = std::sin (0.25f * 1.5707964f);
    const std::vector<Case> cases = {
        {1, 0.0f, 0.0f, 0.0f},   {1, 0.0f, 1.0f, 1.0f},
        {1, 0.0f, 0.25f, s},     {-1, 0.0f, 0.75f, s},
        {1, 1.0f, 0.25f, 0.25f}, {-1, 1.0f, 0.25f, 0.75f},
        {1, 0.5f, 0.25f, s},     {1, 0.85f, 0.25f, 0.5f * s + 0.5f * 0.25f},
        {0, 0.0f, 0.3f, 1.0f},
    };
    for (const auto& c : cases)
    {
        Sf2Voice v;
        v.xfadeDirection = c.direction;
        v.xfadeCorrelation = c.correlation;
        EXPECT_NEAR (Sf2Font::crossfadeGain (v, c.progress), c.gain, 1e-5)
            << (int)c.direction << " " << c.correlation << " " << c.progress;
    }
    // Equal power at low correlation: the two sides' powers sum to one across the fade.
    Sf2Voice in, out;
    in.xfadeDirection = 1;
    out.xfadeDirection = -1;
    for (float x = 0.0f; x <= 1.0f; x += 0.125f)
        EXPECT_NEAR (std::pow (Sf2Font::crossfadeGain (in, x), 2.0f) + std::pow (Sf2Font::crossfadeGain (out, x), 2.0f),
                     1.0f, 1e-5);
}

TEST (Sf2ZoneSwitch, LoudnessTableHoldsTheLevelPerBlock)
{
    Font font = singleZoneFont ({});
    // The 730 samples fill three blocks of 240 and a last one of 10, hence four table entries.
    // Only the second block sounds; its sign flips while the magnitude stays at 16384, so its mean
    // power is that level squared.
    font.samples.assign (240 * 3 + 10, 0);
    for (int i = 0; i < 240; ++i)
        font.samples[(size_t)(240 + i)] = (int16_t)((i % 2) ? 16384 : -16384);
    font.sampleHeaders[0].end = (uint32_t)font.samples.size() - 1;
    const Bytes b = font.write();
    auto f = Sf2Font::loadFromMemory (b.data(), b.size());
    ASSERT_NE (f, nullptr);
    EXPECT_FALSE (f->hasLoudnessTable());
    ASSERT_TRUE (f->buildLoudnessTable());
    const auto& t = f->loudnessTable();
    ASSERT_EQ (t.size(), 4u);
    EXPECT_NEAR (t[0], -100.0f, 1e-3);
    // About half of full scale, so the expected entry is close to -6.02 dB. Silence has no finite
    // level in dB and is held as -100.
    const float square = 16384.0f / 32767.0f;
    EXPECT_NEAR (t[1], 10.0f * std::log10 (square * square), 1e-3);
    EXPECT_NEAR (t[3], -100.0f, 1e-3);
}

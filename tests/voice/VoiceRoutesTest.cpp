// Expression routes: the sender's channels, pairs and pressure floor, the curves, the smoother,
// the vowel pull, and the routes through processFrame while a sung note is held and after it.

#include "voice/VoiceEngineTestSupport.h"

#include <gtest/gtest.h>

using namespace voiceengine;

namespace
{
    // Turns the log from index `from` onward into plain triples, so a whole list can be compared
    // at once: a missing, extra or reordered message fails the test.
    std::vector<std::array<int, 3>> messagesOf (const Rig& rig, size_t from = 0)
    {
        std::vector<std::array<int, 3>> out;
        for (size_t i = from; i < rig.sent.size(); ++i)
            out.push_back ({rig.sent[i].status, rig.sent[i].data1, rig.sent[i].data2});
        return out;
    }

    // The status is compared whole, channel included: 0xB0 is a controller on channel 1, 0xBF one
    // on channel 16.
    bool isController (const Sent& s, int status, int controller)
    {
        return s.status == status && s.data1 == controller;
    }
} // namespace

// Table-driven: a case gets its own Rig, sends one value through route 2 and compares the full
// message list, then repeats the call to check that an unchanged value stays silent.
TEST (VoiceRoutes, SenderChannelsPairsAndPressure)
{
    using M = std::vector<std::array<int, 3>>;
    struct Case
    {
        const char* what;
        // A controller number, or -1 for channel pressure.
        int target;
        float value;
        bool cc14, invert;
        int scope;
        M expected;
    };
    // In 7 bits 0.5 * 127 = 63.5 goes out as 64. In 14 bits 0.5 becomes 8192 = 64 * 128 + 0, so
    // the pair is 64 and 0, with the low half on the controller 32 above (1 and 33, 31 and 63).
    // Targets 0 and 32 get no such partner.
    const Case cases[] = {
        {"7-bit on both channels", 11, 0.5f, false, false, 0, {{0xB0, 11, 64}, {0xBF, 11, 64}}},
        {"scope 1 is both too", 11, 0.5f, false, false, 1, {{0xB0, 11, 64}, {0xBF, 11, 64}}},
        {"channel 1 only", 11, 0.5f, false, false, 2, {{0xB0, 11, 64}}},
        {"channel 16 only", 11, 0.5f, false, false, 3, {{0xBF, 11, 64}}},
        {"74 goes to 16 alone", 74, 0.5f, false, false, 2, {{0xBF, 74, 64}}},
        {"pressure never below 10", -1, 0.0f, false, false, 0, {{0xDF, 10, 0}}},
        {"pressure", -1, 1.0f, false, false, 0, {{0xDF, 127, 0}}},
        {"inverted", 11, 1.0f, false, true, 3, {{0xBF, 11, 0}}},
        {"14-bit pair", 1, 0.5f, true, false, 3, {{0xBF, 1, 64}, {0xBF, 33, 0}}},
        {"14-bit on both", 31, 1.0f, true, false, 0, {{0xB0, 31, 127}, {0xB0, 63, 127}, {0xBF, 31, 127}, {0xBF, 63, 127}}},
        {"target 0 stays 7-bit", 0, 0.5f, true, false, 3, {{0xBF, 0, 64}}},
        {"target 32 stays 7-bit", 32, 0.5f, true, false, 3, {{0xBF, 32, 64}}},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.engine.cc14bit.exchange (c.cc14 ? 1 : 0);
        rig.engine.routeInvert[2].exchange (c.invert);
        rig.engine.routeCcScope[2].exchange (c.scope);
        // No real value is negative, so -1 lets the first send through. The same variable goes
        // into the second call, which is how the repeat can be recognised.
        std::int32_t last = -1;
        rig.engine.sendRouteValue (c.target, c.value, last, 2);
        auto got = messagesOf (rig);
        for (auto& m : got)
            if (m[0] == 0xDF)
                m[2] = 0; // two-byte message
        EXPECT_EQ (got, c.expected) << c.what;
        const auto before = rig.sent.size();
        rig.engine.sendRouteValue (c.target, c.value, last, 2);
        EXPECT_EQ (rig.sent.size(), before) << c.what << ": an unchanged value sends nothing";
    }
    // `last` starts at -1 again, so the silence comes from the mute and not from the repeat check.
    Rig muted;
    muted.engine.routesMuted.exchange (true);
    std::int32_t last = -1;
    muted.engine.sendRouteValue (11, 0.5f, last, 0);
    EXPECT_TRUE (muted.sent.empty());
}

TEST (VoiceRoutes, CurvesSmootherAndVowelPull)
{
    using namespace voiceroutes;
    CurveTables curve;
    EXPECT_FLOAT_EQ (evaluateRouteCurve (curve, 0.3f), 0.3f) << "the identity from construction";
    const float inverted[] = {1.0f, 0.0f};
    // Two points span 0 to 1 and are joined linearly: from 1 down to 0, x = 0.25 gives 0.75.
    setRouteCurveTable (curve, inverted, 2);
    EXPECT_FLOAT_EQ (evaluateRouteCurve (curve, 0.25f), 0.75f);
    const float one[] = {0.2f};
    setRouteCurveTable (curve, one, 1);
    EXPECT_FLOAT_EQ (evaluateRouteCurve (curve, 0.25f), 0.75f) << "fewer than two points change nothing";
    const float steps[] = {0.0f, 2.0f, -1.0f};
    // The three points sit at x = 0, 0.5 and 1 and are held as 0, 1 and 0; x = 1.5 therefore reads
    // the last one.
    setRouteCurveTable (curve, steps, 3);
    EXPECT_FLOAT_EQ (evaluateRouteCurve (curve, 0.5f), 1.0f) << "values are clamped";
    EXPECT_FLOAT_EQ (evaluateRouteCurve (curve, 1.5f), 0.0f) << "x is clamped";

    // Lag 0 is a 30 ms constant, lag 1 a 400 ms one; a long run of large steps slides to 12 ms.
    std::int32_t run = 0;
    EXPECT_NEAR (VoiceEngine::adaptiveSmooth (0.0f, 1.0f, 0.0f, 5.8, run), 1.0 - std::exp (-5.8 / 30.0), 1e-5)
        << "a step of 1 is far above the threshold, but the first frame of a run is slow";
    // The smoother changes the run counter it is given, so it is set again before a check that
    // depends on it.
    run = 0;
    EXPECT_NEAR (VoiceEngine::adaptiveSmooth (0.0f, 0.01f, 1.0f, 5.8, run), 0.01 * (1.0 - std::exp (-5.8 / 400.0)), 1e-7);
    EXPECT_EQ (run, 1);
    // Two large steps already counted: the third uses the 12 ms constant and covers about 38 % of
    // the distance in one 5.8 ms frame, against about 18 % at 30 ms.
    run = 2;
    EXPECT_NEAR (VoiceEngine::adaptiveSmooth (0.0f, 1.0f, 0.0f, 5.8, run), 1.0 - std::exp (-5.8 / 12.0), 1e-5);
    EXPECT_EQ (run, 3);
    run = 5;
    VoiceEngine::adaptiveSmooth (0.5f, 0.5f, 0.0f, 5.8, run);
    EXPECT_EQ (run, 0) << "a tiny step ends the run";

    VoiceEngine e;
    float o = 0.84f, f = 0.35f; // on the AH target
    e.pullTowardVowel (o, f);
    EXPECT_FLOAT_EQ (o, 0.84f) << "vowelTune 0 leaves the measures";
    e.vowelTune.exchange (1.0f);
    o = 0.80f;
    f = 0.35f;
    e.pullTowardVowel (o, f);
    // The openness is 0.04 off the target, squared 0.0016. The weight exp(-0.0016 / 0.0968) is
    // about 0.98, so the 0.85 cap decides and the result is 0.834.
    EXPECT_NEAR (o, 0.80f + 0.04f * std::min (std::exp (-0.0016f / 0.0968f), 0.85f), 1e-5f);
    EXPECT_NEAR (o, 0.80f + 0.04f * 0.85f, 1e-5f) << "at most 85 % of the way";
    EXPECT_STREQ (VoiceEngine::vowelHintText (-3), "as in b-OO-t");
    EXPECT_STREQ (VoiceEngine::vowelHintText (9), "as in b-EE-t");
}

TEST (VoiceRoutes, RoutesFollowAHeldNoteAndSendOnceAfterItsStart)
{
    Rig rig;
    rig.engine.pitchRouteOn.exchange (1);
    rig.engine.bendRouteOn.exchange (1);
    rig.engine.routeCcScope[voiceroutes::pitch].exchange (3);
    rig.engine.routeCcScope[voiceroutes::bend].exchange (3);
    rig.feed (sung (60.0f), 40);
    // firstFrame gives -1 when nothing matches, so the later checks against `on` mean something
    // only once it is known to be 0 or more.
    const int on = rig.firstFrame ([] (const Sent& s) { return s.isNoteOn(); });
    ASSERT_GE (on, 0);
    // Pressure, brightness (CC 74 on 16), register (CC 11) and bend (CC 1) all follow the note.
    EXPECT_GE (rig.firstFrame ([] (const Sent& s) { return s.status == 0xDF; }, on), on);
    EXPECT_GE (rig.firstFrame ([] (const Sent& s) { return isController (s, 0xBF, 74); }, on), on);
    EXPECT_GE (rig.firstFrame ([] (const Sent& s) { return isController (s, 0xBF, 11); }, on), on);
    // No start frame here: the whole run is searched, including what came before the note.
    EXPECT_EQ (rig.firstFrame ([] (const Sent& s) { return isController (s, 0xB0, 11); }), -1) << "scope: 16 only";
    // Steady frames: once the values settle nothing more goes out.
    rig.feed (sung (60.0f), 200);
    const int settled = rig.frame;
    rig.feed (sung (60.0f), 20);
    EXPECT_EQ (rig.firstFrame ([] (const Sent&) { return true; }, settled), -1);
    // Sung exactly on the held note, the bend route settles at 64; the register of 60 in 36..84
    // is a half.
    const Sent* lastBendCc = nullptr;
    // Keeps the last match, since bend values sent while the pitch was settling may differ.
    for (const auto& s : rig.sent)
        if (isController (s, 0xBF, 1))
            lastBendCc = &s;
    ASSERT_NE (lastBendCc, nullptr);
    EXPECT_EQ (lastBendCc->data2, 64);
    // (60 - 36) / (84 - 36) = 0.5; the tolerance accepts both neighbouring 7-bit steps, 63/127 and
    // 64/127.
    EXPECT_NEAR (rig.engine.routeDisplay.value[voiceroutes::pitch].load(), 63.0f / 127.0f, 0.01f);
    EXPECT_EQ (rig.engine.routeValueForCc (11), rig.engine.routeDisplay.value[voiceroutes::pitch].load());
    // No route here targets controller 12, and -1 reports that.
    EXPECT_EQ (rig.engine.routeValueForCc (12), -1.0f);

    // A new note forgets routes 0 to 7, so the unchanged register goes out once again.
    rig.feed (silence(), 40);
    // Taken after the silence, so the register sent for the first note cannot satisfy the check
    // below.
    const int second = rig.frame;
    rig.feed (sung (60.0f), 40);
    EXPECT_GE (rig.firstFrame ([] (const Sent& s) { return isController (s, 0xBF, 11); }, second), second);
}

TEST (VoiceRoutes, ReleaseTimesSendZeroOrItsInversion)
{
    Rig rig;
    rig.engine.routeReleaseMs[voiceroutes::mouth].exchange (100);
    rig.engine.routeInvert[voiceroutes::mouth].exchange (true);
    rig.engine.routeReleaseMs[voiceroutes::loud].exchange (50);
    rig.engine.pressureEnabled.exchange (0); // switched off, its countdown still sends
    rig.feed (sung (60.0f), 40);
    ASSERT_GE (rig.firstFrame ([] (const Sent& s) { return s.isNoteOn(); }), 0);
    rig.feed (silence(), 100);
    const int off = rig.firstFrame ([] (const Sent& s) { return s.isNoteOff(); });
    ASSERT_GE (off, 0);
    // 100 ms at 2.67 ms per released frame: 37 frames; 50 ms: 18.
    const int mouthEnd = rig.firstFrame ([] (const Sent& s) { return isController (s, 0xBF, 74) && s.data2 == 127; }, off);
    // Pressure has a floor, so its zero arrives as 10. The search starts one frame after the note
    // off to leave out anything sent in that frame itself.
    const int loudEnd = rig.firstFrame ([] (const Sent& s) { return s.status == 0xDF && s.data1 == 10; }, off + 1);
    // 100 / 2.67 is about 37.5 and 50 / 2.67 about 18.7; only the whole frames count.
    EXPECT_EQ (mouthEnd - off, 37);
    EXPECT_EQ (loudEnd - off, 18);
    // The display keeps the value before inversion: 0, although 127 was sent.
    EXPECT_EQ (rig.engine.routeDisplay.value[voiceroutes::mouth].load(), 0.0f);
}

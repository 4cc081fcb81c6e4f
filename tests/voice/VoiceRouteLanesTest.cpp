// Voice route readers and the global CC lanes written from a take's frames.

#include "editor/voice/VoiceRouteLanes.h"
#include "model/NoteSequence.h"
#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"
#include "voice/VoiceProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillotone;

namespace
{
    // Frames every 5.8 ms at 120 BPM from a beat on, with the clip measure from a function.
    template <typename Clip> std::vector<VoiceFrameIn> framesFrom (double fromBeat, int count, Clip&& clip)
    {
        std::vector<VoiceFrameIn> frames ((size_t)count);
        for (int i = 0; i < count; ++i)
        {
            frames[(size_t)i].beat = fromBeat + i * 0.0058 * 2.0;
            frames[(size_t)i].clip = clip (i);
        }
        return frames;
    }

    const CCAutomationLane* laneFor (const NoteSequence::CCLaneList& lanes, int cc)
    {
        for (const auto& l : lanes)
            if (l.ccNumber == cc)
                return &l;
        return nullptr;
    }

    struct LaneRig
    {
        LaneRig()
        {
            engine.clipRouteOn.exchange (1);
            engine.clipTarget.exchange (20);
            settings.ccWindowMs = 20;
        }
        VoiceEngine engine;
        NoteSequence sequence;
        RouteLaneSettings settings;
    };
} // namespace

TEST (VoiceRouteLanes, AConstantRouteGivesThreePoints)
{
    LaneRig rig;
    const auto frames = framesFrom (8.0, 700, [] (int) { return 0.25f; });
    ASSERT_TRUE (writeVoiceRouteLanes (frames, rig.sequence, rig.engine, rig.settings));
    const auto lanes = rig.sequence.getCCLanes();
    const auto* lane = laneFor (lanes, 20);
    ASSERT_NE (lane, nullptr);
    EXPECT_EQ (lane->name, "Voice CLIP (global CC20)");
    EXPECT_EQ (lane->channel, 0);
    ASSERT_EQ (lane->points.size(), 3u);
    EXPECT_EQ (lane->points.front().time, 8.0);
    EXPECT_EQ (lane->points.back().time, frames.back().beat);
    for (const auto& p : lane->points)
        EXPECT_NEAR (p.value, 0.25, 1e-6);
}

TEST (VoiceRouteLanes, TenThousandChangingFramesGiveFourThousandAndTheLast)
{
    LaneRig rig;
    rig.settings.ccWindowMs = 100000; // a step of one frame
    const auto frames = framesFrom (0.0, 10000, [] (int i) { return (i % 2) ? 0.8f : 0.2f; });
    ASSERT_TRUE (writeVoiceRouteLanes (frames, rig.sequence, rig.engine, rig.settings));
    const auto lanes = rig.sequence.getCCLanes();
    ASSERT_NE (laneFor (lanes, 20), nullptr);
    EXPECT_EQ (laneFor (lanes, 20)->points.size(), 4001u);
}

TEST (VoiceRouteLanes, AnExistingLaneKeepsItsPointsOutsideTheTake)
{
    LaneRig rig;
    const int id = rig.sequence.addCCLane (20, "Mine", -1);
    std::vector<AutomationPoint> before;
    for (double t : {2.0, 7.999, 9.0, 12.0, 16.5})
    {
        AutomationPoint p;
        p.time = t;
        p.value = 0.9;
        before.push_back (p);
    }
    rig.sequence.setCCLanePoints (id, before);
    std::vector<VoiceFrameIn> frames = framesFrom (8.0, 690, [] (int) { return 0.1f; });
    frames.back().beat = 16.0; // the take covers beats 8 to 16
    ASSERT_TRUE (writeVoiceRouteLanes (frames, rig.sequence, rig.engine, rig.settings));
    const auto lanes = rig.sequence.getCCLanes();
    ASSERT_EQ (lanes.size(), 1u) << "no second lane for the same controller";
    const auto& lane = lanes.front();
    EXPECT_EQ (lane.name, "Mine");
    std::vector<double> outside, inside;
    for (const auto& p : lane.points)
        (p.time < 8.0 || p.time > 16.0 ? outside : inside).push_back (p.time);
    EXPECT_EQ (outside, (std::vector<double>{2.0, 7.999, 16.5}));
    for (const auto& p : lane.points)
        if (p.time >= 8.0 && p.time <= 16.0)
        {
            EXPECT_NEAR (p.value, 0.1, 1e-6);
        }
    EXPECT_EQ (inside.size(), 3u);
}

TEST (VoiceRouteLanes, PerNoteControllersAndDisabledRoutesMakeNoLane)
{
    for (int target : {74, 10, -1})
    {
        LaneRig rig;
        rig.engine.clipTarget.exchange (target);
        EXPECT_FALSE (writeVoiceRouteLanes (framesFrom (0.0, 100, [] (int) { return 0.5f; }), rig.sequence, rig.engine,
                                            rig.settings))
            << target;
        EXPECT_TRUE (rig.sequence.getCCLanes().empty()) << target;
    }
    LaneRig off;
    off.engine.clipRouteOn.exchange (0);
    EXPECT_FALSE (writeVoiceRouteLanes (framesFrom (0.0, 100, [] (int) { return 0.5f; }), off.sequence, off.engine, off.settings));
    LaneRig one;
    EXPECT_FALSE (writeVoiceRouteLanes (framesFrom (0.0, 1, [] (int) { return 0.5f; }), one.sequence, one.engine, one.settings));

    // The reader for a per-note controller: the first switched-on route aimed at it.
    VoiceEngine e;
    e.clipRouteOn.exchange (1);
    e.clipTarget.exchange (74);
    e.slideFromBrightness.exchange (0);
    const auto reader = getVoiceRouteReaderForCc (e, 74, [] { return 120.0; });
    ASSERT_TRUE (reader);
    VoiceFrameIn f;
    f.clip = 0.7f;
    EXPECT_NEAR (reader (f), 0.7f, 1e-6f);
    e.noiseInvert.exchange (1);
    EXPECT_NEAR (reader (f), 0.3f, 1e-6f) << "clip rides the noise route's curve and inversion";
    EXPECT_FALSE (getVoiceRouteReaderForCc (e, 10, [] { return 120.0; }));
}

TEST (VoiceRouteLanes, PunchDecaysWithItsReleaseAndGapsAreCapped)
{
    // At 120 BPM a beat is 500 ms. After a peak of 1, one frame 10 ms later with no punch.
    struct Case
    {
        float release;
        double gapMs, expected;
    };
    const Case cases[] = {
        {0.0f, 10.0, std::exp (-10.0 / 20.0)},
        {1.0f, 10.0, std::exp (-10.0 / 400.0)},
        {1.0f, 1000.0, std::exp (-200.0 / 400.0)}, // a gap over 200 ms decays as 200
        {0.0f, 0.1, std::exp (-1.0 / 20.0)},       // under 1 ms counts as 1
    };
    for (const auto& c : cases)
    {
        VoiceEngine e;
        e.punchSmooth.exchange (c.release);
        const auto reader = makeVoiceRouteReader (e, voiceroutes::punch, [] { return 120.0; });
        ASSERT_TRUE (reader);
        VoiceFrameIn f;
        f.beat = 4.0;
        f.punch = 1.0f;
        EXPECT_FLOAT_EQ (reader (f), 1.0f);
        f.beat += c.gapMs / 500.0;
        f.punch = 0.0f;
        EXPECT_NEAR (reader (f), c.expected, 1e-5) << c.release << " after " << c.gapMs << " ms";
    }
}

// The jaw and tongue readers hold their measure pair through frames without one, and pull it
// toward the calibrated vowels only: with none calibrated the pair passes unchanged.
TEST (VoiceRouteLanes, JawAndTongueHoldTheirPairAndFollowOnlyCalibratedVowels)
{
    VoiceEngine engine;
    engine.vowelTune.exchange (1.0f);
    auto tempo = [] { return 120.0; };
    auto frame = [] (float f1, float f2) {
        VoiceFrameIn f;
        f.f1 = f1;
        f.f2 = f2;
        return f;
    };
    {
        auto jaw = makeVoiceRouteReader (engine, voiceroutes::jaw, tempo);
        auto tongue = makeVoiceRouteReader (engine, voiceroutes::tongue, tempo);
        ASSERT_TRUE (jaw && tongue);
        // Uncalibrated, a pair right on the engine's generic AH point is still not moved.
        EXPECT_NEAR (jaw (frame (0.80f, 0.38f)), 0.80f, 1e-4f);
        EXPECT_NEAR (tongue (frame (0.80f, 0.38f)), 0.38f, 1e-4f);
        EXPECT_NEAR (jaw (frame (-1.0f, -1.0f)), 0.80f, 1e-4f) << "held through a frame without formants";
        EXPECT_NEAR (tongue (frame (-1.0f, -1.0f)), 0.38f, 1e-4f);
        EXPECT_NEAR (tongue (frame (0.2f, -1.0f)), 0.38f, 1e-4f) << "only the missing measure is held";
        EXPECT_NEAR (jaw (frame (0.2f, -1.0f)), 0.2f, 1e-4f);
    }

    // A calibrated AH (engine slot 3) from a profile: a pair near it moves toward it, by the pull's weight.
    VoiceProfile profile;
    auto& ah = profile.vowels[2];
    ah.f1 = 750.0f;
    ah.f2 = 1250.0f;
    ah.reps = 3;
    InputRecorder recorder;
    applyVoiceProfile (profile, recorder, engine);
    ASSERT_EQ (engine.calibratedVowels.load(), 1u << 3);
    const float to = engine.vowelOpenness[3].load(), tf = engine.vowelFrontness[3].load();
    const float o = to + 0.05f, f = tf - 0.03f;
    const float w = std::min (std::exp (-(0.05f * 0.05f + 0.03f * 0.03f) / 0.0968f), 0.85f);
    auto jaw = makeVoiceRouteReader (engine, voiceroutes::jaw, tempo);
    auto tongue = makeVoiceRouteReader (engine, voiceroutes::tongue, tempo);
    const float j = jaw (frame (o, f)), t = tongue (frame (o, f));
    EXPECT_NEAR (j, o + (to - o) * w, 2e-4f);
    EXPECT_NEAR (t, f + (tf - f) * w, 2e-4f);
    EXPECT_LT (std::abs (j - to), 0.05f * 0.2f);
    // The other vowels keep their generic points but draw nothing: a pair by the generic OO point stays.
    const float oo = engine.vowelOpenness[0].load(), ooF = engine.vowelFrontness[0].load();
    auto jaw2 = makeVoiceRouteReader (engine, voiceroutes::jaw, tempo);
    const float far = jaw2 (frame (oo + 0.01f, ooF));
    const float dAh = (oo + 0.01f - to) * (oo + 0.01f - to) + (ooF - tf) * (ooF - tf);
    EXPECT_NEAR (far, oo + 0.01f + (to - oo - 0.01f) * std::min (std::exp (-dAh / 0.0968f), 0.85f), 2e-4f);
}

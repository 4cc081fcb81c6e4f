// Voice route readers and the global CC lanes written from a take's frames.

#include "editor/voice/VoiceRouteLanes.h"
#include "model/NoteSequence.h"
#include "voice/VoiceEngine.h"

#include <gtest/gtest.h>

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
            EXPECT_NEAR (p.value, 0.1, 1e-6);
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

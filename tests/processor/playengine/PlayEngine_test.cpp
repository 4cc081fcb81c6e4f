#include "EngineTestSupport.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace enginetest;

namespace
{
    // The state every chased or started plain note sends before its note-on: centre bend, full
    // pressure, centre slide (63.5 rounds to even 64) and pan (63.5 truncates to 63).
    Events plainNoteState (int channel, int sample)
    {
        return {bend (channel, 8192, sample), pressure (channel, 127, sample), cc (channel, 74, 64, sample),
                cc (channel, 10, 63, sample)};
    }

    Events concat (std::initializer_list<Events> parts)
    {
        Events all;
        for (const auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());
        return all;
    }

    Events expectedConfiguration (int managerValue, int memberValue)
    {
        Events e = {cc (1, 101, 0, 0), cc (1, 100, 6, 0), cc (1, 6, 14, 0), cc (1, 38, 0, 0)};
        for (int ch = 1; ch <= 15; ++ch)
        {
            const int v = ch == 1 ? managerValue : memberValue;
            for (auto x : {cc (ch, 101, 0, 0), cc (ch, 100, 0, 0), cc (ch, 6, v, 0), cc (ch, 38, 0, 0),
                           cc (ch, 101, 127, 0), cc (ch, 100, 127, 0)})
                e.push_back (x);
        }
        e.push_back (bend (1, 8192, 0));
        return e;
    }

    Events rangesOnly (const Events& configuration)
    {
        // The range messages are the configuration without its first four messages and its closing bend.
        return Events (configuration.begin() + 4, configuration.end() - 1);
    }
} // namespace

//==================================================================================================
struct ConfigCase
{
    const char* name;
    int member, manager;
    bool wheel;
    int expectManager, expectMember;
};

class PlayEngineConfiguration : public ::testing::TestWithParam<ConfigCase>
{
};

TEST_P (PlayEngineConfiguration, FirstPlayingCallSendsZoneRangesAndCentreOnChannelOne)
{
    const auto& c = GetParam();
    Driver d;
    d.engine.setMemberBendRange (c.member);
    d.engine.setManagerBendRange (c.manager);
    d.engine.setManagerWheelEnabled (c.wheel);

    const auto configuration = expectedConfiguration (c.expectManager, c.expectMember);
    EXPECT_EQ (d.call (0.0, 1.0, 100), configuration);
    // Configured: a following call sends nothing of it again.
    EXPECT_TRUE (d.call (1.0, 2.0, 100).empty());

    // A stop returns to "ranges pending": only the range messages come back.
    EXPECT_TRUE (d.call (2.0, 3.0, 100, false).empty());
    EXPECT_EQ (d.call (2.0, 3.0, 100), rangesOnly (configuration));

    // In trigger playback a stop keeps the ranges as sent.
    d.engine.setResendRangesAfterStop (false);
    d.call (3.0, 4.0, 100, false);
    EXPECT_TRUE (d.call (3.0, 4.0, 100).empty());
}

INSTANTIATE_TEST_SUITE_P (Ranges, PlayEngineConfiguration,
                          ::testing::Values (ConfigCase{"Defaults", 48, 2, false, 0, 48},
                                             ConfigCase{"WheelAnnouncesManagerRange", 24, 2, true, 2, 24},
                                             ConfigCase{"RangesClampTo1And96", 200, 0, true, 1, 96},
                                             ConfigCase{"WheelOffHidesManagerRange", 12, 7, false, 0, 12}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (PlayEngineConfiguration, BendRangeChangeWhilePlayingResendsTheWholeConfiguration)
{
    Driver d;
    d.call (0.0, 1.0, 100);
    d.engine.setMemberBendRange (48); // unchanged: nothing pending
    EXPECT_TRUE (d.call (1.0, 2.0, 100).empty());
    d.engine.setMemberBendRange (24);
    EXPECT_EQ (d.call (2.0, 3.0, 100), expectedConfiguration (0, 24));
    d.engine.setManagerWheelEnabled (true);
    EXPECT_EQ (d.call (3.0, 4.0, 100), expectedConfiguration (2, 24));
}

//==================================================================================================
struct StartCase
{
    const char* name;
    double noteStart;
    double callStart, callEnd;
    int numSamples;
    Events expected; // after the configuration
};

class PlayEngineNoteStart : public ::testing::TestWithParam<StartCase>
{
};

TEST_P (PlayEngineNoteStart, ExpressionPrecedesTheNoteOnBySampleOne)
{
    const auto& c = GetParam();
    Driver d;
    d.notes = {makeNote (1, 60, c.noteStart, 0.5)};
    EXPECT_EQ (withoutConfiguration (d.call (c.callStart, c.callEnd, c.numSamples)), c.expected);
    EXPECT_EQ (d.engine.getActiveCount(), 1);
}

INSTANTIATE_TEST_SUITE_P (
    Positions, PlayEngineNoteStart,
    ::testing::Values (
        // Chased at the first call's start: state at 0, note-on at 1.
        StartCase{"AtBlockStart", 0.0, 0.0, 1.0, 100, concat ({plainNoteState (2, 0), {noteOn (2, 60, 100, 1)}})},
        StartCase{"InsideBlock", 0.25, 0.0, 1.0, 100, concat ({plainNoteState (2, 24), {noteOn (2, 60, 100, 25)}})},
        StartCase{"OnLastSample", 0.995, 0.0, 1.0, 100, concat ({plainNoteState (2, 98), {noteOn (2, 60, 100, 99)}})},
        StartCase{"OneSampleCall", 0.0, 0.0, 0.01, 1, concat ({plainNoteState (2, 0), {noteOn (2, 60, 100, 0)}})},
        // A call of at most 0.0001 beats places every start at sample 0, note-on at 1.
        StartCase{"TinyCall", 0.00002, 0.0, 0.00005, 64, concat ({plainNoteState (2, 0), {noteOn (2, 60, 100, 1)}})}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (PlayEngineNotes, ShortNoteIsReleasedAtSampleZeroOfTheFirstCallAfterItsEnd)
{
    Driver d;
    auto note = makeNote (1, 64, 0.2, 0.3);
    note.releaseVelocity = 33;
    d.notes = {note};
    const auto first = withoutConfiguration (d.call (0.0, 1.0, 100));
    EXPECT_EQ (only (first, {0x80}), Events{});
    EXPECT_EQ (only (first, {0x90}), Events{noteOn (2, 64, 100, 20)});
    EXPECT_EQ (d.call (1.0, 2.0, 100), Events{noteOff (2, 64, 33, 0)});
    EXPECT_EQ (d.engine.getActiveCount(), 0);
    EXPECT_TRUE (d.call (2.0, 3.0, 100).empty());
}

TEST (PlayEngineNotes, VanishedNoteIsReleasedWithVelocityZero)
{
    Driver d;
    d.notes = {makeNote (1, 64, 0.0, 8.0)};
    d.call (0.0, 1.0, 100);
    d.notes.clear();
    EXPECT_EQ (d.call (1.0, 2.0, 100), Events{noteOff (2, 64, 0, 0)});
}

//==================================================================================================
struct EligibleCase
{
    const char* name;
    bool ghosted, solo;
    int soloCount;
    bool sounds;
};

class PlayEngineEligibility : public ::testing::TestWithParam<EligibleCase>
{
};

TEST_P (PlayEngineEligibility, GhostedAndNonSoloNotesNeitherStartNorGetChased)
{
    const auto& c = GetParam();
    for (double start : {0.0, 0.5}) // chased at the call start, or started inside the call
    {
        Driver d;
        auto note = makeNote (1, 60, start, 1.0);
        note.ghosted = c.ghosted;
        note.solo = c.solo;
        d.notes = {note};
        d.engine.setSoloCount (c.soloCount);
        const auto ons = only (d.call (0.0, 1.0, 100), {0x90});
        EXPECT_EQ (ons.size(), c.sounds ? 1u : 0u) << "start " << start;
    }
}

INSTANTIATE_TEST_SUITE_P (Flags, PlayEngineEligibility,
                          ::testing::Values (EligibleCase{"Plain", false, false, 0, true},
                                             EligibleCase{"Ghosted", true, false, 0, false},
                                             EligibleCase{"GhostedSolo", true, true, 1, false},
                                             EligibleCase{"OthersSoloed", false, false, 1, false},
                                             EligibleCase{"Soloed", false, true, 1, true},
                                             EligibleCase{"SoloFlagWithoutSoloCount", false, true, 0, true}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (PlayEngineEligibility, SoloChangeAloneDoesNotCutASoundingNote)
{
    Driver d;
    d.notes = {makeNote (1, 60, 0.0, 4.0)};
    d.call (0.0, 1.0, 100);
    d.engine.setSoloCount (1);
    EXPECT_TRUE (only (d.call (1.0, 2.0, 100), {0x80, 0x90}).empty());
    d.engine.requestResync(); // what the solo setter asks for when it should cut
    EXPECT_EQ (d.call (2.0, 3.0, 100), Events{noteOff (2, 60, 0, 0)});
}

//==================================================================================================
struct JumpCase
{
    const char* name;
    double blockLength;
    double jump; // start of the second call minus the end of the first
    bool resyncs;
};

class PlayEngineJumps : public ::testing::TestWithParam<JumpCase>
{
};

TEST_P (PlayEngineJumps, ResyncCutsAndRestartsSoundingNotes)
{
    const auto& c = GetParam();
    Driver d;
    d.notes = {makeNote (1, 60, -10.0, 100.0)};
    d.call (0.0, c.blockLength, 100);
    const double start = c.blockLength + c.jump;
    const auto second = d.call (start, start + c.blockLength, 100);

    // A resync releases channel 2 and chases the note onto the channel released longest ago (3).
    // Without one the note sounds on, and only its grid refresh (host sample 128, the step at 50) shows.
    const Events expected = c.resyncs
                                ? concat ({{noteOff (2, 60, 0, 0)}, plainNoteState (3, 0), {noteOn (3, 60, 100, 1)}})
                                : Events{bend (2, 8192, 50)};
    EXPECT_EQ (second, expected);
}

INSTANTIATE_TEST_SUITE_P (Distances, PlayEngineJumps,
                          ::testing::Values (JumpCase{"Contiguous", 1.0, 0.0, false},
                                             JumpCase{"SmallForwardGap", 1.0, 0.05, false},
                                             JumpCase{"ForwardJump", 1.0, 0.2, true},
                                             JumpCase{"SmallBackward", 1.0, -0.05, false},
                                             JumpCase{"BackwardBeyondPointOne", 1.0, -0.3, true},
                                             JumpCase{"BackwardOverHalfAShortBlock", 0.02, -0.05, true},
                                             JumpCase{"BackwardUnderHalfAShortBlock", 0.02, -0.005, false},
                                             JumpCase{"ContiguousFastTempo", 4.0, 0.0, false}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (PlayEngineJumps, NotesStartingInASmallForwardGapStillStart)
{
    Driver d;
    d.notes = {makeNote (1, 62, 1.02, 1.0)};
    d.call (0.0, 1.0, 100);
    EXPECT_EQ (d.call (1.05, 2.05, 100), concat ({plainNoteState (2, 0), {noteOn (2, 62, 100, 1)}}));
}

TEST (PlayEngineJumps, RequestedResyncOnAContiguousCall)
{
    Driver d;
    d.notes = {makeNote (1, 60, 0.0, 8.0)};
    d.call (0.0, 1.0, 100);
    d.engine.requestResync();
    EXPECT_EQ (d.call (1.0, 2.0, 100),
               concat ({{noteOff (2, 60, 0, 0)}, plainNoteState (3, 0), {noteOn (3, 60, 100, 1)}}));
    // The request is consumed.
    EXPECT_TRUE (only (d.call (2.0, 3.0, 100), {0x80, 0x90}).empty());
}

//==================================================================================================
struct TieCase
{
    const char* name;
    bool tie;
    Events expected;
};

class PlayEngineLoopWrap : public ::testing::TestWithParam<TieCase>
{
};

TEST_P (PlayEngineLoopWrap, NoteOnSameNumberAtLoopStartContinuesWhenTied)
{
    const auto& c = GetParam();
    Driver d;
    d.engine.setTieAtLoop (c.tie);
    auto atLoopStart = makeNote (3, 60, 0.0, 1.0);
    atLoopStart.pressurePoints = {{0.0, 0.5}, {1.0, 0.5}};
    atLoopStart.pressureEdited = true;
    d.notes = {atLoopStart, makeNote (1, 60, 3.0, 1.0), makeNote (2, 62, 3.0, 1.0)};

    // The loop's last beat: notes 1 and 2 sound on channels 2 and 3.
    const auto end = only (d.call (3.0, 4.0, 100), {0x90});
    ASSERT_EQ (end, (Events{noteOn (2, 60, 100, 1), noteOn (3, 62, 100, 1)}));

    EXPECT_EQ (d.call (0.0, 1.0, 100), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Forms, PlayEngineLoopWrap,
    ::testing::Values (
        // Tied: channel 2 carries on with note 3 (only its changed pressure is sent, no note-on), channel
        // 3 is released, and the grid refresh due from the previous call forces bend and pressure at 50.
        TieCase{"Tied", true, {pressure (2, 64, 0), noteOff (3, 62, 0, 0), bend (2, 8192, 50), pressure (2, 64, 50)}},
        // Plain: both are cut and note 3 restarts on the channel released longest ago.
        TieCase{"Plain",
                false,
                {noteOff (2, 60, 0, 0), noteOff (3, 62, 0, 0), bend (4, 8192, 0), pressure (4, 64, 0),
                 cc (4, 74, 64, 0), cc (4, 10, 63, 0), noteOn (4, 60, 100, 1)}}),
    [] (const auto& info) { return std::string (info.param.name); });

//==================================================================================================
// Calls of 64 samples and 1/16 beat, so sample s is beat s / 1024 exactly.
struct RefreshCase
{
    const char* name;
    int sampleBase;
    int forcedCall; // index of the call with the forced step
    int forcedSample;
};

class PlayEngineRefresh : public ::testing::TestWithParam<RefreshCase>
{
};

TEST_P (PlayEngineRefresh, ForcedResendFallsOnTheFirstStepAfterThe128SampleGridPoint)
{
    const auto& c = GetParam();
    Driver d;
    auto note = makeNote (1, 60, 10.0 / 1024.0, 4.0);
    note.pressurePoints = {{0.0, 0.25}, {1.0, 0.25}};
    note.slidePoints = {{0.0, 0.75}, {1.0, 0.75}};
    note.pressureEdited = note.slideEdited = true;
    d.notes = {note};
    d.engine.setSampleBase (c.sampleBase);

    // 0.25 x 127 = 31.75 -> 32; 0.75 x 127 = 95.25 -> 95.
    const Events forced = {bend (2, 8192, c.forcedSample), pressure (2, 32, c.forcedSample),
                           cc (2, 74, 95, c.forcedSample)};
    for (int k = 0; k < 4; ++k)
    {
        const auto events = withoutConfiguration (d.call (k / 16.0, (k + 1) / 16.0, 64));
        Events expected;
        if (k == 0)
            expected = {bend (2, 8192, 9), pressure (2, 32, 9), cc (2, 74, 95, 9), cc (2, 10, 63, 9),
                        noteOn (2, 60, 100, 10)};
        if (k == c.forcedCall)
        {
            // Same-sample events keep their order; the note-on (sample 10) sorts before a step at 32.
            Events merged = expected;
            merged.insert (merged.end(), forced.begin(), forced.end());
            std::stable_sort (merged.begin(), merged.end(),
                              [] (const Ev& a, const Ev& b) { return a.sample < b.sample; });
            expected = merged;
        }
        EXPECT_EQ (events, expected) << "call " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (Grid, PlayEngineRefresh,
                          ::testing::Values (
                              // Note-on at 10 -> marker 128 -> 64 -> 0: third call, sample 0.
                              RefreshCase{"HostBlockStart", 0, 2, 0},
                              // As the second part of a wrapped block starting at host sample 100, the
                              // grid point is host sample 128 = call sample 28: the step at 32.
                              RefreshCase{"SecondPartOfWrappedBlock", 100, 0, 32}),
                          [] (const auto& info) { return std::string (info.param.name); });

//==================================================================================================
TEST (PlayEngineExpression, CurvesAreSentOnChangeAtTheStepGrid)
{
    Driver d;
    auto note = makeNote (1, 60, 0.0, 1.0);
    note.pitchPoints = {{0.0, 0.0}, {1.0, 4.8}}; // 4.8 semitones per beat over the range of 48
    note.panPoints = {{0.0, 0.0}, {1.0, 1.0}};
    note.panEdited = true;
    d.notes = {note};
    const auto events = withoutConfiguration (d.call (0.0, 1.0, 100));
    // Steps every 25 samples; the note-on at 1 keeps step 0 away from it.
    const Events expected = {bend (2, 8192, 0), pressure (2, 127, 0), cc (2, 74, 64, 0), cc (2, 10, 0, 0),
                             noteOn (2, 60, 100, 1),
                             // 1.2 semitones -> 8192 + 204.8 -> 8397; pan 0.25 x 127 = 31.75 -> 31.
                             bend (2, 8397, 25), cc (2, 10, 31, 25), bend (2, 8602, 50), cc (2, 10, 63, 50),
                             bend (2, 8806, 75), cc (2, 10, 95, 75)};
    EXPECT_EQ (events, expected);
}

TEST (PlayEngineExpression, TriggerModulationShapesVelocityBendPressureAndControllers)
{
    Driver d;
    const int slot = 1;
    const int id = (slot << 20) | 7;
    d.notes = {makeNote (id, 60, 0.5, 4.0)};
    d.engine.setPerSlotMode (true);
    auto& record = d.engine.getSlotModulation()[(size_t)slot];
    record.velocityOverride = true;
    record.velocityOverrideValue = 90.7f;
    record.pitchOffset = 1.0f;
    record.pressureScale = 0.5f;
    d.engine.getCommonModulation().pitchOffset = 0.5f;
    auto& outputs = d.engine.getCcOutputs();
    outputs[0] = {true, 129, 100, true, 0}; // absolute; controller 129 sends as 1
    outputs[1] = {true, 20, 70, false, 60}; // relative: 70 - 60 + 64
    outputs[2] = {false, 21, 10, true, 0};  // off
    d.engine.setCcOutputCount (3);

    const auto first = withoutConfiguration (d.call (0.0, 1.0, 100));
    ASSERT_EQ (only (first, {0x90}), Events{noteOn (2, 60, 90, 50)});
    // At the step after the note-on (75): 1.5 semitones -> 8448; pressure 1 x 127 x 0.5 = 63.5 -> 64.
    const Events step = {bend (2, 8448, 75), pressure (2, 64, 75), cc (2, 1, 100, 75), cc (2, 20, 74, 75)};
    EXPECT_EQ (Events (first.end() - 4, first.end()), step);

    // Controllers go out on every step; bend and pressure only when they change or at the one
    // forced refresh (grid point 128 after the note-on at 50 = sample 28 of this call: the step at 50).
    const auto second = d.call (1.0, 2.0, 100);
    EXPECT_EQ (only (second, {0xB0}).size(), 8u);
    EXPECT_EQ (only (second, {0xE0, 0xD0}), (Events{bend (2, 8448, 50), pressure (2, 64, 50)}));
    EXPECT_EQ (only (d.call (2.0, 3.0, 100), {0xE0, 0xD0}), Events{});
}

TEST (PlayEngineExpression, VelocityComesFromTheCommonRecordWithoutPerSlotMode)
{
    Driver d;
    d.notes = {makeNote ((3 << 20) | 1, 60, 0.5, 1.0, 120)};
    d.engine.getSlotModulation()[3].velocityOverride = true; // ignored without per-slot mode
    d.engine.getSlotModulation()[3].velocityOverrideValue = 10.0f;
    d.engine.getCommonModulation().velocityOffset = 20.9f; // truncated to 20, clamped to 127
    EXPECT_EQ (only (d.call (0.0, 1.0, 100), {0x90}), Events{noteOn (2, 60, 127, 50)});
}

//==================================================================================================
struct DragCase
{
    const char* name;
    bool dragHold;
};

class PlayEngineDrag : public ::testing::TestWithParam<DragCase>
{
};

TEST_P (PlayEngineDrag, MovedSoundingNoteIsKeptOnlyWhileDragHoldIsSet)
{
    const bool hold = GetParam().dragHold;
    Driver d;
    d.notes = {makeNote (1, 60, 0.0, 2.0)};
    d.call (0.0, 1.0, 100);
    d.engine.setDragHold (hold);
    d.notes[0].startBeat = 3.0; // dragged away from the play position

    const auto moved = d.call (1.0, 2.0, 100);
    if (!hold)
    {
        EXPECT_EQ (moved, Events{noteOff (2, 60, 64, 0)});
        return;
    }
    EXPECT_TRUE (only (moved, {0x80, 0x90}).empty());
    EXPECT_TRUE (only (d.call (2.0, 3.0, 100), {0x80, 0x90}).empty());
    // Inside its new span the held channel is not started twice, and it ends at the new end.
    EXPECT_TRUE (only (d.call (3.0, 4.0, 100), {0x80, 0x90}).empty());
    d.call (4.0, 5.0, 100);
    EXPECT_EQ (d.call (5.0, 6.0, 100), Events{noteOff (2, 60, 64, 0)});
}

INSTANTIATE_TEST_SUITE_P (Hold, PlayEngineDrag, ::testing::Values (DragCase{"Held", true}, DragCase{"NotHeld", false}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (PlayEngineNotes, ResizedNoteThatStillCoversThePositionSoundsOnToItsNewEnd)
{
    Driver d;
    d.notes = {makeNote (1, 60, 0.0, 1.5)};
    d.call (0.0, 1.0, 100);
    d.notes[0].lengthBeats = 3.0;
    EXPECT_TRUE (only (d.call (1.0, 2.0, 100), {0x80, 0x90}).empty());
    EXPECT_TRUE (only (d.call (2.0, 3.0, 100), {0x80, 0x90}).empty());
    EXPECT_EQ (d.call (3.0, 4.0, 100), Events{noteOff (2, 60, 64, 0)});
}

//==================================================================================================
TEST (PlayEngineTransport, StopReleasesEverythingOnceAndPlayChasesAgain)
{
    Driver d;
    d.notes = {makeNote (1, 60, 0.0, 8.0), makeNote (2, 64, 0.0, 8.0)};
    d.call (0.0, 1.0, 100);
    EXPECT_EQ (d.engine.getActiveCount(), 2);
    EXPECT_EQ (d.call (1.0, 2.0, 100, false), (Events{noteOff (2, 60, 0, 0), noteOff (3, 64, 0, 0)}));
    EXPECT_EQ (d.engine.getActiveCount(), 0);
    EXPECT_TRUE (d.call (1.0, 2.0, 100, false).empty());

    const auto restart = d.call (4.0, 5.0, 100);
    EXPECT_EQ (only (restart, {0x90}), (Events{noteOn (4, 60, 100, 1), noteOn (5, 64, 100, 1)}));
}

TEST (PlayEngineTransport, ModeChangeSilencesBothPathsBeforeTheNewOneStarts)
{
    Driver d;
    d.notes = {makeNote (1, 60, 0.0, 8.0)};
    d.call (0.0, 1.0, 100);
    d.engine.setOutputMode (1);
    const auto events = d.call (1.0, 2.0, 100);
    // MonoBend's all-notes-off (no slot is active yet), the member channel's note-off, then the
    // single-channel configuration, the plain resync's all-notes-off, the owner's bend and the chase.
    const Events expected = {cc (1, 123, 0, 0), noteOff (2, 60, 0, 0), cc (1, 101, 0, 0), cc (1, 100, 0, 0),
                             cc (1, 6, 12, 0),  cc (1, 38, 0, 0),      bend (1, 8192, 0), cc (1, 123, 0, 0),
                             bend (1, 8192, 0), noteOn (1, 60, 100, 1)};
    EXPECT_EQ (events, expected);
}

TEST (PlayEngineTransport, AllNotesOffResetsChannelsAndPendsTheRanges)
{
    Driver d;
    d.notes = {makeNote (1, 60, 0.0, 8.0)};
    d.call (0.0, 1.0, 100);
    juce::MidiBuffer out;
    d.engine.allNotesOff (out);
    EXPECT_EQ (eventsOf (out), Events{noteOff (2, 60, 0, 0)});
    EXPECT_FALSE (d.engine.areRangesSent());
    EXPECT_EQ (d.engine.getActiveCount(), 0);
    // After a reset the rotation starts over: the chase takes channel 2 again, after the ranges.
    const auto next = d.call (1.0, 2.0, 100);
    EXPECT_EQ (Events (next.begin(), next.begin() + 90), rangesOnly (expectedConfiguration (0, 48)));
    EXPECT_EQ (only (next, {0x90}), Events{noteOn (2, 60, 100, 1)});
}

TEST (PlayEngineTransport, PrepareMakesTheNextCallConfigureAndChase)
{
    Driver d;
    d.notes = {makeNote (1, 60, 0.0, 8.0)};
    d.call (0.0, 1.0, 100);
    d.engine.prepare();
    const auto next = d.call (1.0, 2.0, 100);
    EXPECT_EQ (Events (next.begin(), next.begin() + 95), expectedConfiguration (0, 48));
    EXPECT_EQ (only (next, {0x80, 0x90}), Events{noteOn (2, 60, 100, 1)});
}

TEST (PlayEngineTransport, FullResyncCutsEvenTiedNotesAndResendsTheRanges)
{
    Driver d;
    d.engine.setTieAtLoop (true); // a plain resync request would keep the note on its channel
    d.notes = {makeNote (1, 60, 0.0, 8.0)};
    d.call (0.0, 1.0, 100);
    d.engine.requestFullResync();
    const Events expected = concat ({rangesOnly (expectedConfiguration (0, 48)),
                                     {noteOff (2, 60, 0, 0)},
                                     plainNoteState (3, 0),
                                     {noteOn (3, 60, 100, 1)}});
    EXPECT_EQ (d.call (1.0, 2.0, 100), expected);
    // Taken once.
    EXPECT_TRUE (only (d.call (2.0, 3.0, 100), {0x80, 0x90, 0xB0}).empty());

    // The same request in the single-channel path: every slot cut, the range setting resent.
    d.engine.setOutputMode (1);
    d.call (3.0, 4.0, 100);
    d.engine.requestFullResync();
    const Events mono = {cc (1, 101, 0, 0), cc (1, 100, 0, 0), cc (1, 6, 12, 0),
                         cc (1, 38, 0, 0),  bend (1, 8192, 0), noteOff (1, 60, 0, 0),
                         cc (1, 123, 0, 0), bend (1, 8192, 0), noteOn (1, 60, 100, 1)};
    EXPECT_EQ (d.call (4.0, 5.0, 100), mono);
}

TEST (PlayEngineReadOuts, BendRangeAndSoundingNotesForTheDisplay)
{
    struct Case
    {
        int set;
        double stored;
    };
    Driver d;
    EXPECT_EQ (d.engine.pitchBendRange(), 48.0);
    for (const auto c : {Case{0, 1.0}, Case{200, 96.0}, Case{-5, 1.0}, Case{24, 24.0}})
    {
        d.engine.setMemberBendRange (c.set);
        EXPECT_EQ (d.engine.pitchBendRange(), c.stored) << c.set;
    }

    d.notes = {makeNote (1, 60, 0.0, 1.5), makeNote (2, 64, 0.0, 4.0), makeNote (3, 67, 0.5, 4.0)};
    d.call (0.0, 1.0, 100);
    EXPECT_EQ (d.engine.activeNoteCount(), 3);
    d.call (1.0, 2.0, 100);
    EXPECT_EQ (d.engine.activeNoteCount(), 3); // the first note ends inside this call
    d.call (2.0, 3.0, 100);
    EXPECT_EQ (d.engine.activeNoteCount(), 2);
    juce::MidiBuffer out;
    d.engine.allNotesOff (out);
    EXPECT_EQ (d.engine.activeNoteCount(), 0);

    // The wheel setter under its block-processing name also makes the next call configure afresh.
    d.call (3.0, 4.0, 100);
    d.engine.setWheelEnabled (true);
    const auto configured = d.call (4.0, 5.0, 100);
    ASSERT_GE (configured.size(), 95u);
    EXPECT_EQ (Events (configured.begin(), configured.begin() + 95), expectedConfiguration (2, 24));
    d.engine.setWheelEnabled (true); // unchanged: nothing pending
    EXPECT_TRUE (only (d.call (5.0, 6.0, 100), {0xB0}).empty());
}

//==================================================================================================
TEST (PlayEngineBlocks, WrappedBlockPlacesTheSecondStretchAfterTheFirst)
{
    quillotone::PlayEngine engine;
    juce::MidiBuffer out;
    out.ensureSize (8192);
    const std::vector<NoteData> notes = {makeNote (1, 60, 3.5, 0.25), makeNote (2, 62, 0.0, 1.0)};

    engine.renderBlock (out, notes, {}, 100, false); // stopped: nothing yet
    EXPECT_TRUE (out.isEmpty());

    // Beats 3.5..4 in samples 0..49, then the loop start 0..0.5 in samples 50..99.
    const quillotone::EngineStretch parts[2] = {{3.5, 4.0, 0, 50}, {0.0, 0.5, 50, 50}};
    engine.renderBlock (out, notes, parts, 100, true);
    const auto ons = only (eventsOf (out), {0x80, 0x90});
    // Note 1 chased at the first stretch's start; the wrap resyncs at sample 50 and cuts it there.
    EXPECT_EQ (ons, (Events{noteOn (2, 60, 100, 1), noteOff (2, 60, 0, 50), noteOn (3, 62, 100, 51)}));
}

//==================================================================================================
namespace
{
    struct RecordingSink : quillotone::EngineLogSink
    {
        bool open = true;
        std::vector<std::string> lines;
        bool isOpen() const noexcept override { return open; }
        void writeLine (const char* text) noexcept override { lines.emplace_back (text); }
    };
} // namespace

TEST (PlayEngineLog, NoteOnAndSkipLinesOnlyWhileTheLogIsOpen)
{
    RecordingSink sink;
    Driver d;
    d.engine.setLogSink (&sink);
    d.notes = {makeNote (1, 60, 0.25, 1.0), makeNote (2, 62, 0.0, 1.0)};
    d.call (0.0, 1.0, 100);
    std::vector<std::string> engineLines;
    for (const auto& l : sink.lines)
        if (l.rfind ("ENG path=", 0) != 0)
            engineLines.push_back (l);
    EXPECT_EQ (engineLines,
               (std::vector<std::string>{"ENG note-on id=1 note=60 ch=3 smp=25 startBeat=0.2500 block=[0.0000,1.0000)",
                                         "ENG skip-active id=2 note=62 startBeat=0.0000"}));

    sink.lines.clear();
    sink.open = false;
    d.notes.push_back (makeNote (3, 64, 1.5, 1.0));
    d.call (1.0, 2.0, 100);
    EXPECT_TRUE (sink.lines.empty());
}

//==================================================================================================
TEST (PlayEngineRealTime, RenderingAllocatesNothingOnceTheBufferIsReserved)
{
    for (int mode : {0, 1})
    {
        Driver d;
        RecordingSink sink;
        sink.open = false;
        d.engine.setLogSink (&sink);
        d.engine.setOutputMode (mode);
        d.engine.setTieAtLoop (true);
        for (int i = 0; i < 400; ++i)
        {
            auto n = makeNote (i + 1, 40 + i % 40, i * 0.05, 0.4 + (i % 5) * 0.3);
            n.pitchPoints = {{0.0, 0.0}, {0.5, 1.0}, {1.0, -0.5}};
            n.pressurePoints = {{0.0, 0.2}, {1.0, 0.9}};
            n.slidePoints = {{0.0, 0.9}, {1.0, 0.1}};
            n.panPoints = {{0.0, 0.3}, {1.0, 0.7}};
            n.pressureEdited = n.slideEdited = n.panEdited = true;
            d.notes.push_back (n);
        }
        d.call (0.0, 0.05, 512); // first call configures and chases
        EXPECT_NO_ALLOCATION ({
            for (int k = 1; k < 200; ++k)
            {
                d.buffer.clear();
                const double start = (k % 100) * 0.05; // wraps back every 100 calls
                d.engine.renderPlaybackEvents (d.buffer, d.notes, start, start + 0.05, 512, k % 50 != 0);
            }
        });
    }
}

//==================================================================================================
namespace
{
    bool inTimeOrder (const Events& events)
    {
        return std::is_sorted (events.begin(), events.end(),
                               [] (const Ev& a, const Ev& b) { return a.sample < b.sample; });
    }
} // namespace

TEST (PlayEngineOutput, EventsMergeIntoABufferThatAlreadyHoldsLaterEvents)
{
    Driver plain, merged;
    for (auto* d : {&plain, &merged})
        d->notes = {makeNote (1, 60, 0.0, 4.0), makeNote (2, 64, 0.5, 4.0)};
    plain.notes[0].pitchPoints = merged.notes[0].pitchPoints = {{0.0, 0.0}, {1.0, 12.0}};
    const auto alone = plain.call (0.0, 1.0, 100);

    merged.buffer.clear();
    const Ev host = noteOn (16, 30, 1, 60);
    merged.buffer.addEvent (host.bytes.data(), 3, host.sample);
    merged.engine.renderPlaybackEvents (merged.buffer, merged.notes, 0.0, 1.0, 100, true);
    const auto withHost = eventsOf (merged.buffer);

    // The same events, with the one already there kept at its sample ahead of the engine's at 60.
    Events expected = alone;
    const auto at = std::find_if (expected.begin(), expected.end(), [] (const Ev& e) { return e.sample >= 60; });
    expected.insert (at, host);
    EXPECT_EQ (withHost, expected);
}

TEST (PlayEngineOutput, ACallWithThousandsOfEventsStaysCompleteAndInOrder)
{
    Driver d;
    for (int k = 0; k < 14; ++k)
        d.notes.push_back (makeNote (k + 1, 50 + k, 0.0, 4.0));
    auto& outputs = d.engine.getCcOutputs();
    for (int o = 0; o < 8; ++o)
        outputs[(size_t)o] = {true, 20 + o, 10 + o, true, 0};
    d.engine.setCcOutputCount (8);

    const auto events = d.call (0.0, 1.0, 512);
    ASSERT_TRUE (inTimeOrder (events));
    // 16 steps of 32 samples; the first comes before the note-ons at sample 1 and sends nothing.
    const auto controllers = only (events, {0xB0});
    int outputsSent = 0;
    for (const auto& e : controllers)
        outputsSent += e.bytes[1] >= 20 && e.bytes[1] < 28 ? 1 : 0;
    EXPECT_EQ (outputsSent, 15 * 14 * 8);
    EXPECT_EQ (only (events, {0x90}).size(), 14u);
    // Each channel's outputs come step by step in controller order.
    Events channel9;
    for (const auto& e : onChannel (controllers, 9))
        if (e.bytes[1] >= 20 && e.bytes[1] < 28)
            channel9.push_back (e);
    ASSERT_EQ (channel9.size(), 15u * 8u);
    for (size_t i = 0; i < channel9.size(); ++i)
    {
        EXPECT_EQ (channel9[i].bytes[1], 20 + (int)(i % 8)) << i;
        EXPECT_EQ (channel9[i].sample, 32 * (1 + (int)(i / 8))) << i;
    }
}

TEST (PlayEngineRefresh, TinyCallRunsNoStepsAndLeavesTheRefreshMarker)
{
    Driver d;
    auto note = makeNote (1, 60, 0.0, 4.0);
    note.pitchPoints = {{0.0, 0.0}, {1.0, 4.8}};
    d.notes = {note};
    d.call (0.0, 1.0, 100); // chased: note-on at 1, grid point 128 -> 28 after the call
    ASSERT_EQ (d.engine.getPool().channel (0).refreshSample, 28);

    // A stretch of at most 0.0001 beats (a held transport) sends no steps and keeps the marker.
    EXPECT_TRUE (d.call (1.0, 1.00005, 64).empty());
    EXPECT_EQ (d.engine.getPool().channel (0).refreshSample, 28);
    EXPECT_EQ (d.engine.getPool().channel (0).noteOnSample, -1);

    // The next ordinary call is forced at its first step on or after sample 28.
    const auto next = d.call (1.00005, 2.00005, 100);
    EXPECT_EQ (only (next, {0xE0}).front().sample, 0); // the curve moved: sent at step 0
    EXPECT_EQ (d.engine.getPool().channel (0).refreshSample, -1);
}

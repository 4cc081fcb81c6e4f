// The expression panel's REC switches reach the recorder on the editor's next tick: the pressure,
// slide and pan flags, and the armed automation lanes as (controller, channel, lane id).
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ExpressionRecord, OneTickLaterTheRecorderFollowsTheRoll)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& sequence = processor.getLiveSequence();
    const int modWheel = sequence.addCCLane (1, "", 0);
    const int cutoff = sequence.addCCLane (74, "", 1);
    editor.runLoopTickForTests(); // the first tick only looks at the hosted synth
    editor.runLoopTickForTests();
    auto& roll = editor.getPianoRoll();
    auto& record = processor.getTriggerBlock().record;
    auto& recorder = processor.getTriggerBlock().recorder;

    // The panel's first switches: pressure and slide on, pan off, no automation lane.
    EXPECT_TRUE (record.recordPressure.load());
    EXPECT_TRUE (record.recordSlide.load());
    EXPECT_FALSE (record.recordPan.load());
    EXPECT_TRUE (recorder.getCcRecordLanes().empty());

    auto& panel = roll.getNotePass().expression;
    panel.laneRecordArm = { true, false, true, true };
    roll.getState().ccLanesArmed[cutoff] = true;
    roll.getState().ccLanesArmed[modWheel] = false;
    editor.runLoopTickForTests();
    EXPECT_FALSE (record.recordPressure.load());
    EXPECT_TRUE (record.recordSlide.load());
    EXPECT_TRUE (record.recordPan.load());
    const auto lanes = recorder.getCcRecordLanes();
    ASSERT_EQ (lanes.size(), 1u);
    EXPECT_EQ (lanes.front().source, 74);
    EXPECT_EQ (lanes.front().channel, sequence.findCCLane (cutoff)->channel);
    EXPECT_EQ (lanes.front().laneId, cutoff);

    roll.getState().ccLanesArmed[modWheel] = true;
    editor.runLoopTickForTests();
    EXPECT_EQ (recorder.getCcRecordLanes().size(), 2u);

    // Nothing changed: the list is not built again (a list set elsewhere meanwhile stays), until
    // the lanes change.
    recorder.setCcRecordLanes ({});
    editor.runLoopTickForTests();
    EXPECT_TRUE (recorder.getCcRecordLanes().empty());
    sequence.removeCCLane (cutoff);
    editor.runLoopTickForTests();
    ASSERT_EQ (recorder.getCcRecordLanes().size(), 1u);
    EXPECT_EQ (recorder.getCcRecordLanes().front().source, 1);
    EXPECT_EQ (recorder.getCcRecordLanes().front().laneId, modWheel);

    // Two lanes of one controller and channel: the armed one is named by its id.
    roll.getState().ccLanesArmed[modWheel] = false;
    const int secondModWheel = sequence.addCCLane (1, "Mod 2", 2);
    ASSERT_EQ (sequence.findCCLane (secondModWheel)->channel, sequence.findCCLane (modWheel)->channel);
    roll.getState().ccLanesArmed[secondModWheel] = true;
    editor.runLoopTickForTests();
    ASSERT_EQ (recorder.getCcRecordLanes().size(), 1u);
    EXPECT_EQ (recorder.getCcRecordLanes().front().source, 1);
    EXPECT_EQ (recorder.getCcRecordLanes().front().laneId, secondModWheel);
}

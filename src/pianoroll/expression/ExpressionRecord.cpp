/*
 * Passes the panel's record switches to the processor's trigger block. The note lane flags are
 * stored on each call, while the automation lane list is rebuilt only when the lanes' version or
 * the armed map differs from the copies kept in the panel.
 */
#include "pianoroll/expression/ExpressionRecord.h"

#include "pianoroll/PianoRollEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

namespace quillotone::expression
{
void handRecordFlags (PianoRollEditor& roll, QuillotoneAudioProcessor& processor)
{
    auto& panel = roll.getNotePass().expression;
    auto& block = processor.getTriggerBlock();
    block.record.recordPressure.store (panel.laneRecordArm[pressure]);
    block.record.recordSlide.store (panel.laneRecordArm[slide]);
    block.record.recordPan.store (panel.laneRecordArm[pan]);

    // The lanes are looked at again only when they or the switches changed.
    auto& sequence = roll.getSequence();
    const auto& armed = roll.getState().ccLanesArmed;
    const auto version = sequence.getCCVersion();
    // recordLanesHanded lets the first call through even if version and map happen to equal their
    // starting values.
    if (panel.recordLanesHanded && version == panel.handedCcVersion && armed == panel.handedArmed)
        return;
    std::vector<CcRecordLane> lanes;
    // Going through the existing lanes leaves out armed ids whose lane was deleted.
    for (const auto& lane : sequence.getCCLanes())
        if (const auto it = armed.find (lane.id); it != armed.end() && it->second)
            lanes.push_back ({ lane.ccNumber, lane.channel, lane.id });
    panel.recordLanesHanded = true;
    panel.handedCcVersion = version;
    panel.handedArmed = armed;
    panel.handedRecordLanes = lanes;
    block.recorder.setCcRecordLanes (lanes);
}
} // namespace quillotone::expression

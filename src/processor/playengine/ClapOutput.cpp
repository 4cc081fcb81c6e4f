// What a CLAP wrapper forwards to the processor: the outbound events of a block and the capability
// answers. The conversion itself lives in ClapNoteEvents.cpp; this file only feeds it the settings.

#include "processor/QuillotoneAudioProcessor.h"

void QuillotoneAudioProcessor::addOutboundEventsToQueue (quillotone::clap::OutputEventQueue& queue,
                                                         const juce::MidiBuffer& blockMidi, int sampleOffset) noexcept
{
    quillotone::ClapConversionSettings settings;
    settings.memberBendRange = mpeBendRange.load();
    settings.managerBendRange = blk.managerBendRange.load();
    settings.monoBendRange = monoBendRange.load();
    settings.outputMode = outputMode.load();
    settings.multiChannel = triggerBlock.multiChannelOut.load();
    clapNotes.addOutboundEvents (queue, blockMidi, sampleOffset, clapNoteExpressions.load(), isSuspended(), settings);
}

bool QuillotoneAudioProcessor::supportsOutboundEvents() const noexcept
{
    return quillotone::clapcaps::supportsOutboundEvents (clapNoteExpressions.load(), clapNotes.isOutputOpen());
}

bool QuillotoneAudioProcessor::supportsClapNoteDialect (bool isInputPort) const
{
    return quillotone::clapcaps::supportsClapNoteDialect (isInputPort, quillotone::isHostBitwig());
}

bool QuillotoneAudioProcessor::prefersClapNoteDialect (bool isInputPort) const
{
    return quillotone::clapcaps::prefersClapNoteDialect (isInputPort, quillotone::isHostBitwig(),
                                                         clapNoteExpressions.load());
}

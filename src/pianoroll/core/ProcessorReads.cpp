#include "pianoroll/core/ProcessorReads.h"

#include "processor/BlockDisplay.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <cstring>

namespace quillotone
{

bool isPluginInstance (QuillotoneAudioProcessor* p)
{
    return p != nullptr && p->wrapperType != juce::AudioProcessor::wrapperType_Standalone;
}

int readSoloCount (QuillotoneAudioProcessor* p)
{
    return p != nullptr ? p->getSoloCount() : 0;
}

TickInputs readTickInputs (QuillotoneAudioProcessor* p, float uiScale)
{
    TickInputs in;
    in.uiScale = uiScale;
    if (p == nullptr)
        return in;
    in.hasProcessor = true;
    in.isPlugin = isPluginInstance (p);
    in.internalPlaying = p->isInternalTransportPlaying();
    in.hostPlaying = p->isHostPlaying();
    in.hostPositionValid = p->isHostPositionValid();
    in.hostPosition = p->getHostPosition();
    in.recordArmed = p->getTriggerBlock().record.armed.load (std::memory_order_relaxed);
    in.processorSoloCount = p->getSoloCount();
    return in;
}

TransportRead readTransport (QuillotoneAudioProcessor* p)
{
    TransportRead t;
    if (p == nullptr)
        return t;
    t.playing = p->isInternalTransportPlaying();
    t.playheadBeat = p->getInternalPosition();
    t.hostPositionValid = p->isHostPositionValid();
    t.hostPosition = p->getHostPosition();
    return t;
}

int copyScopeBuffer (const BlockDisplay& source, float* destination)
{
    const int index = source.scopeIndex(); // acquire: the entries it covers are complete
    std::memcpy (destination, source.scopeRing (0), sizeof (float) * (size_t) BlockDisplay::scopeRingSize);
    return index;
}

void storeSoloCount (QuillotoneAudioProcessor* p, int count)
{
    if (p != nullptr)
        p->setSoloCount (count, false);
}

} // namespace quillotone

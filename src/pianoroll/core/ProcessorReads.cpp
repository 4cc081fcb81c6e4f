/*
 * Gathers what the roll needs from the audio processor into plain values, so that the roll's own
 * code need not touch the processor's atomics. Each function taking a processor pointer tests it
 * for null first and falls back to a neutral result. Transport and tick state are copied field by
 * field, while the live voices and scan layers are handed out as pointers into the processor and
 * are usable only while it lives.
 */
#include "pianoroll/core/ProcessorReads.h"

#include "processor/BlockDisplay.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>
#include <atomic>

namespace quillotone
{

bool isPluginInstance (QuillotoneAudioProcessor* p)
{
    // False means either standalone or no processor at all.
    return p != nullptr && p->wrapperType != juce::AudioProcessor::wrapperType_Standalone;
}

int readSoloCount (QuillotoneAudioProcessor* p)
{
    return p != nullptr ? p->getSoloCount() : 0;
}

const MidiRecorder::PreviewSet* readLiveVoices (QuillotoneAudioProcessor* p)
{
    return p != nullptr ? &p->getTriggerBlock().recorder.readPreview() : nullptr;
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
    in.internalPosition = p->getInternalPosition();
    // Relaxed order is enough for a flag read on its own: no other data is taken to be ready
    // because of it.
    in.recordArmed = p->getTriggerBlock().record.armed.load (std::memory_order_relaxed);
    in.processorSoloCount = p->getSoloCount();
    in.tempoBpm = p->getTempoBpm();
    in.noteDragFlag = p->getNoteDragFlag();
    in.hasLinkedSource = p->getLinks().getNotesSource().has_value();
    // An address, not a copy, unlike the values around it.
    in.scanLayers = &p->scanLayers;
    const auto [heldLow, heldHigh] = p->getHeldInputMasks();
    in.heldKeys = { heldLow, heldHigh };
    in.heldKeysActive = true;
    // The host's signature as the audio thread last saw it, only while the roll follows it.
    if (p->followHostMeter.load())
        in.hostSignature = p->hostTimeSignature.load();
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
    // The index has to be loaded before the samples; read afterwards, it could cover entries
    // written after their slots were copied.
    const int index = source.scopeIndex(); // acquire: the entries it covers are complete
    // The audio thread keeps writing the ring: each sample is loaded as a relaxed atomic.
    auto* ring = const_cast<float*> (source.scopeRing (0));
    // Slots keep their ring positions, so the copy is not in time order and the caller needs the
    // returned index to find the newest sample. The destination must hold scopeRingSize floats.
    for (int i = 0; i < BlockDisplay::scopeRingSize; ++i)
        destination[i] = std::atomic_ref<float> (ring[i]).load (std::memory_order_relaxed);
    return index;
}

int countOtherInstances (QuillotoneAudioProcessor* p)
{
    if (p == nullptr)
        return 0;
    return InstanceRegistry::get().countOtherInstances (p->getLinks().getKey());
}

std::uint32_t ownLinkColour (QuillotoneAudioProcessor* p)
{
    if (p == nullptr)
        return 0;
    // The link gives only the source's key, so its colour is looked up among the registered
    // instances. A source no longer listed falls through to 0.
    const auto source = p->getLinks().getNotesSource();
    if (!source)
        return 0;
    for (const auto& info : InstanceRegistry::get().listInstances (p->getLinks().getKey()))
        if (info.key == *source)
            return info.colour;
    return 0;
}

void storeSoloCount (QuillotoneAudioProcessor* p, int count)
{
    if (p != nullptr)
        p->setSoloCount (count, false);
}

} // namespace quillotone

/*
 * Connects the audio block to the voice recorder and gathers the signals for the feedback
 * detection. In each block, feed describes the processor's input buses and lets the reader pick a
 * source, noteTransport passes on the beat and tempo, and addBlock averages the output beside the
 * bus samples that feed left in the reader's accumulator. The capture pointer is atomic, but it is
 * swapped under the processor lock.
 */
#include "processor/voicebus/VoiceInputStage.h"

#include "voice/VoiceEngine.h"

namespace quillotone
{
    void VoiceInputStage::setCaptureTarget (VoiceCaptureTarget* target, juce::CriticalSection& processorLock) noexcept
    {
        // Waits for a feed that holds the lock to finish, so that feed is done with the old target
        // before this returns.
        const juce::ScopedLock sl (processorLock);
        capture.store (target);
    }

    int VoiceInputStage::feed (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& block,
                               VoiceBusReader& reader, double sampleRate, juce::AudioBuffer<float>& voiceBuffer,
                               juce::CriticalSection& processorLock) noexcept
    {
        // Cheap way out without touching the lock; the pointer is loaded again once the lock is
        // held, since it may have changed in between.
        if (capture.load() == nullptr)
            return VoiceBusReader::sourceNone;

        // The lock is recursive, so the block's own try further on still succeeds.
        const juce::ScopedTryLock tryLock (processorLock);
        if (!tryLock.isLocked())
            return VoiceBusReader::sourceNone;
        auto* target = capture.load();
        if (target == nullptr || !target->acceptsVoiceInput())
            return VoiceBusReader::sourceNone;

        // The processor's input buses as they sit in the block's channels.
        VoiceSidechainBus buses[maxSidechainBuses];
        const float* const* channels = block.getArrayOfReadPointers();
        const int totalChannels = block.getNumChannels();
        const int numBuses = juce::jmin (maxSidechainBuses, processor.getBusCount (true));
        for (int b = 0; b < numBuses; ++b)
        {
            const auto* bus = processor.getBus (true, b);
            const int first = processor.getChannelIndexInProcessBlockBuffer (true, b, 0);
            const int count = bus != nullptr ? bus->getNumberOfChannels() : 0;
            auto& in = buses[b];
            in.enabled = bus != nullptr && bus->isEnabled();
            // A bus whose channels do not fit the block keeps its null pointer, and feedBlock
            // passes over it. With a stereo main input and a mono sidechain, the sidechain has
            // first = 2 and count = 1, so it needs a block of at least 3 channels.
            if (count > 0 && first >= 0 && first + count <= totalChannels)
            {
                in.channels = channels + first;
                in.numChannels = count;
            }
        }

        return reader.feedBlock (buses, numBuses, block.getNumSamples(), sampleRate,
                                 voiceBuffer.getNumChannels() > 0 ? voiceBuffer.getWritePointer (0) : nullptr,
                                 voiceBuffer.getNumChannels() > 0 ? voiceBuffer.getNumSamples() : 0, *target);
    }

    void VoiceInputStage::noteTransport (VoiceEngine& engine, double tempo, double blockBeat, bool plays,
                                         bool effectivePlaying, double internalPosition) noexcept
    {
        // The recorder's beat depends on whether the block plays, while the engine gets blockBeat
        // either way, even with no recorder attached.
        if (auto* target = capture.load(); target != nullptr && target->acceptsVoiceInput())
            target->pushTimelinePosition (plays ? blockBeat : internalPosition);
        engine.hostBpm.store (tempo);
        engine.hostPpq.store (blockBeat);
        engine.hostPlaying.store (effectivePlaying);
    }

    void FeedbackRings::addBlock (const juce::AudioBuffer<float>& block, int numSamples,
                                  VoiceBusReader& reader) noexcept
    {
        if (block.getNumChannels() < 1)
            return;
        const float* x = block.getReadPointer (0);
        const int n = juce::jmin (numSamples, block.getNumSamples());
        for (int i = 0; i < n; ++i)
        {
            groupSum += x[i];
            // An unfinished group carries over to the next block, so block lengths need not be
            // multiples of 16.
            if (++groupCount < groupLength)
                continue;
            const auto w = written.load (std::memory_order_relaxed);
            // The factor is 1 / groupLength and must change with it. Masking wraps the index
            // because size is a power of two: entry 4097 lands in slot 1.
            output[w & (size - 1)].store ((float)(groupSum * 0.0625), std::memory_order_relaxed);
            input[w & (size - 1)].store ((float)reader.takeVoiceAccumulatorAverage(), std::memory_order_relaxed);
            // Published last with release order, so an editor that loads the new count also sees
            // both entries written before it.
            written.store (w + 1, std::memory_order_release);
            groupSum = 0.0;
            groupCount = 0;
        }
    }
} // namespace quillotone

/*
 * Chooses, block by block, whether the recorder's voice input comes from a sidechain bus or from
 * the voice bus. A sidechain carrying signal wins and keeps its claim for about a second after
 * falling silent; the voice bus is used only while its writer's block counter keeps moving. Bus
 * samples pass through the caller's buffer to the sink and are also summed for the feedback
 * detection. The countdowns are measured in blocks and carry over between calls, so feedBlock must
 * run once per block.
 */
#include "processor/voicebus/VoiceBusReader.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    bool VoiceBusReader::setBusIndex (int index, juce::CriticalSection& processorLock)
    {
        // Choosing the same index again does nothing while the bus is open, but retries after a
        // failed opening, because the chosen index is kept even then.
        const int clamped = VoiceBus::clampBusIndex (index);
        if (clamped == chosenIndex.load() && bus.isOpen())
            return true;

        const juce::ScopedLock sl (processorLock);
        switching.store (1);
        chosenIndex.store (clamped);
        const bool opened = bus.open (clamped);
        switching.store (0);
        return opened;
    }

    bool VoiceBusReader::openBusIfClosed (int index)
    {
        // An open bus wins over the index: asking for 3 while 0 is open returns true and leaves 0
        // chosen.
        if (bus.isOpen())
            return true;
        chosenIndex.store (VoiceBus::clampBusIndex (index));
        return bus.open (chosenIndex.load());
    }

    double VoiceBusReader::takeVoiceAccumulatorAverage() noexcept
    {
        // Taking the average empties the sums, so a bus sample counts towards one average only;
        // the count check avoids dividing by zero.
        const double average = accumulatorCount > 0 ? accumulatorSum / (double)accumulatorCount : 0.0;
        accumulatorSum = 0.0;
        accumulatorCount = 0;
        return average;
    }

    void VoiceBusReader::feedSilentFallback (const VoiceSidechainBus* fallback, int numSamples,
                                             VoiceInputSink& sink) noexcept
    {
        // A silent sidechain still keeps the recorder's timing going.
        if (fallback != nullptr)
            sink.feedVoiceInput (fallback->channels, fallback->numChannels, numSamples);
    }

    int VoiceBusReader::feedBlock (const VoiceSidechainBus* buses, int numBuses, int numSamples, double sampleRate,
                                   float* voiceBuffer, int voiceBufferCapacity, VoiceInputSink& sink) noexcept
    {
        const int n = numSamples;
        const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        const int perBlock = std::max (1, n);
        // At 48000 Hz with 512-sample blocks the writer countdown starts at 23 blocks (a quarter
        // second) and the sidechain hold at 93 (about a second). The minimums of 2 and 4 matter
        // only when blocks are very long.
        const int holdOffBlocks = std::max (2, (int)(rate * 0.25 / perBlock));
        const int sidechainHoldBlocks = std::max (4, (int)(rate / perBlock));

        // Writer liveness: the writer's block counter must keep moving.
        if (bus.isOpen())
        {
            const auto c = bus.writerBlockCount();
            // Tests for a difference, not an increase, so a counter that starts again from a lower
            // value also counts as a live writer.
            if (c != lastWriterCount)
                busLiveCountdown = holdOffBlocks;
            else if (busLiveCountdown > 0)
                --busLiveCountdown;
            lastWriterCount = c;
        }
        else if (busLiveCountdown > 0)
        {
            --busLiveCountdown;
        }
        const bool live = bus.isOpen() && busLiveCountdown >= 1;

        // The sidechain, highest bus first; the first one carrying signal wins.
        bool present = false, fedFromSidechain = false;
        const VoiceSidechainBus* fallback = nullptr;
        for (int b = numBuses - 1; b >= 0 && n > 0; --b)
        {
            const auto& in = buses[b];
            if (!in.enabled || in.numChannels < 1 || in.channels == nullptr)
                continue;
            present = true;
            float peak = 0.0f;
            for (int ch = 0; ch < in.numChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    peak = std::max (peak, std::abs (in.channels[ch][i]));
            // The threshold is about -140 dBFS, so tiny residues near digital zero still pass as
            // silence.
            if (peak > 1.0e-7f)
            {
                sink.feedVoiceInput (in.channels, in.numChannels, n);
                fedFromSidechain = true;
                break;
            }
            if (fallback == nullptr)
                fallback = &in;
        }

        int chosen = sourceNone;
        if (fedFromSidechain)
        {
            sidechainHold = sidechainHoldBlocks;
            busStarted = false;
            bus.flush();
            chosen = sourceSidechain;
        }
        else if (!live || sidechainHold > 0 || voiceBuffer == nullptr || voiceBufferCapacity < n)
        {
            // While the hold runs, pauses in the sidechain voice do not hand the input to the bus.
            // Clearing busStarted makes the next bus block discard what piled up meanwhile.
            busStarted = false;
            feedSilentFallback (fallback, n, sink);
            if (sidechainHold > 0)
            {
                --sidechainHold;
                chosen = sourceSidechain;
            }
            else
            {
                bus.flush();
                chosen = sourceNone;
            }
        }
        else
        {
            if (!busStarted)
            {
                // Start at the newest audio, not at whatever waited while we were not listening.
                bus.flush();
                busStarted = true;
            }
            const std::uint32_t limit = (std::uint32_t)std::max (8 * n, 4096);
            while (bus.available() > limit)
            {
                // Caps the latency: with n = 512 the limit is 4096, so 5000 waiting samples lose
                // two blocks of 512 and the loop ends at 3976. The limit is at least 8 * n, which
                // keeps the excess positive.
                const int excess = (int)bus.available() - 2 * n;
                const int got = bus.read (voiceBuffer, std::min (excess, n));
                if (got <= 0)
                    break;
                sink.skipVoiceInput (got);
            }
            // A writer that lags gives fewer than n samples or none; the sink then gets just
            // those, and the source still reads as the voice bus.
            const int got = bus.read (voiceBuffer, std::min ((int)bus.available(), n));
            if (got > 0)
            {
                const float* channel[1] = {voiceBuffer};
                sink.feedVoiceInput (channel, 1, got);
                for (int i = 0; i < got; ++i)
                    accumulatorSum += voiceBuffer[i];
                accumulatorCount += got;
            }
            chosen = sourceVoiceBus;
        }

        source.store (chosen);
        sidechainPresent.store (present ? 1 : 0);
        busLive.store (live ? 1 : 0);
        return chosen;
    }
} // namespace quillotone

/*
 * A scope object brackets each audio block: beginBlock latches the switch, applies pending resets
 * and reads the clock, and endBlock scans the finished output for clicks, times the block and
 * publishes the stage peaks. Everything recorded in between depends on the latched flag, so a
 * switch change mid-block takes effect at the next block. Results leave through atomics in two
 * groups: running figures that last until a reset, and per-second figures that takeSecond drains.
 * The last two output samples are carried from block to block so that a click on the seam is found
 * as well.
 */
#include "processor/diagnostics/BlockStatistics.h"

#include <cmath>

namespace quillotone
{
    namespace
    {
        double highResolutionMs() noexcept
        {
            return juce::Time::getMillisecondCounterHiRes();
        }

        // A separate load and store, so it is right only for values that a single thread raises.
        // Figures that takeSecond resets from elsewhere go through raiseShared or lowerShared.
        template <typename T> void raiseAtomic (std::atomic<T>& value, T candidate) noexcept
        {
            if (candidate > value.load (std::memory_order_relaxed))
                value.store (candidate, std::memory_order_relaxed);
        }

        // Raise and lower that another thread's exchange cannot be lost against.
        template <typename T> void raiseShared (std::atomic<T>& value, T candidate) noexcept
        {
            T seen = value.load (std::memory_order_relaxed);
            // A failed exchange reloads seen, so the candidate is compared with the newest value
            // each time. The loop ends once the candidate is stored or something at least as large
            // is already there.
            while (candidate > seen && !value.compare_exchange_weak (seen, candidate, std::memory_order_relaxed))
            {
            }
        }

        template <typename T> void lowerShared (std::atomic<T>& value, T candidate) noexcept
        {
            T seen = value.load (std::memory_order_relaxed);
            while (candidate < seen && !value.compare_exchange_weak (seen, candidate, std::memory_order_relaxed))
            {
            }
        }
    } // namespace

    void InterfaceEventCapture::add (const uint8_t* bytes, int size) noexcept
    {
        // Counts on past the capacity, so count tells how many events arrived while kept() limits
        // what may be read from the arrays.
        const int slot = count++;
        if (slot >= maxCapturedEvents || bytes == nullptr || size <= 0)
            return;

        const uint8_t status = bytes[0];
        const uint8_t kind = status & 0xf0;
        // The low four bits hold channels 0 to 15 and are shown as 1 to 16, so status 0x93 gives
        // channel 4.
        const uint8_t channel = (uint8_t)((status & 0x0f) + 1);
        // Bytes missing from a short message read as 0, and the mask keeps data within 0 to 127.
        const uint8_t b1 = size > 1 ? (uint8_t)(bytes[1] & 0x7f) : 0;
        const uint8_t b2 = size > 2 ? (uint8_t)(bytes[2] & 0x7f) : 0;

        // Kinds not matched below, such as program change, stay "other" with data 0 and the
        // channel as value.
        uint8_t type = other, d = 0, v = channel;
        if (status >= 0xf0)
        {
            v = 0; // system messages have no channel
        }
        else if (kind == 0x90 && b2 > 0)
        {
            type = noteOn;
            d = b1;
            v = b2;
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            // A note-on with velocity 0 is a note-off by MIDI convention: 0x90, 60, 0 is stored as
            // noteOff with data 60 and value 1, the channel.
            type = noteOff;
            d = b1;
        }
        else if (kind == 0xe0)
        {
            type = pitchBend;
            // The second data byte carries the upper 7 bits of the 14-bit bend, so a centred wheel
            // reads 64.
            d = b2;
        }
        else if (kind == 0xd0)
        {
            type = channelPressure;
            d = b1;
        }
        else if (kind == 0xb0)
        {
            type = controller;
            d = b1;
            v = b2;
        }
        types[(size_t)slot] = type;
        data[(size_t)slot] = d;
        values[(size_t)slot] = v;
    }

    //==============================================================================================
    BlockStatistics::BlockStatistics (Clock c) : clock (c ? c : highResolutionMs) {}

    // An index out of range gives an empty record. The index is not compared with the number of
    // captures, so callers should stay below getCaptureCount, whose acquire load pairs with the
    // release store made once a slot is filled.
    ClickCapture BlockStatistics::getCapture (int index) const noexcept
    {
        ClickCapture out;
        if (index < 0 || index >= maxClickCaptures)
            return out;
        const auto& slot = captures[(size_t)index];
        out.blockLength = slot.blockLength.load (std::memory_order_relaxed);
        out.clickIndex = slot.clickIndex.load (std::memory_order_relaxed);
        out.eventCount = slot.eventCount.load (std::memory_order_relaxed);
        for (size_t i = 0; i < out.samples.size(); ++i)
            out.samples[i] = slot.samples[i].load (std::memory_order_relaxed);
        for (size_t i = 0; i < (size_t)maxCapturedEvents; ++i)
        {
            out.eventTypes[i] = slot.eventTypes[i].load (std::memory_order_relaxed);
            out.eventData[i] = slot.eventData[i].load (std::memory_order_relaxed);
            out.eventValues[i] = slot.eventValues[i].load (std::memory_order_relaxed);
        }
        out.transportPlaying = slot.transportPlaying.load (std::memory_order_relaxed);
        return out;
    }

    StageMeters BlockStatistics::getStageMeters() const noexcept
    {
        // Four separate loads, so a block ending in between can leave values from two blocks in
        // one result.
        return {stagePlayEngine.load(), stageHostedSynth.load(), stageFxChain.load(), stageTriggerExpansion.load()};
    }

    void BlockStatistics::recordExpansion (double ms) noexcept
    {
        // Uses the latched flag, so an expansion outside a measured block is ignored.
        if (!onThisBlock)
            return;
        raiseAtomic (longestExpansionMs, (float)ms);
        expansionCount.fetch_add (1, std::memory_order_relaxed);
    }

    SecondFigures BlockStatistics::takeSecond() noexcept
    {
        // Each figure is exchanged on its own, not as a group, so a block ending during the take
        // may have its time in this second and its count in the next.
        SecondFigures f;
        f.worstBlockMs = secondWorstBlockMs.exchange (0.0f);
        f.maxRebuildMs = secondMaxRebuildMs.exchange (0.0f);
        f.clicksPeak = secondClicksPeak.exchange (0.0f);
        f.blocks = secondBlocks.exchange (0);
        f.misses = secondMisses.exchange (0);
        f.rebuilds = secondRebuilds.exchange (0);
        f.clicks = secondClicks.exchange (0);
        // Goes back to the largest int rather than 0, because lowerShared only replaces a value
        // with a smaller one.
        f.smallestBlock = secondSmallestBlock.exchange (0x7FFFFFFF);
        return f;
    }

    void BlockStatistics::recordRebuild (double ms) noexcept
    {
        // Reads the switch itself, since onThisBlock is a plain bool owned by the audio thread and
        // this may be called from other threads.
        if (enabled.load() == 0)
            return;
        secondRebuilds.fetch_add (1, std::memory_order_relaxed);
        raiseShared (secondMaxRebuildMs, (float)ms);
    }

    // Runs on the audio thread from beginBlock, which is why the plain members can be cleared here
    // too. The per-second figures are left alone, as takeSecond resets those.
    void BlockStatistics::clearAll() noexcept
    {
        previous1 = previous2 = 0.0f;
        stages = {};
        totalClicks.store (0);
        outputPeak.store (0.0f);
        // Dropping the count is enough to forget the captures; the slots keep their contents until
        // they are overwritten.
        captureCount.store (0, std::memory_order_release);
        lastBlockLength.store (0);
        blocksMeasured.store (0);
        overruns.store (0);
        recentOverruns.store (0);
        longestCallbackMs.store (0.0f);
        shortestBlockLength.store (0);
        callbackPeakMs.store (0.0f);
        overrunHeat.store (0.0f);
        stagePlayEngine.store (0.0f);
        stageHostedSynth.store (0.0f);
        stageFxChain.store (0.0f);
        stageTriggerExpansion.store (0.0f);
        longestExpansionMs.store (0.0f);
        expansionCount.store (0);
    }

    void BlockStatistics::beginBlock (double& startMs) noexcept
    {
        // Latched once so that the start and end of a block agree. Switching on mid-block would
        // otherwise end a measurement whose start time was never taken.
        onThisBlock = enabled.load() != 0;
        events.clear();
        startMs = 0.0;
        if (!onThisBlock)
            return;
        // Reached only while measuring, so a reset requested with the switch off stays pending
        // until the first measured block.
        if (resetRequested.exchange (false))
            clearAll();
        if (clearClicksRequested.exchange (false))
            captureCount.store (0, std::memory_order_release);
        // Read last, so the clearing above is not charged to the block.
        startMs = clock();
    }

    void BlockStatistics::endBlock (const juce::AudioBuffer<float>& buffer, double sampleRate, double startMs,
                                    bool transportPlaying) noexcept
    {
        if (!onThisBlock)
            return;
        // Scanned before the timing, so the scan's own cost is part of the measured time.
        scanForClicks (buffer, transportPlaying);
        measureTime (buffer.getNumSamples(), sampleRate, startMs);

        stagePlayEngine.store (stages.playEngine, std::memory_order_relaxed);
        stageHostedSynth.store (stages.hostedSynth, std::memory_order_relaxed);
        stageFxChain.store (stages.fxChain, std::memory_order_relaxed);
        stageTriggerExpansion.store (stages.triggerExpansion, std::memory_order_relaxed);
        // Closes the block: interface events and expansions reported before the next beginBlock
        // are ignored.
        onThisBlock = false;
    }

    void BlockStatistics::scanForClicks (const juce::AudioBuffer<float>& buffer, bool transportPlaying) noexcept
    {
        const int n = buffer.getNumSamples();
        if (n < 1 || buffer.getNumChannels() < 1)
            return;
        // Only the first channel is examined, so a click in another channel alone goes unnoticed.
        const float* x = buffer.getReadPointer (0);

        const auto range = juce::FloatVectorOperations::findMinAndMax (x, n);
        const float peak = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
        // The limit follows the block's level above a fixed floor: a peak of 0.4 gives 0.12, and
        // silence leaves 0.02, so very quiet noise is not counted.
        const float threshold = peak * 0.25f + 0.02f;

        // Second difference |x[i] - 2 x[i-1] + x[i-2]|: a step or a kink stands out against the
        // smooth curve of any signal well below the Nyquist rate.
        int found = 0;
        int firstIndex = -1;
        float largestStep = 0.0f;
        // Seeded with the previous block's last two samples, so a jump exactly at the block
        // boundary is measured like one inside it.
        float back2 = previous2, back1 = previous1;
        for (int i = 0; i < n; ++i)
        {
            const float now = x[i];
            const float step = std::abs (now - 2.0f * back1 + back2);
            // A single jump usually counts twice. Going from a steady 0 to a steady 0.8 gives 0.8
            // at the jump, |0.8 - 1.6 + 0| = 0.8 one sample later, then 0; the threshold is 0.22,
            // so found becomes 2.
            if (step > threshold)
            {
                if (found == 0)
                    firstIndex = i;
                ++found;
                largestStep = std::max (largestStep, step);
            }
            back2 = back1;
            back1 = now;
        }

        if (found > 0)
        {
            const int slotIndex = captureCount.load (std::memory_order_relaxed);
            // One record per block, centred on its first click. Once all slots are used, later
            // clicks are still counted but the earliest records are kept.
            if (slotIndex < maxClickCaptures)
            {
                auto& slot = captures[(size_t)slotIndex];
                slot.blockLength.store (n, std::memory_order_relaxed);
                slot.clickIndex.store (firstIndex, std::memory_order_relaxed);
                const int kept = events.kept();
                slot.eventCount.store (kept, std::memory_order_relaxed);
                slot.transportPlaying.store (transportPlaying ? 1 : 0, std::memory_order_relaxed);
                for (int k = 0; k < 8; ++k)
                {
                    // For a click at index 0 the positions run from -4 to 3: the first two are 0,
                    // the next two come from the previous block and the last four from this one.
                    const int pos = firstIndex - 4 + k;
                    float value = 0.0f;
                    if (pos >= 0 && pos < n)
                        value = x[pos];
                    else if (pos == -1)
                        value = previous1;
                    else if (pos == -2)
                        value = previous2;
                    slot.samples[(size_t)k].store (value, std::memory_order_relaxed);
                }
                for (int e = 0; e < maxCapturedEvents; ++e)
                {
                    // Unused entries are zeroed because the slot may still hold events from before
                    // a clear.
                    const bool used = e < kept;
                    slot.eventTypes[(size_t)e].store (used ? events.types[(size_t)e] : 0, std::memory_order_relaxed);
                    slot.eventData[(size_t)e].store (used ? events.data[(size_t)e] : 0, std::memory_order_relaxed);
                    slot.eventValues[(size_t)e].store (used ? events.values[(size_t)e] : 0, std::memory_order_relaxed);
                }
                // Published last with release order, so a reader that sees the new count also sees
                // the filled slot.
                captureCount.store (slotIndex + 1, std::memory_order_release);
            }
        }

        // Updated only after the capture above has used the old values, and previous2 goes first
        // because a one-sample block shifts previous1 into it.
        previous2 = n >= 2 ? x[n - 2] : previous1;
        previous1 = x[n - 1];
        totalClicks.fetch_add (found, std::memory_order_relaxed);
        raiseAtomic (outputPeak, peak);
        if (found > 0)
        {
            secondClicks.fetch_add (found, std::memory_order_relaxed);
            raiseShared (secondClicksPeak, largestStep);
        }
    }

    void BlockStatistics::measureTime (int n, double sampleRate, double startMs) noexcept
    {
        // Written as a negated comparison so that a NaN rate is refused as well. Blocks under 16
        // samples are not timed, though their clicks have already been counted.
        if (!(sampleRate > 0.0) || n < 16)
            return;

        lastBlockLength.store (n, std::memory_order_relaxed);
        // The time the block's audio lasts: 480 samples at 48000 Hz allow 10 ms, so 12 ms is an
        // overrun and exactly 10 ms is not.
        const double budgetMs = (double)n / sampleRate * 1000.0;
        const double elapsedMs = clock() - startMs;
        blocksMeasured.fetch_add (1, std::memory_order_relaxed);
        raiseAtomic (longestCallbackMs, (float)elapsedMs);
        // 0 means "none yet", so the first measured block sets it.
        const int shortest = shortestBlockLength.load (std::memory_order_relaxed);
        if (shortest == 0 || n < shortest)
            shortestBlockLength.store (n, std::memory_order_relaxed);

        const bool overrun = elapsedMs > budgetMs;
        if (overrun)
        {
            overruns.fetch_add (1, std::memory_order_relaxed);
            recentOverruns.fetch_add (1, std::memory_order_relaxed);
        }
        secondBlocks.fetch_add (1, std::memory_order_relaxed);
        if (overrun)
            secondMisses.fetch_add (1, std::memory_order_relaxed);
        raiseShared (secondWorstBlockMs, (float)elapsedMs);
        lowerShared (secondSmallestBlock, n);
        // The peak falls by 0.5 percent per measured block unless this block is slower: after 10
        // ms, a 4 ms block leaves 9.95. The fall follows the number of blocks, so shorter blocks
        // make it quicker in real time.
        callbackPeakMs.store (std::max (callbackPeakMs.load (std::memory_order_relaxed) * 0.995f, (float)elapsedMs),
                              std::memory_order_relaxed);
        const float heat = overrunHeat.load (std::memory_order_relaxed);
        // Each overrun adds 1 up to 60, and each block in time takes off 0.1 percent. Three
        // overruns in a row from 0 give 3, and the next good block 2.997, so trouble stays visible
        // for a while.
        overrunHeat.store (overrun ? std::min (heat + 1.0f, 60.0f) : heat * 0.999f, std::memory_order_relaxed);
    }

    //==============================================================================================
    BlockStatisticsScope::BlockStatisticsScope (BlockStatistics& s, const juce::AudioBuffer<float>& b, double rate,
                                                const std::atomic<bool>* internal,
                                                const std::atomic<bool>* host) noexcept
        : stats (s), buffer (b), sampleRate (rate), internalPlaying (internal), hostPlaying (host)
    {
        // The buffer is kept by reference and read only at the end, so what gets scanned is the
        // finished output. It must outlive the scope and must not be resized in between.
        stats.beginBlock (startMs);
    }

    void BlockStatisticsScope::end() noexcept
    {
        if (ended)
            return;
        // Set before anything else, so the destructor does nothing after an explicit end().
        ended = true;
        // Tested before the transport flags are loaded, so an unmeasured block skips those reads
        // too.
        if (!stats.onThisBlock)
            return;
        const bool playing =
            (internalPlaying != nullptr && internalPlaying->load()) || (hostPlaying != nullptr && hostPlaying->load());
        stats.endBlock (buffer, sampleRate, startMs, playing);
    }
} // namespace quillotone

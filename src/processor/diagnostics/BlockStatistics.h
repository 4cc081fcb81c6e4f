#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// Self-measurement of the audio block for dropout and click diagnosis: how long each block took
// against its real-time budget, decaying peak meters per stage, and a click detector on the block's
// own output that keeps the samples around a suspected discontinuity together with the interface
// MIDI that arrived in that block. Nothing here changes the audio. While the switch is off the
// block costs one byte load and the clock is never read.
namespace quillotone
{
    inline constexpr int maxCapturedEvents = 12;
    inline constexpr int maxClickCaptures = 6;

    // Interface MIDI of one block, as the click captures keep it.
    struct InterfaceEventCapture
    {
        enum Type : uint8_t
        {
            noteOn = 1,
            noteOff = 2,
            pitchBend = 3,
            channelPressure = 4,
            controller = 5,
            other = 6
        };

        int count = 0; // events seen this block; only the first maxCapturedEvents are kept
        std::array<uint8_t, maxCapturedEvents> types{}, data{}, values{};

        void clear() noexcept { count = 0; }
        // Type; note, controller, pressure or the bend's high 7 bits; velocity, controller value or
        // the channel (1..16) for the others.
        void add (const uint8_t* bytes, int size) noexcept;
        int kept() const noexcept { return std::min (count, maxCapturedEvents); }
    };

    struct ClickCapture
    {
        int blockLength = 0;
        int clickIndex = 0;
        int eventCount = 0; // at most maxCapturedEvents
        // Samples index - 4 .. index + 3; -1 and -2 may come from the previous block, anything
        // before that or past the block's end is 0.
        std::array<float, 8> samples{};
        std::array<uint8_t, maxCapturedEvents> eventTypes{}, eventData{}, eventValues{};
        uint8_t transportPlaying = 0;
    };

    // Decaying stage peaks (milliseconds), written by the stage timers on the audio thread.
    struct StageMeters
    {
        float playEngine = 0.0f;
        float hostedSynth = 0.0f;
        float fxChain = 0.0f;
        float triggerExpansion = 0.0f;
    };

    // What was counted since the last take (the trace's once-a-second line).
    struct SecondFigures
    {
        float worstBlockMs = 0.0f, maxRebuildMs = 0.0f, clicksPeak = 0.0f;
        int blocks = 0, misses = 0, rebuilds = 0, clicks = 0;
        int smallestBlock = 0x7FFFFFFF; // none seen
    };

    class BlockStatistics
    {
    public:
        // Milliseconds on the high-resolution clock.
        using Clock = double (*)() noexcept;
        explicit BlockStatistics (Clock clock = nullptr);

        //==========================================================================================
        // Message thread.
        void setEnabled (bool on) noexcept { enabled.store (on ? 1 : 0); }
        bool isEnabled() const noexcept { return enabled.load() != 0; }
        // Starts a new measurement: every value goes back to 0 at the start of the next measured
        // block (the audio thread does the clearing, so nothing is torn).
        void requestReset() noexcept { resetRequested.store (true); }

        // Values for the performance report (any thread).
        int getTotalClicks() const noexcept { return totalClicks.load(); }
        float getOutputPeak() const noexcept { return outputPeak.load(); }
        int getCaptureCount() const noexcept { return captureCount.load (std::memory_order_acquire); }
        ClickCapture getCapture (int index) const noexcept;
        int getLastBlockLength() const noexcept { return lastBlockLength.load(); }
        int getBlocksMeasured() const noexcept { return blocksMeasured.load(); }
        int getOverruns() const noexcept { return overruns.load(); }
        int getRecentOverruns() const noexcept { return recentOverruns.load(); }
        float getLongestCallbackMs() const noexcept { return longestCallbackMs.load(); }
        // 0 until a block was measured.
        int getShortestBlockLength() const noexcept { return shortestBlockLength.load(); }
        float getCallbackPeakMs() const noexcept { return callbackPeakMs.load(); }
        float getOverrunHeat() const noexcept { return overrunHeat.load(); }
        StageMeters getStageMeters() const noexcept;
        float getLongestExpansionMs() const noexcept { return longestExpansionMs.load(); }
        int getExpansionCount() const noexcept { return expansionCount.load(); }

        // The counts since the last take, each taken with an exchange so a block finishing meanwhile
        // lands in this second or the next, never in both or neither.
        SecondFigures takeSecond() noexcept;
        // The kept click records are forgotten at the start of the next measured block.
        void requestClickRecordsCleared() noexcept { clearClicksRequested.store (true); }

        // Any thread: one rebuild of the played note list took this long (counted only while on).
        void recordRebuild (double ms) noexcept;

        //==========================================================================================
        // Audio thread.
        // The switch as this block saw it at its start.
        bool isOnThisBlock() const noexcept { return onThisBlock; }
        // The interface MIDI of the current block (filled while the switch is on).
        const InterfaceEventCapture& blockEvents() const noexcept { return events; }
        // Keeps an interface MIDI message of this block for the click captures (only while on).
        void captureInterfaceEvent (const uint8_t* bytes, int size) noexcept
        {
            if (onThisBlock)
                events.add (bytes, size);
        }
        // What the stage timers raise; published for the report when the block ends.
        StageMeters& liveStageMeters() noexcept { return stages; }
        // One expansion of the played notes took this long.
        void recordExpansion (double ms) noexcept;

    private:
        friend class BlockStatisticsScope;

        void beginBlock (double& startMs) noexcept;
        void endBlock (const juce::AudioBuffer<float>& buffer, double sampleRate, double startMs,
                       bool transportPlaying) noexcept;
        void scanForClicks (const juce::AudioBuffer<float>& buffer, bool transportPlaying) noexcept;
        void measureTime (int numSamples, double sampleRate, double startMs) noexcept;
        void clearAll() noexcept;

        const Clock clock;
        std::atomic<uint8_t> enabled{0};
        std::atomic<bool> resetRequested{false};

        // Audio thread only.
        bool onThisBlock = false;
        InterfaceEventCapture events;
        StageMeters stages;
        float previous1 = 0.0f, previous2 = 0.0f; // the last and second-last output sample

        std::atomic<int> totalClicks{0};
        std::atomic<float> outputPeak{0.0f};
        std::atomic<int> captureCount{0};
        struct CaptureSlot
        {
            std::atomic<int> blockLength{0}, clickIndex{0}, eventCount{0};
            std::array<std::atomic<float>, 8> samples{};
            std::array<std::atomic<uint8_t>, maxCapturedEvents> eventTypes{}, eventData{}, eventValues{};
            std::atomic<uint8_t> transportPlaying{0};
        };
        std::array<CaptureSlot, maxClickCaptures> captures;

        std::atomic<int> lastBlockLength{0};
        std::atomic<int> blocksMeasured{0};
        std::atomic<int> overruns{0}, recentOverruns{0};
        std::atomic<float> longestCallbackMs{0.0f};
        std::atomic<int> shortestBlockLength{0};
        std::atomic<float> callbackPeakMs{0.0f};
        std::atomic<float> overrunHeat{0.0f};
        std::atomic<float> stagePlayEngine{0.0f}, stageHostedSynth{0.0f}, stageFxChain{0.0f},
            stageTriggerExpansion{0.0f};
        std::atomic<float> longestExpansionMs{0.0f};
        std::atomic<int> expansionCount{0};

        std::atomic<bool> clearClicksRequested{false};
        // Since the last takeSecond.
        std::atomic<float> secondWorstBlockMs{0.0f}, secondMaxRebuildMs{0.0f}, secondClicksPeak{0.0f};
        std::atomic<int> secondBlocks{0}, secondMisses{0}, secondRebuilds{0}, secondClicks{0};
        std::atomic<int> secondSmallestBlock{0x7FFFFFFF};
    };

    // The measurement of one audio block: made first thing in processBlock (after the denormal
    // guard), ended as the very last step on every path, after the processor lock was left. With
    // the switch off neither end reads the clock.
    class BlockStatisticsScope
    {
    public:
        // The transport flags are read when the block ends (the block may start the transport);
        // either may be null.
        BlockStatisticsScope (BlockStatistics& stats, const juce::AudioBuffer<float>& buffer, double sampleRate,
                              const std::atomic<bool>* internalPlaying = nullptr,
                              const std::atomic<bool>* hostPlaying = nullptr) noexcept;
        ~BlockStatisticsScope() noexcept { end(); }

        // Ends the measurement now; later calls do nothing.
        void end() noexcept;

        BlockStatisticsScope (const BlockStatisticsScope&) = delete;
        BlockStatisticsScope& operator= (const BlockStatisticsScope&) = delete;

    private:
        BlockStatistics& stats;
        const juce::AudioBuffer<float>& buffer;
        const double sampleRate;
        const std::atomic<bool>* internalPlaying;
        const std::atomic<bool>* hostPlaying;
        double startMs = 0.0;
        bool ended = false;
    };
} // namespace quillotone

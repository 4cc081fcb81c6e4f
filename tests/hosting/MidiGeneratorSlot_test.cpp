/*
 * Drives a generator slot through fxchain::processMidiGenerator and checks when its generator is
 * called, what ends up in the MIDI buffer and that the call does not allocate. The fake counts its
 * calls through a pointer into the test, so a skipped block shows as a count of 0 and an unchanged
 * number of events. Further tests cover the slot's change callback and shared alive flag, the
 * number of effect rows for a set of filled slots, and the scan for an active flag.
 */
#include "hosting/MidiGeneratorSlot.h"

#include "support/AllocationGuard.h"

#include "support/FakeProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // A generator that appends one note-on to every block it is given.
    struct FakeGenerator : testenv::FakePluginInstance
    {
        // Not owned: the counter is a local of the test and must stay valid for as long as
        // processBlock can be called.
        int* calls;
        explicit FakeGenerator (int* c) : calls (c) {}
        void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
        {
            ++*calls;
            audio.setSample (0, audio.getNumSamples() - 1, 1.0f);
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
        }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return true; }
    };
} // namespace

TEST (MidiGeneratorSlot, RunsOnlyWhenItSafelyCan)
{
    struct Case
    {
        const char* what;
        bool load, prepare, bypass, holdLock;
        int blockSize, n;
        bool runs;
    };
    const Case cases[] = {
        {"prepared block", true, true, false, false, 256, 256, true},
        {"zero samples", true, true, false, false, 256, 0, false},
        {"beyond the block size", true, true, false, false, 256, 257, false},
        {"no generator", false, true, false, false, 256, 64, false},
        {"bypassed", true, true, true, false, 256, 64, false},
        {"lock held elsewhere", true, true, false, true, 256, 64, false},
        {"never prepared", true, false, false, false, 0, 64, false},
        {"small host block raised to 16", true, true, false, false, 4, 16, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiGeneratorSlot slot;
        int calls = 0;
        if (c.load)
            slot.setGenerator (std::make_unique<FakeGenerator> (&calls), "Fake", "/x/fake.vst3");
        if (c.prepare)
            slot.prepare (48000.0, c.blockSize);
        slot.bypassed = c.bypass;
        juce::MidiBuffer midi;
        midi.ensureSize (1024); // the block's buffer is reserved before the audio thread runs
        // This event is there before the call, so the count afterwards tells a skip (1) from an
        // append (2) and also catches a cleared buffer.
        midi.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8)90), 3);
        std::thread holder;
        std::atomic<bool> held{false}, done{false};
        if (c.holdLock)
        {
            holder = std::thread (
                [&]
                {
                    const juce::SpinLock::ScopedLockType sl (slot.lock);
                    held = true;
                    while (!done)
                        std::this_thread::yield();
                });
            // Without this wait the call below could run before the other thread has the lock, and
            // the generator would be called.
            while (!held)
                std::this_thread::yield();
        }
        // The holder lets go only once done is set, after this call, so a call that waited for the
        // lock would hang here instead of skipping the block.
        EXPECT_NO_ALLOCATION (fxchain::processMidiGenerator (slot, midi, nullptr, c.n));
        done = true;
        if (holder.joinable())
            holder.join();
        EXPECT_EQ (calls, c.runs ? 1 : 0);
        EXPECT_EQ (midi.getNumEvents(), c.runs ? 2 : 1);
        EXPECT_EQ (slot.lastActivityTime.load() != 0, c.runs);
    }
}

TEST (MidiGeneratorSlot, ChangeCallbackRunsBeforeReplacementAndAliveFlagDies)
{
    std::weak_ptr<std::atomic<bool>> token;
    std::shared_ptr<std::atomic<bool>> inFlight;
    {
        MidiGeneratorSlot slot;
        int changes = 0, calls = 0;
        slot.onPluginChanging = [&] { ++changes; };
        slot.setGenerator (std::make_unique<FakeGenerator> (&calls), "A", "a");
        // Taking the generator out counts as a change too, and so did the first load into the
        // empty slot: two in all.
        slot.setGenerator (nullptr, {}, {});
        EXPECT_EQ (changes, 2);
        EXPECT_EQ (slot.generator, nullptr);
        inFlight = slot.alive; // what an asynchronous creation holds
        EXPECT_TRUE (inFlight->load());
    }
    EXPECT_FALSE (inFlight->load());
}

TEST (MixerRows, CountFollowsTheLastFilledSlot)
{
    // One empty row follows the last filled slot, up to four rows: index 1 filled gives 3 even
    // with index 0 empty, and index 3 gives 4, not 5.
    const std::pair<std::array<bool, 4>, int> cases[] = {
        {{false, false, false, false}, 1}, {{true, false, false, false}, 2}, {{false, true, false, false}, 3},
        {{false, false, true, false}, 4},  {{false, false, false, true}, 4}, {{true, true, true, true}, 4},
    };
    for (const auto& [filled, rows] : cases)
        EXPECT_EQ (fxchain::fxRowCount (filled), rows);
}

TEST (PlaylistSlots, AnyActiveFlagCounts)
{
    std::array<std::uint8_t, 16> flags{};
    EXPECT_FALSE (hasActiveSlot (flags));
    flags[15] = 1;
    EXPECT_TRUE (hasActiveSlot (flags));
}

/*
 * Checks how numbered host parameter slots are routed to a built-in synth, a hosted synth or an FX
 * chain, and how the chain's latency gets back to the host. Each test but the last builds a
 * Fixture, which joins a real mapping and a real BuiltInSynth to in-memory fakes that record what
 * they receive. A test usually lays down the default table or maps a slot, applies a value from 0
 * to 1, then reads the target. The FX lock and the thread of the call are shared conditions: a
 * held lock drops plug-in values, and synth values from another thread wait until the message
 * thread applies them.
 */
#include "processor/HostParameterMapping.h"
#include "processor/QuillotoneAudioProcessor.h"

#include "instruments/synth/BuiltInSynth.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace quillotone;

namespace
{
    // Stands in for the plug-in wrapper that the mapping reports to. The counters record calls
    // rather than differences, so a repeated report of an unchanged latency would still show up as
    // an extra count.
    class FakeHost : public MappingHost
    {
    public:
        void announceParameterInfoChanged() override { ++infoChanges; }
        int getRequestedInstrumentKind() const noexcept override { return kind; }
        int getReportedLatencySamples() const noexcept override { return latency; }
        void setReportedLatencySamples (int samples) override
        {
            latency = samples;
            ++latencyChanges;
        }
        int infoChanges = 0;
        // Starts at 1, which lets values through to the built-in synth. A test sets it to 0 to see
        // them held back.
        int kind = 1;
        int latency = 0;
        int latencyChanges = 0;
    };

    // Keeps FX slots in plain memory. The accessors index without a bounds check, so the mapping
    // has to validate the slot's plug-in and the parameter index before it calls setSlotParameter.
    class FakeFxChain : public FxChainTarget
    {
    public:
        struct Slot
        {
            bool plugin = false;
            bool bypassed = false;
            int latency = 0;
            std::vector<float> params;
            float mix = 1.0f;
        };
        // Hands out a real lock, so a test can take it and play the audio thread in the middle of
        // a block.
        FxSpinLock& getSlotLock() noexcept override { return lock; }
        bool slotHasPlugin (int s) const noexcept override { return slots[(size_t)s].plugin; }
        bool isSlotBypassed (int s) const noexcept override { return slots[(size_t)s].bypassed; }
        int getSlotParameterCount (int s) const noexcept override { return (int)slots[(size_t)s].params.size(); }
        void setSlotParameter (int s, int i, float v) noexcept override { slots[(size_t)s].params[(size_t)i] = v; }
        int getSlotLatencySamples (int s) const noexcept override { return slots[(size_t)s].latency; }
        void setSlotMix (int s, float m) noexcept override { slots[(size_t)s].mix = m; }

        FxSpinLock lock;
        std::array<Slot, numSlots> slots{};
    };

    class FakeHostedSynth : public HostedSynthTarget
    {
    public:
        int getParameterCount() const noexcept override { return (int)params.size(); }
        void setParameter (int i, float v) noexcept override { params[(size_t)i] = v; }
        int getLatencySamples() const noexcept override { return latency; }
        // Filled with -1, a value outside the 0 to 1 range of host values, so an untouched
        // parameter can be told from one that was set to 0.
        std::vector<float> params = std::vector<float> (3, -1.0f);
        int latency = 64;
    };

    // Wires one mapping to a fresh set of targets. The mapping is declared last and so is
    // destroyed first, while the parameters, host, FX chain and synth it was given still exist.
    struct Fixture
    {
        Fixture()
        {
            for (int i = 0; i < numMappableParameters; ++i)
            {
                owned.push_back (std::make_unique<MappableParameter> (i));
                // The mapping gets non-owning pointers; the unique_ptr in owned keeps each
                // parameter at a fixed address even when that vector grows.
                raw.push_back (owned.back().get());
            }
            mapping = std::make_unique<HostParameterMapping> (raw, host);
            mapping->setBuiltInSynth (&synth);
            mapping->setFxChain (&fx);
        }
        MappableParameter& slot (int i) { return *raw[(size_t)i]; }

        std::vector<std::unique_ptr<MappableParameter>> owned;
        std::vector<MappableParameter*> raw;
        FakeHost host;
        FakeFxChain fx;
        BuiltInSynth synth;
        std::unique_ptr<HostParameterMapping> mapping;
    };
} // namespace

// Overwrites two slots between two resets, one beyond the default rows and one inside them. After
// the second reset slot 40 must be unmapped and slot 2 must be Attack again.
TEST (HostParameterMapping, DefaultTableNamesTheFirstFifteenSlots)
{
    Fixture f;
    f.mapping->clearParamMappings();
    // Whatever the user mapped since goes back to the table.
    f.mapping->mapParameter (40, 3, "Hosted Gain", -1);
    f.mapping->mapParameter (2, 7, "Other", 2);
    f.mapping->clearParamMappings();

    const std::vector<std::pair<int, const char*>> expected = {
        {0, "Cutoff"},   {1, "Resonance"}, {2, "Attack"}, {3, "Decay"},      {4, "Sustain"},
        {5, "Release"},  {6, "Detune"},    {7, "Level"},  {8, "Macro 1"},    {9, "Macro 2"},
        {10, "Macro 3"}, {11, "Macro 4"},  {12, "Glide"}, {13, "Vel Range"}, {14, "Vel > Cutoff"}};
    for (const auto& [s, name] : expected)
    {
        EXPECT_EQ (f.slot (s).getName (64), name) << s;
        EXPECT_EQ (f.slot (s).getTargetKind(), -1) << s;
    }
    // Slot and target numbers part ways after slot 12: slot 13 drives target 18 and slot 14 drives
    // target 19. Code that took the slot number for the target would pass for slot 12 and fail
    // here.
    EXPECT_EQ (f.slot (13).getTarget(), 18);
    EXPECT_EQ (f.slot (14).getTarget(), 19);
    EXPECT_EQ (f.slot (12).getTarget(), 12);
    for (int s = 15; s < numMappableParameters; ++s)
    {
        EXPECT_EQ (f.slot (s).getName (64), "Param " + juce::String (s + 1)) << s;
        EXPECT_EQ (f.slot (s).getTarget(), -1) << s;
    }
    // Targets without a name give an empty string. Target 13 still has a value law, which
    // BuiltInTargetsFollowTheirLaws checks.
    EXPECT_EQ (builtInSynthTargetName (13), "");
    EXPECT_EQ (builtInSynthTargetName (20), "");
}

// A reset restores the default rows except where a slot carries an FX mix. That holds both for
// slot 15, behind the table, and for slot 4, where the table would otherwise put Sustain back.
TEST (HostParameterMapping, FxMixMappingsSurviveAReset)
{
    Fixture f;
    f.mapping->clearParamMappings();
    const int mix = f.mapping->mapFxMix (0, "");
    ASSERT_EQ (mix, 15);
    f.mapping->unmapParameter (4);
    const int second = f.mapping->mapFxMix (1, "Chorus");
    ASSERT_EQ (second, 4); // the first free slot, now inside the default rows
    f.mapping->clearParamMappings();
    EXPECT_EQ (f.slot (15).getTarget(), fxMixTarget);
    EXPECT_EQ (f.slot (15).getName (64), "FX 1 Mix");
    EXPECT_EQ (f.slot (4).getTarget(), fxMixTarget);
    EXPECT_EQ (f.slot (4).getName (64), "Chorus Mix");
}

// Feeds normalised values straight into the conversion, without a mapping or a synth. Target 0 is
// exponential, 20 * 1000^v, so the middle gives 20 * sqrt(1000), about 632.5, and not the linear
// midpoint near 10010. Target 13 fits -4 + 8v, which gives 2 at 0.75.
TEST (HostParameterMapping, BuiltInTargetsFollowTheirLaws)
{
    struct Case
    {
        int target;
        double v;
        double expected;
    };
    const std::vector<Case> cases = {
        {0, 0.5, 20.0 * std::sqrt (1000.0)},
        {0, 1.0, 20000.0},
        {0, 0.0, 20.0},
        {2, 0.5, 8.0},
        {5, 1.0, 32.0},
        {6, 0.25, 25.0},
        {7, 0.0, -60.0},
        {7, 1.0, 6.0},
        {12, 0.5, 0.5},
        {13, 0.0, -4.0},
        {13, 0.75, 2.0},
        {15, 0.5, 1.0},
        {19, 0.5, 1.5},
        {16, 0.3, 0.3},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (builtInSynthTargetValue (c.target, c.v), c.expected, 1e-9) << c.target << " at " << c.v;
    // Ties the exact expression to the rounded 632.5 that the cutoff tests below use as their
    // expected value.
    EXPECT_NEAR (20.0 * std::sqrt (1000.0), 632.5, 0.05);
}

TEST (HostParameterMapping, HostValuesReachTheBuiltInSynth)
{
    Fixture f;
    f.mapping->clearParamMappings();
    f.mapping->applyParameterValue (0, 0.5f);
    EXPECT_NEAR (f.synth.getParams().cutoff, 632.5, 0.05);
    f.mapping->applyParameterValue (0, 1.0f);
    EXPECT_NEAR (f.synth.getParams().cutoff, 20000.0, 1e-6);
    f.mapping->applyParameterValue (7, 0.0f);
    EXPECT_FLOAT_EQ (f.synth.getLevelDb(), -60.0f);
    // The bottom of the level range has to be true silence. Converting -60 dB by the usual formula
    // would leave a gain of 0.001, so the comparison is exact and has no tolerance.
    EXPECT_EQ (f.synth.getTargetGain(), 0.0f);
    f.mapping->applyParameterValue (8, 0.4f);
    EXPECT_NEAR (f.synth.getMacro (0), 0.4, 1e-6);
    f.mapping->applyParameterValue (11, 0.9f);
    EXPECT_NEAR (f.synth.getMacro (3), 0.9, 1e-6);

    // No built-in instrument requested: the synth is left alone.
    f.host.kind = 0;
    f.mapping->applyParameterValue (0, 0.0f);
    EXPECT_NEAR (f.synth.getParams().cutoff, 20000.0, 1e-6);
    // The parameter's own change callback takes the same road.
    f.host.kind = 3;
    f.mapping->mappableSlotChanged (0, 0.0f);
    EXPECT_NEAR (f.synth.getParams().cutoff, 20.0, 1e-6);
}

// A hosted synth takes precedence even though the fake host still asks for kind 1. It receives the
// normalised value unchanged, so 0.5 arrives as 0.5 and not as a cutoff of 632.5, and the built-in
// synth keeps the cutoff of a freshly built one.
TEST (HostParameterMapping, HostedSynthTakesTheValuesInstead)
{
    Fixture f;
    FakeHostedSynth hosted;
    f.mapping->setHostedSynth (&hosted);
    f.mapping->clearParamMappings();
    f.mapping->applyParameterValue (0, 0.5f);
    f.mapping->applyParameterValue (1, 0.25f);
    f.mapping->applyParameterValue (5, 0.75f); // beyond the hosted synth's three parameters
    EXPECT_FLOAT_EQ (hosted.params[0], 0.5f);
    EXPECT_FLOAT_EQ (hosted.params[1], 0.25f);
    EXPECT_FLOAT_EQ (hosted.params[2], -1.0f);
    EXPECT_NEAR (f.synth.getParams().cutoff, BuiltInSynth().getParams().cutoff, 1e-9);
}

// Mapping the same FX slot twice returns the parameter slot it already has. The first call takes
// 15, the first slot behind the default rows, and announces the change to the host once. The
// automatic name counts from one, so FX slot 1 reads "FX 2 Mix".
TEST (HostParameterMapping, FxMixMapsOncePerSlotAndClampsItsValue)
{
    Fixture f;
    f.mapping->clearParamMappings();
    const int infoBefore = f.host.infoChanges;
    const int a = f.mapping->mapFxMix (1, "");
    EXPECT_EQ (a, 15);
    EXPECT_EQ (f.slot (a).getName (64), "FX 2 Mix");
    EXPECT_EQ (f.host.infoChanges, infoBefore + 1);
    EXPECT_EQ (f.mapping->mapFxMix (1, "other"), a);
    const int b = f.mapping->mapFxMix (2, "Reverb");
    EXPECT_EQ (b, 16);
    EXPECT_EQ (f.slot (b).getName (64), "Reverb Mix");

    f.mapping->applyParameterValue (a, 1.7f);
    EXPECT_FLOAT_EQ (f.fx.slots[1].mix, 1.0f);
    f.mapping->applyParameterValue (b, -0.5f);
    EXPECT_FLOAT_EQ (f.fx.slots[2].mix, 0.0f);
    // The mix is a plain store: it is set even while the audio thread holds the slot lock.
    ASSERT_TRUE (f.fx.lock.tryLock());
    f.mapping->applyParameterValue (a, 0.3f);
    f.fx.lock.unlock();
    EXPECT_FLOAT_EQ (f.fx.slots[1].mix, 0.3f);

    // Slots 0 to 14 hold the defaults, 15 and 16 the two mixes, and this loop takes the rest. With
    // no slot free, the request for a third mix has to return -1.
    for (int s = 17; s < numMappableParameters; ++s)
        f.mapping->mapParameter (s, 0, "x", -1);
    EXPECT_EQ (f.mapping->mapFxMix (3, ""), -1);
}

// A value for a plug-in parameter lands when three conditions hold together: the lock is free, the
// slot has a plug-in, and the index is below the parameter count. The test breaks them one at a
// time and expects the last good value, 0.6, to stay.
TEST (HostParameterMapping, FxPluginParametersNeedTheLockAPluginAndAnIndex)
{
    Fixture f;
    f.fx.slots[2].plugin = true;
    f.fx.slots[2].params.assign (4, -1.0f);
    f.mapping->mapParameter (30, 3, "Feedback", 2);
    f.mapping->mapParameter (31, 4, "Out of range", 2);

    f.mapping->applyParameterValue (30, 0.6f);
    EXPECT_FLOAT_EQ (f.fx.slots[2].params[3], 0.6f);
    f.mapping->applyParameterValue (31, 0.6f); // index 4 of four parameters: ignored

    ASSERT_TRUE (f.fx.lock.tryLock());
    f.mapping->applyParameterValue (30, 0.1f); // busy: dropped, not waited for
    f.fx.lock.unlock();
    EXPECT_FLOAT_EQ (f.fx.slots[2].params[3], 0.6f);
    // Shows that each apply call also gave the lock back; a leaked lock would silently drop later
    // values.
    EXPECT_FALSE (f.fx.lock.isLocked());

    // The parameter vector stays in place on purpose of the check: a write that skipped the
    // plug-in test would succeed in the fake and change 0.6 to 0.9.
    f.fx.slots[2].plugin = false; // the plug-in was removed
    f.mapping->applyParameterValue (30, 0.9f);
    EXPECT_FLOAT_EQ (f.fx.slots[2].params[3], 0.6f);

    EXPECT_NO_ALLOCATION (f.mapping->applyParameterValue (30, 0.2f));
}

// Unmapping gives a slot its generic one-based name and cuts it off from the synth. Indices just
// outside the range, -1 and 128, must be ignored, and the lookup returns null for 128, so callers
// need a null check.
TEST (HostParameterMapping, UnmappedAndOutOfRangeSlotsDoNothing)
{
    Fixture f;
    f.mapping->clearParamMappings();
    const double before = f.synth.getParams().cutoff;
    f.mapping->unmapParameter (0);
    EXPECT_EQ (f.slot (0).getName (64), "Param 1");
    f.mapping->applyParameterValue (0, 0.1f);
    f.mapping->applyParameterValue (128, 0.1f);
    f.mapping->applyParameterValue (-1, 0.1f);
    EXPECT_EQ (f.synth.getParams().cutoff, before);
    EXPECT_EQ (f.mapping->getMappableParameter (128), nullptr);
}

// Compares the total sent to the host with the chain's own sum. With the hosted synth included the
// host sees 256 + 64 = 320, and 64 once the effect is bypassed; getChainLatency leaves out the
// synth and goes from 256 to 0.
TEST (HostParameterMapping, BypassingAnFxSlotDropsItsLatency)
{
    struct Case
    {
        bool includeHosted;
        int expectedBefore, expectedAfter;
    };
    for (const auto& c : std::vector<Case>{{false, 256, 0}, {true, 256 + 64, 64}})
    {
        SCOPED_TRACE (c.includeHosted);
        Fixture f;
        FakeHostedSynth hosted;
        f.mapping->setHostedSynth (&hosted);
        f.mapping->setHostedSynthLatencyIncluded (c.includeHosted);
        f.fx.slots[1] = {true, false, 256, {}, 1.0f};
        f.fx.slots[3] = {false, false, 999, {}, 1.0f}; // empty slots count nothing
        f.mapping->updateFxChainLatency();
        EXPECT_EQ (f.host.latency, c.expectedBefore);
        EXPECT_EQ (f.mapping->getChainLatency(), 256u);

        f.fx.slots[1].bypassed = true;
        f.mapping->updateFxChainLatency();
        EXPECT_EQ (f.host.latency, c.expectedAfter);
        EXPECT_EQ (f.mapping->getChainLatency(), 0u);
    }
}

// Counts setter calls to prove that an equal total is not sent twice. The first report changes 0
// to 128, the repeat does nothing, and 512 becomes the second change.
TEST (HostParameterMapping, ReportingNeverWaitsAndOnlyAnnouncesChanges)
{
    Fixture f;
    f.fx.slots[0] = {true, false, 128, {}, 1.0f};
    f.mapping->reportLatency();
    EXPECT_EQ (f.host.latency, 128);
    EXPECT_EQ (f.host.latencyChanges, 1);
    f.mapping->reportLatency();
    EXPECT_EQ (f.host.latencyChanges, 1);

    // The audio thread holds the lock: the last computed sum stands.
    f.fx.slots[0].latency = 512;
    ASSERT_TRUE (f.fx.lock.tryLock());
    f.mapping->reportLatency();
    // With the lock taken, the new 512 cannot be read, so the earlier sum of 128 remains the
    // reported value until a later call gets the lock.
    EXPECT_EQ (f.host.latency, 128);
    f.fx.lock.unlock();
    f.mapping->reportLatency();
    EXPECT_EQ (f.host.latency, 512);
    EXPECT_EQ (f.host.latencyChanges, 2);

    // The host already has the new total from elsewhere: remembered, not set again.
    f.fx.slots[0].latency = 300;
    f.host.latency = 300;
    f.mapping->reportLatency();
    EXPECT_EQ (f.mapping->getLastReportedTotal(), 300u);
    EXPECT_EQ (f.host.latencyChanges, 2);
}

// Here the test's own thread plays the message thread and short-lived threads play the others.
// Each of them is joined before its effects are read, which makes the results visible here and
// keeps the order of the values fixed.
TEST (HostParameterMapping, SynthValuesFromOtherThreadsWaitForTheMessageThread)
{
    // The synthesizer's setters take its writer lock, so a value arriving on the audio thread (or a
    // host's automation thread) is parked without locking or allocating and applied later.
    Fixture f;
    f.mapping->clearParamMappings();
    f.mapping->applyParameterValue (0, 1.0f);
    ASSERT_NEAR (f.synth.getParams().cutoff, 20000.0, 1e-6);

    // Starts at -1 so that a thread that never reached its last statement cannot pass for one that
    // made no allocation.
    long allocations = -1;
    std::thread audio (
        [&]
        {
            testenv::ScopedAllocationGuard guard;
            f.mapping->applyParameterValue (0, 0.5f);
            f.mapping->applyParameterValue (0, 0.0f); // the latest value wins
            f.mapping->mappableSlotChanged (8, 0.4f);
            allocations = guard.allocations();
        });
    audio.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_NEAR (f.synth.getParams().cutoff, 20000.0, 1e-6) << "nothing was applied on the other thread";
    EXPECT_NEAR (f.synth.getMacro (0), 0.0, 1e-6);

    // Applies the newest parked value for each slot: slot 0 ends at 20 from the final 0.0, not at
    // 632.5 from the 0.5 before it.
    f.mapping->applyPendingSynthValues();
    EXPECT_NEAR (f.synth.getParams().cutoff, 20.0, 1e-6);
    EXPECT_NEAR (f.synth.getMacro (0), 0.4, 1e-6);

    // A newer value set on the message thread is not overwritten by an older parked one.
    std::thread ([&] { f.mapping->applyParameterValue (0, 0.5f); }).join();
    // The direct write has to discard what is parked for the slot. If it did not, the next line
    // would bring back 0.5 and the cutoff would fall to 632.5.
    f.mapping->applyParameterValue (0, 1.0f);
    f.mapping->applyPendingSynthValues();
    EXPECT_NEAR (f.synth.getParams().cutoff, 20000.0, 1e-6);

    // The mapping's own timer applies parked values when the message loop runs.
    std::thread ([&] { f.mapping->applyParameterValue (0, 0.0f); }).join();
    // Runs the message loop in slices of 20 ms and stops as soon as the cutoff arrives. The limit
    // of two seconds turns a timer that never fires into a failed expectation instead of an
    // endless loop.
    const auto until = juce::Time::getMillisecondCounter() + 2000;
    while (std::abs (f.synth.getParams().cutoff - 20.0) > 1e-6 && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_NEAR (f.synth.getParams().cutoff, 20.0, 1e-6);
}

// Repeats the main route through the complete processor. A new processor starts with generic names
// in every slot, and the default table appears once clearParamMappings is called.
TEST (HostParameterMapping, ProcessorRoutesHostValuesToTheBuiltInSynth)
{
    QuillotoneAudioProcessor processor;
    for (int slot = 0; slot < numMappableParameters; ++slot)
        EXPECT_EQ (processor.getMappableParameter (slot)->getName (100), "Param " + juce::String (slot + 1));

    processor.clearParamMappings();
    EXPECT_EQ (processor.getMappableParameter (0)->getName (100), "Cutoff");
    EXPECT_EQ (processor.getMappableParameter (14)->getName (100), "Vel > Cutoff");
    EXPECT_EQ (processor.getMappableParameter (15)->getName (100), "Param 16");

    // The host moves slot 0: the value reaches the synth through the parameter's own callback.
    processor.setRequestedInstrumentKind (1);
    processor.getMappableParameter (0)->setValueNotifyingHost (0.5f);
    EXPECT_NEAR (processor.getBuiltInSynth().getParams().cutoff, 632.5, 0.05);

    EXPECT_EQ (processor.mapFxMix (1, {}), 15);
    EXPECT_EQ (processor.getMappableParameter (15)->getName (100), "FX 2 Mix");

    // Without an FX chain there is nothing to report, and nothing is announced.
    processor.reportLatency();
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

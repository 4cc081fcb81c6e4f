/*
 * Runs the effect chain's latency count and parameter mapping against a second thread that takes
 * the slot lock as an audio block would. One test holds the lock while an update is requested and
 * checks that the update still arrives at the right sum. The other lets automation, latency
 * reports and blocks compete, then checks the settled values. Fake host and chain classes supply
 * known latencies, so the expected totals are simple sums.
 */
#include "processor/HostParameterMapping.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace quillotone;

namespace
{
    class Host : public MappingHost
    {
    public:
        void announceParameterInfoChanged() override {}
        int getRequestedInstrumentKind() const noexcept override { return 0; }
        int getReportedLatencySamples() const noexcept override { return latency; }
        void setReportedLatencySamples (int samples) override { latency = samples; }
        // A plain int: the tests read it after joining their threads.
        int latency = 0;
    };

    // Slot data is only touched with the slot lock held, as in the real chain.
    class Chain : public FxChainTarget
    {
    public:
        FxSpinLock& getSlotLock() noexcept override { return lock; }
        // Slots 0 and 1 are filled and report 100 and 200 samples, so the chain totals 300, or 200
        // with slot 0 bypassed.
        bool slotHasPlugin (int s) const noexcept override { return s < 2; }
        bool isSlotBypassed (int s) const noexcept override { return bypassed[(size_t)s]; }
        int getSlotParameterCount (int) const noexcept override { return 1; }
        void setSlotParameter (int s, int, float v) noexcept override { values[(size_t)s] = v; }
        int getSlotLatencySamples (int s) const noexcept override { return 100 * (s + 1); }
        void setSlotMix (int s, float m) noexcept override { mix[(size_t)s].store (m); }

        FxSpinLock lock;
        std::array<bool, numSlots> bypassed{};
        std::array<float, numSlots> values{};
        // Atomic, unlike the two arrays above, so storing a mix does not depend on the lock.
        std::array<std::atomic<float>, numSlots> mix{};
    };
    // The mapping over a full set of mappable slots, with the fake host and chain.
    struct Rig
    {
        // The order matters: mapping is built from owned and host, so it comes after them and is
        // destroyed before them.
        Host host;
        Chain chain;
        std::vector<std::unique_ptr<MappableParameter>> owned = makeSlots();
        HostParameterMapping mapping{rawSlots (owned), host};

        Rig() { mapping.setFxChain (&chain); }

        static std::vector<std::unique_ptr<MappableParameter>> makeSlots()
        {
            std::vector<std::unique_ptr<MappableParameter>> slots;
            for (int i = 0; i < numMappableParameters; ++i)
                slots.push_back (std::make_unique<MappableParameter> (i));
            return slots;
        }
        static std::vector<MappableParameter*> rawSlots (const std::vector<std::unique_ptr<MappableParameter>>& slots)
        {
            std::vector<MappableParameter*> raw;
            for (const auto& p : slots)
                raw.push_back (p.get());
            return raw;
        }
    };
} // namespace

TEST (FxLatencyConcurrency, UpdateWaitsForTheAudioBlockThenCounts)
{
    Rig rig;
    auto& host = rig.host;
    auto& chain = rig.chain;
    auto& mapping = rig.mapping;

    // held tells the main thread that the lock is taken and the bypass set; updating tells the
    // audio thread that the update is about to start.
    std::atomic<bool> held{false}, updating{false};
    std::thread audio (
        [&]
        {
            ASSERT_TRUE (chain.lock.tryLock());
            chain.bypassed[0] = true; // changed during the "block"
            held.store (true);
            while (!updating.load())
                std::this_thread::yield();
            // Keeps the lock a while longer, giving the update time to run into it.
            for (int i = 0; i < 1000; ++i)
                std::this_thread::yield();
            chain.lock.unlock();
        });
    while (!held.load())
        std::this_thread::yield();
    updating.store (true);
    mapping.updateFxChainLatency();
    audio.join();
    // Slot 1 alone counts. An update that gave up on the taken lock would leave the host at its
    // initial 0.
    EXPECT_EQ (mapping.getChainLatency(), 200u);
    EXPECT_EQ (host.latency, 200);
}

TEST (FxLatencyConcurrency, HostAutomationAndReportsNeverBlockAgainstTheAudioThread)
{
    Rig rig;
    auto& host = rig.host;
    auto& chain = rig.chain;
    auto& mapping = rig.mapping;
    mapping.mapParameter (0, 0, "P", 1);
    const int mixSlot = mapping.mapFxMix (0, "");

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio (
        [&]
        {
            while (!stop.load())
                if (chain.lock.tryLock())
                {
                    chain.values[3] += 1.0f; // the block's own use of the chain
                    chain.lock.unlock();
                    blocks.fetch_add (1);
                }
        });
    std::thread automation (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                mapping.applyParameterValue (0, (float)(i % 100) / 100.0f);
                mapping.applyParameterValue (mixSlot, 0.5f);
            }
        });
    for (int i = 0; i < 200; ++i)
        mapping.reportLatency();
    // One last count gives the final total of 100 + 200 whatever the threads did before.
    mapping.updateFxChainLatency();
    // Automation is joined first, so the audio thread keeps competing for the lock until the last
    // value is applied.
    automation.join();
    stop.store (true);
    audio.join();
    EXPECT_EQ (host.latency, 300);
    EXPECT_FLOAT_EQ (chain.mix[0].load(), 0.5f);
    EXPECT_FALSE (chain.lock.isLocked());
}

// Exchanging two effect slots: what travels with a plug-in, what stays with the position, and that
// the audio thread never runs a block with one slot's plug-in beside the other slot's settings.

#include "hosting/FxChain.h"
#include "support/FakeProcessor.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using quillotone::FxChain;

namespace
{
    constexpr int blockSize = 256;

    // out = scale x in + offset: a plain gain (offset 0) and an affine one, so the order and the
    // pairing of plug-ins with settings all change the level.
    struct AffineFake : testenv::FakePluginInstance
    {
        AffineFake (float s, float o) : scale (s), offset (o) {}
        void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override
        {
            for (int c = 0; c < b.getNumChannels(); ++c)
            {
                auto* d = b.getWritePointer (c);
                for (int i = 0; i < b.getNumSamples(); ++i)
                    d[i] = d[i] * scale + offset;
            }
        }
        const float scale, offset;
    };

    struct SlotSettings
    {
        const AffineFake* plugin;
        bool bypass;
        float mix, gain;
    };

    // The level the chain gives a constant input of 1 for two slots in order, as its block does.
    float levelOf (const std::array<SlotSettings, 2>& slots)
    {
        float x = 1.0f;
        for (const auto& s : slots)
        {
            if (s.plugin == nullptr || s.bypass)
                continue;
            float y = x * s.plugin->scale + s.plugin->offset;
            if (s.mix < 0.999f)
                y = s.mix * y + (1.0f - s.mix) * x;
            x = y * s.gain;
        }
        return x;
    }

    void install (FxChain& chain, int slot, std::unique_ptr<AffineFake> plugin, const SlotSettings& s)
    {
        auto& entry = chain.getSlot (slot);
        entry.plugin = std::move (plugin);
        entry.bypass = s.bypass;
        entry.mix = s.mix;
        entry.gain = s.gain;
    }
} // namespace

TEST (FxChainSwap, EqualOrOutsideIndexesChangeNothing)
{
    FxChain chain;
    chain.getSlot (0).name = "First";
    chain.getSlot (0).gain = 0.5f;
    chain.getSlot (3).name = "Last";
    const int version = chain.version.load();
    for (const auto& [a, b] : {std::pair{1, 1}, std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 3}, std::pair{3, 4}})
        chain.swapSlotsLocked (a, b);
    EXPECT_EQ (chain.version.load(), version);
    EXPECT_EQ (chain.getSlot (0).name, "First");
    EXPECT_EQ (chain.getSlot (0).gain.load(), 0.5f);
    EXPECT_EQ (chain.getSlot (3).name, "Last");
}

// A sketch's entry whose plug-in is not here travels whole: saved again it is still the sketch's.
TEST (FxChainSwap, AMissingEntryKeepsItsSavedStateWhereverItGoes)
{
    FxChain chain;
    chain.prepareToPlay (48000.0, blockSize);
    install (chain, 1, std::make_unique<AffineFake> (0.5f, 0.0f), {nullptr, false, 1.0f, 1.0f});
    chain.getSlot (1).name = "Loaded";
    chain.getSlot (1).file = "/fx/Loaded.vst3";
    auto& gone = chain.getSlot (0);
    gone.missing = true;
    gone.file = "/gone/Foo Bar.vst3";
    gone.savedState = "12.AbCdEfGh";
    gone.recvMidi = true;
    gone.mix = 0.25f;
    const auto before = chain.writeState();
    ASSERT_EQ (before->getNumChildElements(), 2);

    chain.swapSlotsLocked (0, 1);
    EXPECT_TRUE (chain.getSlot (1).missing);
    EXPECT_FALSE (chain.getSlot (0).missing);
    EXPECT_EQ (chain.getSlot (1).savedState, "12.AbCdEfGh");
    EXPECT_NE (chain.getSlot (0).plugin, nullptr);
    EXPECT_TRUE (chain.getSlot (0).recvMidi.load()) << "the MIDI option stays with the position";

    // Saved again, the missing entry is slot 1's, with its file, state and mix unchanged.
    const auto after = chain.writeState();
    ASSERT_EQ (after->getNumChildElements(), 2);
    const auto* moved = after->getChildElement (1);
    EXPECT_EQ (moved->getIntAttribute ("index"), 1);
    EXPECT_EQ (moved->getStringAttribute ("file"), "/gone/Foo Bar.vst3");
    EXPECT_EQ (moved->getStringAttribute ("state"), "12.AbCdEfGh");
    EXPECT_DOUBLE_EQ (moved->getDoubleAttribute ("mix"), 0.25);
    EXPECT_EQ (after->getChildElement (0)->getStringAttribute ("name"), "Loaded");

    // Swapped back, the section is what it was.
    chain.swapSlotsLocked (1, 0);
    EXPECT_TRUE (chain.writeState()->isEquivalentTo (before.get(), false));
}

// Every pairing of a plug-in with a set of settings gives its own level; while the message thread
// swaps, each block the audio thread runs gives one of the two whole pairings (or passes the block
// through untouched when the lock was busy).
TEST (FxChainSwap, NoBlockRunsAPlugInWithTheOtherSlotsSettings)
{
    FxChain chain;
    chain.prepareToPlay (48000.0, blockSize);
    auto a = std::make_unique<AffineFake> (0.5f, 0.0f);
    auto b = std::make_unique<AffineFake> (0.8f, 0.1f);
    const std::array<SlotSettings, 2> first{SlotSettings{a.get(), false, 1.0f, 0.25f}, SlotSettings{b.get(), true, 0.5f, 3.0f}};
    install (chain, 0, std::move (a), first[0]);
    install (chain, 1, std::move (b), first[1]);

    // The levels of all sixteen ways the plug-in, bypass, mix and gain of the two slots can sit.
    std::vector<float> whole, mixed;
    for (int ways = 0; ways < 16; ++ways)
    {
        auto s = first;
        if ((ways & 1) != 0)
            std::swap (s[0].plugin, s[1].plugin);
        if ((ways & 2) != 0)
            std::swap (s[0].bypass, s[1].bypass);
        if ((ways & 4) != 0)
            std::swap (s[0].mix, s[1].mix);
        if ((ways & 8) != 0)
            std::swap (s[0].gain, s[1].gain);
        (ways == 0 || ways == 15 ? whole : mixed).push_back (levelOf (s));
    }
    const float passedThrough = 1.0f;
    whole.push_back (passedThrough);
    for (const float m : mixed)
        for (const float w : whole)
            ASSERT_GT (std::abs (m - w), 1.0e-3f) << "the settings must tell every mixed pairing from a whole one";

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, wrong{0};
    std::atomic<float> firstWrong{0.0f};
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, blockSize);
                           while (!stop.load())
                           {
                               for (int c = 0; c < 2; ++c)
                                   juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, blockSize);
                               chain.process (buffer, nullptr, nullptr);
                               const float level = buffer.getSample (1, blockSize - 1);
                               bool ok = false;
                               for (const float w : whole)
                                   ok = ok || std::abs (level - w) < 1.0e-4f;
                               if (!ok && wrong.fetch_add (1) == 0)
                                   firstWrong = level;
                               ++blocks;
                           }
                       });
    ASSERT_TRUE (testenv::waitFor ([&] { return blocks.load() > 0; }));
    // At least 10,000 swaps, in pairs, and on until the audio thread has run blocks among them.
    const int version = chain.version.load(), startBlocks = blocks.load();
    int swaps = 0;
    while (swaps < 10000 || blocks.load() - startBlocks < 50)
    {
        chain.swapSlotsLocked (0, 1);
        chain.swapSlotsLocked (1, 0);
        swaps += 2;
    }
    stop = true;
    audio.join();

    EXPECT_EQ (wrong.load(), 0) << "first wrong level " << firstWrong.load() << " in " << blocks.load() << " blocks";
    EXPECT_EQ (chain.version.load(), version + swaps);
    EXPECT_EQ (chain.getSlot (0).gain.load(), 0.25f) << "an even number of swaps puts everything back";
    EXPECT_TRUE (chain.getSlot (1).bypass.load());
}

// Instruments that are not selected still let go of replaced sample data: the processor's block
// raises their render generation, so the message thread can free what it retired.

#include "processor/QuillotoneAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "instruments/sf2/Sf2TestWriter.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorRig.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double rate = 48000.0;

    juce::File writeSine (const juce::String& name, double hz)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        file.deleteFile();
        juce::AudioBuffer<float> tone (1, 24000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        return file;
    }

    juce::String writeFont()
    {
        const auto bytes = sf2test::singleZoneFont ({}).write();
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("idle.sf2");
        file.replaceWithData (bytes.data(), bytes.size());
        return file.getFullPathName();
    }

    struct IdleInstrumentTest : testenv::ProcessorBlockTest
    {
        void blocks (int count, bool bypassed = false)
        {
            for (int i = 0; i < count; ++i)
            {
                midi.clear();
                guardedBlock (bypassed);
            }
        }
    };

    TEST_F (IdleInstrumentTest, ReplacedDataOfUnselectedInstrumentsIsFreedAfterTwoBlocks)
    {
        auto& sampler = processor.getSampler();
        auto& kit = processor.getDrumKit();
        auto& player = processor.getSoundFontPlayer();
        ASSERT_TRUE (sampler.loadSampleFile (writeSine ("idle-a.wav", 440.0).getFullPathName()));
        ASSERT_TRUE (kit.loadPadSample (0, writeSine ("idle-b.wav", 220.0)));
        juce::String error;
        ASSERT_TRUE (player.loadSoundFont (writeFont(), error)) << error;

        // The synthesizer plays; every other instrument only has its data replaced.
        processor.setRequestedInstrumentKind (1);
        blocks (2);
        sampler.collectRetired();
        kit.collectRetired (false);
        player.freeRetiredFonts();
        sampler.setRootNote (50);
        kit.pad (0).level = -6.0f;
        kit.rebuildRenderSnapshot();
        player.unload();
        ASSERT_EQ (sampler.retiredCount(), 1u);
        ASSERT_GE (kit.retiredCount(), 1u);
        ASSERT_EQ (player.retiredFontCount(), 1u);

        // One block is not enough: the audio thread may still be inside the old data.
        blocks (1);
        sampler.collectRetired();
        kit.collectRetired (false);
        player.freeRetiredFonts();
        EXPECT_EQ (sampler.retiredCount(), 1u);
        EXPECT_GE (kit.retiredCount(), 1u);
        EXPECT_EQ (player.retiredFontCount(), 1u);

        // A bypassed block counts as well: nothing renders in it.
        blocks (1, true);
        sampler.collectRetired();
        kit.collectRetired (false);
        player.freeRetiredFonts();
        EXPECT_EQ (sampler.retiredCount(), 0u);
        EXPECT_EQ (kit.retiredCount(), 0u);
        EXPECT_EQ (player.retiredFontCount(), 0u);
        EXPECT_EQ (allocations, 0);
    }

    TEST_F (IdleInstrumentTest, TheSelectedInstrumentCountsEachBlockOnce)
    {
        // Rendering already raises the generation; the block adds nothing on top for that instrument,
        // and a switch away still leaves it at one step per block.
        auto& sampler = processor.getSampler();
        struct Case
        {
            uint8_t kind;
        };
        for (const auto c : {Case{2}, Case{1}, Case{0}, Case{4}})
        {
            SCOPED_TRACE ((int)c.kind);
            processor.setRequestedInstrumentKind (c.kind);
            blocks (1); // the switch block may render the instrument being left
            const auto before = sampler.renderGeneration();
            blocks (5);
            EXPECT_EQ (sampler.renderGeneration(), before + 5);
        }
        EXPECT_EQ (allocations, 0);
    }
} // namespace

namespace
{
    TEST_F (IdleInstrumentTest, TheProcessorsTimerFreesWhatTheBlocksReleased)
    {
        auto& sampler = processor.getSampler();
        auto& kit = processor.getDrumKit();
        ASSERT_TRUE (sampler.loadSampleFile (writeSine ("timer-a.wav", 330.0).getFullPathName()));
        ASSERT_TRUE (kit.loadPadSample (3, writeSine ("timer-b.wav", 110.0)));
        processor.setRequestedInstrumentKind (0);
        blocks (2);
        sampler.setLoopMode (1);
        kit.pad (3).level = -12.0f;
        kit.rebuildRenderSnapshot();
        ASSERT_GT (sampler.retiredCount() + kit.retiredCount(), 0u);
        blocks (2);

        testenv::waitFor ([&] { return sampler.retiredCount() == 0 && kit.retiredCount() == 0; },
                          [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); });
        EXPECT_EQ (sampler.retiredCount(), 0u);
        EXPECT_EQ (kit.retiredCount(), 0u);
        EXPECT_EQ (allocations, 0);
    }
} // namespace

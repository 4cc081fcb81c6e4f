// The audio scan's render preview played by the audio block.

#include "processor/QuillotoneAudioProcessor.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace
{
    // At 120 BPM one block sample is 1/24000 beat, the step passed to render() below.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    // A ramp, so every sample names its own position: value = index / 100000.
    std::unique_ptr<ScanRenderPreview> rampPreview (int length, double originBeat, double tempo, double renderRate)
    {
        // The longest ramp used here, 96000 samples, peaks just under 0.96 and so stays within
        // full scale.
        juce::AudioBuffer<float> audio (1, length);
        for (int i = 0; i < length; ++i)
            audio.setSample (0, i, (float)i / 100000.0f);
        // The preview is returned not yet ready; the caller must call markReady() before it gives
        // any sound.
        return std::make_unique<ScanRenderPreview> (std::move (audio), renderRate, originBeat, tempo);
    }

    TEST (ScanRenderPreview, PlacesItsAudioOnTheTimeline)
    {
        // Expected values are ramp indices, divided by 100000 only when compared. Half a beat past
        // the origin is 0.5 * 24000 = index 12000; a render at 24 kHz advances half an index per
        // block sample.
        struct Case
        {
            double renderRate, blockStart;
            int firstSample;  // the block sample where the render begins
            float firstValue; // the render's value there
            float step;       // per block sample
        };
        // Origin beat 1 at 120 BPM; the block runs at 48 kHz (beats per sample 1/24000).
        const Case cases[] = {
            {48000.0, 1.0, 0, 0.0f, 1.0f},                     // same rate, block at the origin
            {48000.0, 1.0 - 100.0 / 24000.0, 100, 0.0f, 1.0f}, // the render starts inside the block
            {48000.0, 1.5, 0, 12000.0f, 1.0f},                 // half a beat in
            {24000.0, 1.0, 0, 0.0f, 0.5f},                     // rendered at half the rate: interpolated
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.renderRate << " at " << c.blockStart);
            auto preview = rampPreview (30000, 1.0, 120.0, c.renderRate);
            juce::AudioBuffer<float> block (2, blockSize);
            block.clear();
            // Rendered once before markReady(). The block must stay silent, which also leaves it
            // clean for the second render.
            preview->render (block, c.blockStart, 1.0 / 24000.0);
            EXPECT_EQ (block.getMagnitude (0, 0, blockSize), 0.0f) << "nothing until it is ready";
            preview->markReady();
            EXPECT_NO_ALLOCATION (preview->render (block, c.blockStart, 1.0 / 24000.0));
            for (int i = 0; i < c.firstSample; ++i)
                ASSERT_EQ (block.getSample (0, i), 0.0f) << i;
            // A stride of 37 spreads the checks over the block without testing every sample; both
            // channels must carry the mono render.
            for (int i = c.firstSample; i < blockSize; i += 37)
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_NEAR (block.getSample (ch, i), (c.firstValue + (i - c.firstSample) * c.step) / 100000.0f,
                                 1e-6)
                        << i;
        }
    }

    struct ScanPreviewBlockTest : ::testing::Test
    {
        QuillotoneAudioProcessor processor;
        juce::AudioBuffer<float> buffer{2, blockSize};
        juce::MidiBuffer midi;
        long allocations = 0;

        void SetUp() override
        {
            processor.setRequestedInstrumentKind (0);
            processor.prepareToPlay (rate, blockSize);
        }
        void TearDown() override { EXPECT_EQ (allocations, 0); }
        // The buffer still holds the previous block's output on entry. The exact sums expected
        // below therefore also require processBlock to replace it, not add to it.
        void block()
        {
            midi.clear();
            testenv::ScopedAllocationGuard guard;
            processor.processBlock (buffer, midi);
            allocations += guard.allocations();
        }
    };

    TEST_F (ScanPreviewBlockTest, PlaysWhileTheTransportRunsAndSoloSilencesTheRest)
    {
        auto preview = rampPreview (96000, 0.0, 120.0, rate);
        // Has to happen before publish(), which takes over the preview and leaves this pointer
        // empty.
        preview->markReady();
        processor.getScanRenderPreview().publish (std::move (preview));

        block();
        EXPECT_EQ (buffer.getMagnitude (0, 0, blockSize), 0.0f) << "stopped: nothing plays";

        // Beat 1 is ramp index 24000, since the preview starts at beat 0. Each further block moves
        // on by 512, giving 24512 and then 25024.
        processor.setInternalPosition (1.0);
        processor.startInternalTransport();
        block();
        EXPECT_NEAR (buffer.getSample (0, 0), 24000.0f / 100000.0f, 1e-6) << "the render at the block's beat";
        EXPECT_NEAR (buffer.getSample (1, 511), 24511.0f / 100000.0f, 1e-6);

        // A voice trigger sound is mixed in before the preview; solo silences it, not the preview.
        juce::AudioBuffer<float> sound (1, 4 * blockSize);
        // Four blocks long, so the sound is still running when solo is switched on one block
        // later; otherwise its absence would prove nothing.
        juce::FloatVectorOperations::fill (sound.getWritePointer (0), 0.5f, sound.getNumSamples());
        processor.getVoiceTriggerSamples().setSlotSample (8, sound);
        processor.getVoiceTriggerSamples().requestPad (8);
        block();
        // The 0.5 fill of the trigger sound arrives in the mix as 0.45, on top of the preview.
        EXPECT_NEAR (buffer.getSample (0, 0), 0.45f + 24512.0f / 100000.0f, 1e-6);
        processor.setScanPreviewSolo (true);
        block();
        EXPECT_NEAR (buffer.getSample (0, 0), 25024.0f / 100000.0f, 1e-6);
    }

    TEST (ScanRenderPreviewSlot, ReplacedPreviewsAreFreedOnlyWhenNotPinned)
    {
        ScanRenderPreviewSlot slot;
        EXPECT_EQ (slot.acquire(), nullptr);
        // Each acquire() is paired with a release(), even when it returned null.
        slot.release();
        slot.publish (rampPreview (10, 0.0, 120.0, rate));
        const auto* first = slot.acquire(); // the audio thread holds it
        ASSERT_NE (first, nullptr);
        // The replaced preview is pinned by the acquire() above, so it moves to the retired list
        // instead of being freed under its reader.
        slot.publish (rampPreview (10, 0.0, 120.0, rate));
        EXPECT_EQ (slot.retiredCount(), 1u) << "still pinned";
        slot.release();
        // Release alone is not relied on to free anything; the retired preview is gone after this
        // call.
        slot.collectRetired();
        EXPECT_EQ (slot.retiredCount(), 0u);
        // The second preview was created while the first was still alive, so their addresses must
        // differ. The old pointer is only compared here, not followed.
        EXPECT_NE (slot.acquire(), first);
        slot.release();
    }
} // namespace

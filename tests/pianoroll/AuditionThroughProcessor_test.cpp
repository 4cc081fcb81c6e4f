#include "pianoroll/mouse/Audition.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    using AuditionThroughProcessor = testenv::ProcessorBlockTest;

    std::vector<std::vector<juce::uint8>> drained (const juce::MidiBuffer& buffer)
    {
        std::vector<std::vector<juce::uint8>> out;
        for (const auto meta : buffer)
        {
            const auto* raw = meta.data;
            out.emplace_back (raw, raw + meta.numBytes);
        }
        return out;
    }
} // namespace

TEST_F (AuditionThroughProcessor, ThePreviewsReachTheBlockInOrder)
{
    processor.setInterfaceMidiRouting (2); // kept in the interface: the block's interface MIDI shows them
    PointerAudition audition;
    audition.setSink ([this] (const juce::MidiMessage& m) { return processor.pushUiMidi (m); });
    audition.setBendRange (48);

    audition.startNote (60, 2.5, PointerAudition::drawing, -1);
    audition.releaseNote();
    audition.allSoundAndNotesOff (16);
    guardedBlock();

    const std::vector<std::vector<juce::uint8>> expected{
        {0xEF, 0x2B, 0x43}, // 8192 + 427 = 8619: low seven bits, then high
        {0x9F, 60, 80},
        {0xEF, 0x00, 0x40},
        {0x8F, 60, 0x00},
        {0xBF, 0x78, 0x00},
        {0xBF, 0x7B, 0x00},
    };
    EXPECT_EQ (drained (processor.getBlockInterfaceMidi()), expected);
}

TEST_F (AuditionThroughProcessor, AFullRingDropsTheExcessWithoutBlocking)
{
    processor.setInterfaceMidiRouting (2);
    int accepted = 0;
    PointerAudition audition;
    audition.setSink ([&] (const juce::MidiMessage& m)
                      {
                          const bool ok = processor.pushUiMidi (m);
                          accepted += ok ? 1 : 0;
                          return ok;
                      });
    for (int i = 0; i < 100; ++i)
        audition.sendRaw (0xBF, 0x78, 0x00);
    EXPECT_LT (accepted, 100);
    EXPECT_GT (accepted, 0);
    guardedBlock();
    EXPECT_EQ ((int) drained (processor.getBlockInterfaceMidi()).size(), accepted);
}

#include "pianoroll/FakePointerRoll.h"
#include "pianoroll/mouse/Audition.h"
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>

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
        {0xBF, 10, 64},     // the default expression: pan, slide, then pressure
        {0xBF, 74, 64},
        {0xDF, 127},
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

// A brush stroke on the pointer roll, its audition sent to the processor's interface ring and read
// back from the next block: the centred wheel and the default expression, the note-on, a bend per
// drag following the pointer, then the note-off and the wheel centred again.
TEST_F (AuditionThroughProcessor, ABrushStrokeSoundsOnChannelSixteenThroughTheBlock)
{
    processor.setInterfaceMidiRouting (2);
    testenv::FakePointerRoll roll;
    roll.audition().setSink ([this] (const juce::MidiMessage& m) { return processor.pushUiMidi (m); });
    roll.audition().setBendRange (48);
    roll.currentTool = RollTool::brush;
    const float x0 = testenv::FakePointerRoll::xOf (8.0), y0 = testenv::FakePointerRoll::rowCentre (60);
    const auto event = [&] (float x, float y) { return testenv::pointerAt (x, y, {}, {x0, y0}); };
    presses::run (roll, event (x0, y0));
    drags::run (roll, event (x0 + 10.0f, y0 - 5.0f));  // half a semitone up
    drags::run (roll, event (x0 + 20.0f, y0 + 10.0f)); // a semitone down
    release::run (roll, event (x0 + 20.0f, y0 + 10.0f));
    guardedBlock();

    std::vector<std::vector<juce::uint8>> channel16;
    for (const auto& m : drained (processor.getBlockInterfaceMidi()))
        if ((m[0] & 0x0F) == 15)
            channel16.push_back (m);
    const auto wheel = [] (int v) { return std::vector<juce::uint8> {0xEF, (juce::uint8) (v & 127), (juce::uint8) (v >> 7)}; };
    const int half = 8192 + (int) std::lround (0.5 * 8192.0 / 48.0), down = 8192 - (int) std::lround (8192.0 / 48.0);
    ASSERT_GE (channel16.size(), 7u);
    EXPECT_EQ (channel16.front(), wheel (8192));
    // Between the centred wheel and the note-on: the preview expression (controllers and pressure).
    size_t on = 1;
    while (on < channel16.size() && (channel16[on][0] & 0xF0) != 0x90)
    {
        EXPECT_TRUE ((channel16[on][0] & 0xF0) == 0xB0 || (channel16[on][0] & 0xF0) == 0xD0);
        ++on;
    }
    ASSERT_LT (on + 4, channel16.size() + 1);
    EXPECT_EQ (channel16[on], (std::vector<juce::uint8> {0x9F, 60, 80}));
    EXPECT_EQ (channel16[on + 1], wheel (half));
    EXPECT_EQ (channel16[on + 2], wheel (down));
    EXPECT_EQ (channel16[on + 3], (std::vector<juce::uint8> {0x8F, 60, 0}));
    EXPECT_EQ (channel16[on + 4], wheel (8192));
    EXPECT_EQ (roll.seq.getNoteCount(), 1);
}

// A drawn note shaped with Ctrl across a row and into the next, read back from the block: one
// note-on for the drawn row, wheels while the rounded pitch stays, then the next row's note-on after
// the first one's note-off.
TEST_F (AuditionThroughProcessor, ADrawnNoteSoundsAgainOnlyWhenItsRoundedPitchChanges)
{
    processor.setInterfaceMidiRouting (2);
    testenv::FakePointerRoll roll;
    roll.audition().setSink ([this] (const juce::MidiMessage& m) { return processor.pushUiMidi (m); });
    const float x0 = testenv::FakePointerRoll::xOf (2.1), y0 = testenv::FakePointerRoll::rowCentre (60);
    const auto at = [&] (double pitch, bool ctrl)
    { return testenv::pointerAt (x0 + 20.0f, testenv::FakePointerRoll::rowCentre (pitch), {false, ctrl, false}, {x0, y0}); };
    presses::run (roll, testenv::pointerAt (x0, y0, {}, {x0, y0}));
    for (const double pitch : {60.0, 60.2, 60.4, 60.45, 60.7, 60.9})
        drags::run (roll, at (pitch, true));
    guardedBlock();

    std::vector<std::vector<juce::uint8>> ons, offs;
    int wheels = 0;
    for (const auto& m : drained (processor.getBlockInterfaceMidi()))
    {
        if (m[0] == 0x9F)
            ons.push_back (m);
        else if (m[0] == 0x8F)
            offs.push_back (m);
        wheels += m[0] == 0xEF ? 1 : 0;
    }
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0][1], 60);
    EXPECT_EQ (ons[1][1], 61);
    ASSERT_EQ (offs.size(), 1u);
    EXPECT_EQ (offs[0][1], 60);
    EXPECT_EQ (wheels, 7) << "the press's, one per Ctrl event within the row and the new row's";
}

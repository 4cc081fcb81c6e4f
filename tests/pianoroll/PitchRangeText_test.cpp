// The note colouring's MIN and MAX texts, and the CC lane colour picker on the roll's model.
#include "pianoroll/RollRig.h"

#include "pianoroll/core/PitchRangeText.h"
#include "pianoroll/expression/LaneColourPick.h"

#include "support/MessagePump.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace rollrig;

TEST (PitchRangeText, NumbersNamesAndFrequencies)
{
    struct Case
    {
        const char* text;
        bool hz;
        double want;
    };
    const Case cases[] = {
        {"60", false, 60},   {"C", false, 60},   {"C5", false, 60},   {"d#4", false, 51},      {"Bb", false, 70},
        {"440hz", false, 69}, {"220", true, 57},  {"e-1", false, -1}, {"C5 + 20 c", false, -1}, {"128", false, -1},
        {"", false, -1},      {"h4", false, -1},  {"0hz", false, -1}, {" 4 4 0 Hz ", false, 69},  {"c-", false, -1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (quillotone::parsePitchText (juce::String::fromUTF8 (c.text), c.hz, 440.0), c.want, 1e-9) << c.text;
    EXPECT_EQ (quillotone::parsePitchText (juce::String::charToString (0x66) + juce::String::charToString (0x266F) + "3", false, 440.0), 42.0);
    EXPECT_EQ (quillotone::parsePitchText ("a" + juce::String::charToString (0x266D), false, 440.0), 68.0);
    EXPECT_NEAR (quillotone::parsePitchText ("432hz", false, 432.0), 69.0, 1e-9) << "from the roll's A4";
}

TEST (LaneColourPick, EveryStepWritesTheLaneOpaqueUntilTheLaneIsGone)
{
    RollRig rig;
    const int lane = rig.sequence.addCCLane (74, "Cutoff", 0);
    rig.sequence.editCCLane (lane, [] (CCAutomationLane& l) { l.colour = 0x80102030u; });
    auto pick = quillotone::expression::makeLaneColourPick (*rig, lane);
    ASSERT_NE (pick, nullptr);
    EXPECT_EQ (pick->getWidth(), 260);
    EXPECT_EQ (pick->getHeight(), 320);
    const auto colourOf = [&] { return rig.sequence.findCCLane (lane)->colour; };
    EXPECT_EQ (colourOf(), 0x80102030u) << "opening changes nothing";
    for (const juce::uint32 step : {0xFF112233u, 0x40445566u, 0xFFAA0000u})
    {
        pick->setCurrentColour (juce::Colour (step)); // the selector tells its listener on the message loop
        EXPECT_TRUE (testenv::pumpUntil ([&] { return colourOf() == (step | 0xFF000000u); }, 2000)) << std::hex << step;
    }
    rig.sequence.removeCCLane (lane);
    int picks = 0; // counted after the pick has gone to the roll
    pick->onPick = [&picks, inner = pick->onPick] (juce::Colour c)
    {
        inner (c);
        ++picks;
    };
    pick->setCurrentColour (juce::Colour (0xFF00FF00u)); // no crash, no lane brought back
    ASSERT_TRUE (testenv::waitFor ([&picks] { return picks == 1; })) << "the pick reached the roll";
    EXPECT_FALSE (rig.sequence.findCCLane (lane).has_value()) << "the deleted lane is not brought back";
    EXPECT_EQ (quillotone::expression::makeLaneColourPick (*rig, lane), nullptr);
}

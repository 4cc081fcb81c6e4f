// The note colouring's MIN and MAX texts, and the CC lane colour picker on the roll's model.
#include "pianoroll/RollRig.h"

#include "pianoroll/core/PitchRangeText.h"
#include "pianoroll/expression/LaneColourPick.h"
#include "pianoroll/scan/RollExtraction.h"

#include "support/MessagePump.h"
#include "support/PostedCalls.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace rollrig;

TEST (PitchRangeText, NumbersNamesAndFrequencies)
{
    struct Case
    {
        const char* text;
        bool hz;
        // -1 means that the text names no pitch. It is not a pitch of its own: "e-1" would work
        // out as -12 + 4 = -8 and is rejected.
        double want;
    };
    // Names count C5 as 60, so "d#4" is 4 * 12 + 3 = 51, and a name without an octave takes octave
    // 5: "Bb" is 60 + 10 = 70. An "hz" suffix makes the number a frequency even when the flag is
    // false, and 220 lies an octave below A4, 69 - 12 = 57. Spaces and letter case do not matter.
    const Case cases[] = {
        {"60", false, 60},   {"C", false, 60},   {"C5", false, 60},   {"d#4", false, 51},      {"Bb", false, 70},
        {"440hz", false, 69}, {"220", true, 57},  {"e-1", false, -1}, {"C5 + 20 c", false, -1}, {"128", false, -1},
        {"", false, -1},      {"h4", false, -1},  {"0hz", false, -1}, {" 4 4 0 Hz ", false, 69},  {"c-", false, -1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (quillotone::parsePitchText (juce::String::fromUTF8 (c.text), c.hz, 440.0), c.want, 1e-9) << c.text;
    // The sharp and flat signs work like # and b: F sharp 3 is 36 + 5 + 1 = 42, and A flat without
    // an octave is 60 + 9 - 1 = 68.
    EXPECT_EQ (quillotone::parsePitchText (juce::String::charToString (0x66) + juce::String::charToString (0x266F) + "3", false, 440.0), 42.0);
    EXPECT_EQ (quillotone::parsePitchText ("a" + juce::String::charToString (0x266D), false, 440.0), 68.0);
    // Against a fixed 440 the result would be about 68.68.
    EXPECT_NEAR (quillotone::parsePitchText ("432hz", false, 432.0), 69.0, 1e-9) << "from the roll's A4";
}

TEST (LaneColourPick, EveryStepWritesTheLaneOpaqueUntilTheLaneIsGone)
{
    RollRig rig;
    const int lane = rig.sequence.addCCLane (74, "Cutoff", 0);
    // Starts half transparent, so that a write on opening would show, as every pick stores the
    // lane opaque.
    rig.sequence.editCCLane (lane, [] (CCAutomationLane& l) { l.colour = 0x80102030u; });
    auto pick = quillotone::expression::makeLaneColourPick (*rig, lane);
    ASSERT_NE (pick, nullptr);
    EXPECT_EQ (pick->getWidth(), 260);
    EXPECT_EQ (pick->getHeight(), 320);
    // Looks the lane up afresh on each call. It dereferences the result, so it must not be called
    // once the lane is removed.
    const auto colourOf = [&] { return rig.sequence.findCCLane (lane)->colour; };
    EXPECT_EQ (colourOf(), 0x80102030u) << "opening changes nothing";
    for (const juce::uint32 step : {0xFF112233u, 0x40445566u, 0xFFAA0000u})
    {
        pick->setCurrentColour (juce::Colour (step)); // the selector tells its listener on the message loop
        // Waits within the loop because change messages still pending are merged into one; without
        // the wait the earlier steps could go unseen. The step 0x40445566 must arrive as
        // 0xFF445566.
        EXPECT_TRUE (testenv::pumpUntil ([&] { return colourOf() == (step | 0xFF000000u); }, 2000)) << std::hex << step;
    }
    rig.sequence.removeCCLane (lane);
    int picks = 0; // counted after the pick has gone to the roll
    // The capture copies the old callback before the assignment replaces it. The count goes up
    // after the inner call, so picks == 1 means that the roll has already handled the colour.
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

namespace
{
    // Sends the text key by key, so it replaces a selection and meets the field's length limit as
    // real typing does.
    void typeInto (juce::TextEditor& field, const juce::String& text)
    {
        for (auto c : text)
            field.keyPressed (juce::KeyPress (c, {}, c));
    }
} // namespace

TEST (PitchRangeField, TypedEdgesAreReadAsPitchesAndBadTextChangesNothing)
{
    RollRig rig (1000, 700);
    const int id = rig.sequence.addNote (60, 1.0, 2.0);
    rig.sequence.setExprColour (id, 3, 0); // coloured by pitch
    rig.tick();
    // A reference to the roll's live state, so the checks below see what a commit writes.
    auto& band = rig->getState().pitchColourBand;
    band = {true, id, true, 48.0, 72.0};
    auto& x = rig->getExtraction();
    // Counted before any field exists, for the comparison at the end.
    const int children = rig->getNumChildComponents();
    x.openPitchRangeField (0);
    EXPECT_EQ (x.pitchRangeEditor(), nullptr) << "no box drawn, no field";
    // Set by hand in place of a drawn band. Index 0 opens the field on minBox and edits low, index
    // 1 opens it on maxBox and edits high.
    band.minBox = {100.0f, 200.0f, 60.0f, 16.0f};
    band.maxBox = {100.0f, 150.0f, 60.0f, 16.0f};

    rig->grabKeyboardFocus(); // as the press on the box leaves it
    x.openPitchRangeField (0);
    auto* field = x.pitchRangeEditor();
    ASSERT_NE (field, nullptr);
    // From the box at 100, 200 sized 60 x 16: 100 - 4, 200 - 3, 60 + 2 * 4 and 16 + 2 * 3.
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (96, 197, 68, 22)) << "the box grown by 4 and 3";
    EXPECT_EQ (field->getText(), rig->formatPitchReadout (48.0));
    field->selectAll(); // typing replaces the readout
    typeInto (*field, "d#4");
    EXPECT_EQ (field->getText(), "d#4");
    ASSERT_EQ (x.pitchRangeEditor(), field) << "still open while typed into";
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // the field tells its callback on the message loop
    ASSERT_TRUE (testenv::pumpUntil ([&] { return x.pitchRangeEditor() == nullptr; }, 2000));
    EXPECT_DOUBLE_EQ (band.low, 51.0);
    x.closePitchRangeField (true); // the focus loss after Return finds nothing
    EXPECT_DOUBLE_EQ (band.low, 51.0);

    // Text naming no pitch, and Escape, leave the edge; twelve characters at most.
    const struct
    {
        const char* text;
        // False sends Escape. "C7" is a valid pitch, 84, so only the cancelling keeps the edge at
        // 72.
        bool commit;
    } kept[] = {{"C5 + 20 c", true}, {"128", true}, {"e-1", true}, {"C7", false}};
    for (const auto& k : kept)
    {
        x.openPitchRangeField (1);
        field = x.pitchRangeEditor();
        ASSERT_NE (field, nullptr);
        field->selectAll(); // typing replaces the readout
        typeInto (*field, k.text);
        field->keyPressed (juce::KeyPress (k.commit ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        // Rejected text closes the field just as a good entry does; only the edge stays as it was.
        ASSERT_TRUE (testenv::pumpUntil ([&] { return x.pitchRangeEditor() == nullptr; }, 2000)) << k.text;
        EXPECT_DOUBLE_EQ (band.high, 72.0) << k.text;
    }
    x.openPitchRangeField (1);
    field = x.pitchRangeEditor();
    field->selectAll(); // typing replaces the readout
    typeInto (*field, "1234567890123");
    EXPECT_EQ (field->getText().length(), 12);

    // Opening MIN replaces the MAX field without committing it; in Hz a bare number is a frequency.
    field->setText ("C7");
    x.openPitchRangeField (0);
    EXPECT_NE (x.pitchRangeEditor(), nullptr);
    EXPECT_DOUBLE_EQ (band.high, 72.0) << "the replaced field committed nothing";
    // Set while the field is already open, so the unit that counts is the one at commit. As a note
    // number 220 would be out of range; as a frequency it gives 57.
    band.inHz = true;
    field = x.pitchRangeEditor();
    field->setText ("220");
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return x.pitchRangeEditor() == nullptr; }, 2000));
    EXPECT_NEAR (band.low, 57.0, 1e-9);
    // The field stops being the current editor before its component is deleted, so the children
    // are counted only after the posted calls have run.
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (rig->getNumChildComponents(), children) << "every closed or replaced field deleted by a posted call";
}

// A drag across the picker's colour space: every step of it recolours the lane, opaque.
TEST (LaneColourPick, ADragInTheColourSpaceRecoloursTheLaneAtEveryStep)
{
    RollRig rig;
    const int lane = rig.sequence.addCCLane (74, "Cutoff", 0);
    auto pick = quillotone::expression::makeLaneColourPick (*rig, lane);
    ASSERT_NE (pick, nullptr);
    // The colour space is the selector's largest part.
    juce::Component* space = nullptr;
    // Picks the child with the largest area; on a tie the earlier one stays.
    for (auto* child : pick->getChildren())
        if (space == nullptr || child->getWidth() * child->getHeight() > space->getWidth() * space->getHeight())
            space = child;
    ASSERT_NE (space, nullptr);
    const auto colourOf = [&] { return rig.sequence.findCCLane (lane)->colour; };
    // The space is both the event's target and its origin, so p is in the space's own coordinates.
    const auto event = [&] (juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, space, space, now, p, now, 1, false);
    };
    const float w = (float) space->getWidth(), h = (float) space->getHeight();
    space->mouseDown (event ({w * 0.2f, h * 0.2f}));
    std::vector<juce::uint32> seen;
    // Positions are fractions of the space's size, which keeps them inside it at any layout.
    for (const auto& p : {juce::Point<float> (w * 0.3f, h * 0.25f), juce::Point<float> (w * 0.6f, h * 0.5f), juce::Point<float> (w * 0.9f, h * 0.8f)})
    {
        space->mouseDrag (event (p));
        // The picker holds the new colour as soon as the drag returns, while the lane follows
        // through the message loop. The alpha is forced to match what the lane stores.
        const auto picked = pick->getCurrentColour().getARGB() | 0xFF000000u;
        EXPECT_TRUE (testenv::pumpUntil ([&] { return colourOf() == picked; }, 2000)) << "the step to " << p.toString();
        EXPECT_EQ (colourOf() >> 24, 0xFFu);
        seen.push_back (colourOf());
    }
    space->mouseUp (event ({w * 0.9f, h * 0.8f}));
    // Without a change between steps, the waits above would also pass for a picker stuck on one
    // colour.
    EXPECT_NE (seen[0], seen[1]);
    EXPECT_NE (seen[1], seen[2]);
}

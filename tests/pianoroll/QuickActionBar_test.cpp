// The quick-action bar: its fit rule, what the paint records (collapsed, without a target, the
// gear and the flip's side half sliding on the fake clock) and the presses on its parts.
#include "pianoroll/RollRig.h"
#include "pianoroll/mouse/QuickBarPress.h"
#include "pianoroll/paint/QuickActionBar.h"
#include "pianoroll/expression/CurveLaneButtons.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Each test gets a fresh roll. The bar is driven either by writing its state through bar() or
    // by sending presses and moves through the rig. Painting records the rectangles, so a test
    // needs a frame before it reads or clicks one.
    struct QuickBarRoll : ::testing::Test
    {
        rollrig::RollRig rig;

        QuickBarState& bar() { return rig->getPanels().quickBar; }
        juce::Image frame()
        {
            // Tests edit the sequence directly, so the roll is brought up to date before it is
            // painted.
            rig->resyncFromSequence();
            return rig.paint();
        }
        void select (int id)
        {
            // Adds to the selection without clearing it, so two calls select two notes.
            rig->getState().selection.noteIds.insert (id);
            rig->resyncFromSequence();
        }
        void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            rig.press (p, mods);
            rig.release (p);
        }
        // The number of whichever handler took the last press. The tests expect 10 for the bar and
        // 27 for the states and help buttons.
        int taker() { return rig->getMouse().gestures.lastTaker; }
        // The reference points into the roll's local notes, so use it at once and fetch it again
        // after an edit.
        const NoteData& note (int id)
        {
            for (const auto& n : rig->getLocalNotes())
                if (n.id == id)
                    return n;
            // Static, so the reference returned for an unknown id stays valid after the call.
            static NoteData none;
            return none;
        }
        // The brightest pixel inside a rectangle.
        static float brightest (const juce::Image& image, juce::Rectangle<float> r)
        {
            // Three pixels are left out on each side, so a bright border does not count. An empty
            // rectangle gives 0.
            float best = 0.0f;
            for (int y = (int) r.getY() + 3; y < (int) r.getBottom() - 3; ++y)
                for (int x = (int) r.getX() + 3; x < (int) r.getRight() - 3; ++x)
                    best = std::max (best, image.getPixelAt (x, y).getPerceivedBrightness());
            return best;
        }
    };
} // namespace

TEST (QuickActionBarFit, TheBarShrinksToTheSpaceLeftDownToItsFloor)
{
    // The column is 359 high at scale 1. 200 / 359 = 0.557 is used as it is, while 150 / 359 =
    // 0.418 is raised to the floor. At 120 and 100 the bar is not shrunk at all. With uiScale 2
    // the column is 718, so 500 gives 2 x 500 / 718 = 1.393.
    struct Case
    {
        float available, uiScale, scale;
    } cases[] = {
        {200.0f, 1.0f, 200.0f / 359.0f}, // 0.557
        {150.0f, 1.0f, 0.55f},           // the floor
        {100.0f, 1.0f, 1.0f},            // too small to bother
        {120.0f, 1.0f, 1.0f},
        {359.0f, 1.0f, 1.0f},            // the whole column fits
        {500.0f, 2.0f, 2.0f * 500.0f / 718.0f},
        {800.0f, 2.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.available);
        EXPECT_NEAR (quickbar::barScale (c.available, c.uiScale), c.scale, 1e-4f);
    }
    EXPECT_NEAR (quickbar::barScale (200.0f, 1.0f), 0.557f, 5e-4f);
}

TEST (QuickActionBarFit, OnAShortRollTheWholeColumnStaysAboveTheExportButton)
{
    // The first roll height at which the bar shrinks without reaching its floor.
    std::unique_ptr<rollrig::RollRig> found;
    // Stops at the first height that qualifies; the other rigs are destroyed at the end of their
    // round.
    for (int h = 400; h <= 800 && found == nullptr; h += 10)
    {
        auto rig = std::make_unique<rollrig::RollRig> (1000, h);
        rig->paint();
        const float bh = (*rig)->getPanels().quickBar.actions[0].getHeight();
        // A button is 33 high at scale 1. The window from 18.48 to 32.34 leaves out the floor, 33
        // x 0.55 = 18.15, and also full size, which the fit rule gives both when there is plenty
        // of room and when there is far too little.
        if (bh > 33.0f * 0.56f && bh < 33.0f * 0.98f)
            found = std::move (rig);
    }
    ASSERT_NE (found, nullptr) << "some roll height shrinks the bar above its floor";
    auto& rig = *found;
    const auto& q = rig->getPanels().quickBar;
    // Below the curve-lane buttons that share the grid's right edge.
    EXPECT_GT (q.actions[0].getY(), curvelanes::buttonRect (curvelanes::buttonCount - 1, 1000.0f, rig.view().getNoteArea()[1], 1.0f).getBottom());
    const auto exportButton = rig->getPanels().exportButton;
    ASSERT_FALSE (exportButton.isEmpty());
    EXPECT_LE (q.collapse.getBottom(), exportButton.getY()) << "the chevron ends above the export button";
    EXPECT_LE (q.flipMain.getBottom(), exportButton.getY());
    // Rows one stride apart, the gap scaling with the buttons.
    EXPECT_NEAR (q.actions[1].getY() - q.actions[0].getY(), q.actions[0].getHeight() * 38.0f / 33.0f, 0.01f);
}

TEST_F (QuickBarRoll, CollapsedLeavesOnlyTheChevronAtTheFirstRowPointingDown)
{
    // Compares two pixels on the centre column, 3 above and 3 below the middle. The tip of a
    // chevron lies on that column, so the brighter side is where it points. Without a difference
    // of more than 0.1 the result is 0, which fails both expectations.
    const auto chevronPointsDown = [this] (const juce::Image& image) {
        const auto c = bar().collapse.getCentre();
        const float below = image.getPixelAt ((int) c.x, (int) std::lround (c.y + 3.0f)).getPerceivedBrightness();
        const float above = image.getPixelAt ((int) c.x, (int) std::lround (c.y - 3.0f)).getPerceivedBrightness();
        return below > above + 0.1f ? 1 : above > below + 0.1f ? -1 : 0;
    };
    bar().collapseHovered = true; // the bright look, easy to read
    auto image = frame();
    EXPECT_EQ (chevronPointsDown (image), -1) << "expanded: up";
    // A copy, since folding the bar empties the action rectangles.
    const auto firstRow = bar().actions[0];
    EXPECT_GT (bar().collapse.getY(), bar().flipMain.getBottom());

    rig->getState().quickBarCollapsed = true;
    image = frame();
    rig.savePng (image, "quickbar-collapsed.png");
    for (const auto& r : bar().actions)
        EXPECT_TRUE (r.isEmpty());
    EXPECT_TRUE (bar().flipMain.isEmpty());
    EXPECT_TRUE (bar().flipSide.isEmpty());
    EXPECT_TRUE (bar().gear.isEmpty());
    ASSERT_FALSE (bar().collapse.isEmpty());
    EXPECT_FLOAT_EQ (bar().collapse.getY(), firstRow.getY());
    EXPECT_EQ (chevronPointsDown (image), 1);
}

TEST_F (QuickBarRoll, WithoutATargetTheButtonsAndIconsAreDim)
{
    // The colours themselves.
    EXPECT_NEAR (quickbar::actionIconColour (false, false, false).getFloatAlpha(), 0.32f, 0.01f);
    EXPECT_NEAR (quickbar::actionIconColour (false, true, false).getFloatAlpha(), 0.72f, 0.01f);
    EXPECT_NEAR (quickbar::actionIconColour (true, false, false).getFloatAlpha(), 1.0f, 0.01f);
    EXPECT_EQ (quickbar::actionIconColour (true, true, false), juce::Colours::white);
    EXPECT_NEAR (quickbar::flipIconColour (false, false, false).getFloatAlpha(), 0.28f, 0.01f);
    EXPECT_NEAR (quickbar::flipIconColour (false, true, false).getFloatAlpha(), 0.72f, 0.01f);

    // On screen: the same button reads brighter once there is a selection, and a hovered button
    // without one gets no accent face.
    const int id = rig.addNote (60, 1.0, 1.0);
    // Stays set for both frames, so the selection is what differs between them.
    bar().hoveredButton = 2;
    auto image = frame();
    rig.savePng (image, "quickbar-no-target.png");
    const float idle = brightest (image, bar().actions[0]), flipIdle = brightest (image, bar().flipMain);
    // Taken 4 pixels in from the left edge at mid height, on the button's face and not at its
    // centre, where the icon would colour the sample.
    const auto hoveredCentre = image.getPixelAt ((int) bar().actions[2].getX() + 4, (int) bar().actions[2].getCentreY());
    select (id);
    image = frame();
    rig.savePng (image, "quickbar-target.png");
    EXPECT_GT (brightest (image, bar().actions[0]), idle + 0.15f);
    EXPECT_GT (brightest (image, bar().flipMain), flipIdle + 0.15f);
    const auto activeCentre = image.getPixelAt ((int) bar().actions[2].getX() + 4, (int) bar().actions[2].getCentreY());
    EXPECT_GT (activeCentre.getSaturation(), hoveredCentre.getSaturation() + 0.3f) << "the accent face comes with a target";
}

TEST_F (QuickBarRoll, TheGearSlidesOutBesideItsButtonButArpeggiateHasNone)
{
    select (rig.addNote (60, 1.0, 1.0));
    for (const int index : {4, 6})
    {
        SCOPED_TRACE (index);
        // Written by hand in place of a hover. The first frame starts the slide and the one 200 ms
        // later shows where it ends.
        bar().gearShown = true;
        bar().gearIndex = index;
        frame();
        rig.advance (200);
        frame();
        if (index == 6)
        {
            EXPECT_TRUE (bar().gear.isEmpty());
            continue;
        }
        ASSERT_FALSE (bar().gear.isEmpty());
        const auto button = bar().actions[(size_t) index];
        EXPECT_FLOAT_EQ (bar().gear.getY(), button.getY());
        EXPECT_NEAR (bar().gear.getX(), button.getX() - button.getHeight() * 38.0f / 33.0f, 0.01f) << "one stride out";
        // Leaving: it stays 150 ms, then slides back.
        bar().gearLeaving = true;
        // The stamp has to come from the rig's clock, the one that advance moves. The two steps
        // then add up to 140 ms, inside the wait, and 160 ms, past it.
        bar().gearLeavingSinceMs = rig.clocks.hiResMs;
        rig.advance (140);
        frame();
        EXPECT_TRUE (bar().gearShown);
        rig.advance (20);
        frame();
        EXPECT_FALSE (bar().gearShown);
        // gearShown drops before the gear is off the screen, so the slide back is given time
        // before the rectangle is expected to be empty.
        rig.advance (400);
        frame();
        EXPECT_TRUE (bar().gear.isEmpty());
    }
}

TEST_F (QuickBarRoll, TheFlipSideHalfSlidesOutOver180MsAndBack)
{
    select (rig.addNote (60, 1.0, 1.0));
    frame();
    const auto main = bar().flipMain;
    const float stride = main.getHeight() * 38.0f / 33.0f;
    EXPECT_TRUE (bar().flipSide.isEmpty());

    bar().flipHovered = true;
    frame(); // the slide starts now
    EXPECT_TRUE (bar().flipSide.isEmpty());
    // Half of the 180 ms, but the slide is fast at first, so 0.875 of the stride is already
    // covered.
    rig.advance (90);
    frame();
    ASSERT_FALSE (bar().flipSide.isEmpty());
    const float half = 1.0f - 0.125f; // 1 - (1 - 0.5)^3
    EXPECT_NEAR (bar().flipSide.getX(), main.getX() - stride * half, 0.05f);
    // 190 ms in all, past the end of the slide, so the half is one full stride out.
    rig.advance (100);
    const auto image = frame();
    rig.savePng (image, "quickbar-flip-out.png");
    EXPECT_NEAR (bar().flipSide.getX(), main.getX() - stride, 0.01f);

    bar().flipHovered = false;
    // The way back is also timed from the first frame that sees the change; the steps below are
    // 130 and 150 ms after it.
    frame();
    rig.advance (130); // (1 - 130/180)^3 = 0.021: still out
    frame();
    EXPECT_FALSE (bar().flipSide.isEmpty());
    rig.advance (20);  // 0.0046: gone
    frame();
    EXPECT_TRUE (bar().flipSide.isEmpty());
}

TEST_F (QuickBarRoll, WithNothingSelectedAnActionButtonTakesThePressAndDoesNothing)
{
    frame();
    const auto before = rig->getKeys().commandLog.size();
    click (bar().actions[(size_t) QuickBarState::chop].getCentre());
    // The bar takes the press even with nothing to act on. If it passed the press on, a note tool
    // could answer it underneath the button.
    EXPECT_EQ (taker(), 10);
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "no note tool saw it";
    EXPECT_EQ (rig->getKeys().commandLog.size(), before);

    // With a selection the action runs under its name.
    select (rig.addNote (60, 1.0, 1.0));
    frame();
    click (bar().actions[(size_t) QuickBarState::chop].getCentre());
    EXPECT_EQ (taker(), 10);
    // An ASSERT, because back() on an empty log is undefined.
    ASSERT_FALSE (rig->getKeys().commandLog.empty());
    EXPECT_EQ (rig->getKeys().commandLog.back(), "Chop");
}

TEST_F (QuickBarRoll, TheGearWithoutTargetSaysSoAndWithOneOpensItsSettings)
{
    std::vector<juce::String> toasts;
    // Title and text are joined, so one comparison covers both.
    rig->getKeys().showToast = [&] (const juce::String& t, const juce::String& s) { toasts.push_back (t + " / " + s); };
    bar().gearShown = true;
    // Index 7 is Quantize, as the command logged at the end shows.
    bar().gearIndex = 7;
    frame();
    rig.advance (200);
    frame();
    ASSERT_FALSE (bar().gear.isEmpty());
    click (bar().gear.getCentre());
    EXPECT_EQ (taker(), 10);
    ASSERT_EQ (toasts.size(), 1u);
    EXPECT_EQ (toasts[0], "Select notes first / Its settings open on the notes they will change.");

    select (rig.addNote (60, 1.0, 1.0));
    frame();
    click (bar().gear.getCentre());
    // Still the one toast from before: with a target the gear opens the settings and shows no
    // message.
    EXPECT_EQ (toasts.size(), 1u);
    EXPECT_EQ (rig->getKeys().commandLog.back(), "Quantize Settings");
}

TEST_F (QuickBarRoll, TheFlipMainRepeatsTheLastKindAndTheSideDoesTheOther)
{
    // The notes cover 0..1 and 2..4. Reversed in time, a start becomes 4 - start - length: 4 - 0 -
    // 1 = 3 for the low note and 4 - 2 - 2 = 0 for the high one.
    const int low = rig.addNote (60, 0.0, 1.0), high = rig.addNote (64, 2.0, 2.0);
    select (low);
    select (high);
    frame();
    const int depth0 = rig.sequence.getUndoDepth();

    // First main press: reverse in time (the span 0..4 mirrored).
    click (bar().flipMain.getCentre());
    EXPECT_EQ (taker(), 10);
    EXPECT_DOUBLE_EQ (note (low).startBeat, 3.0);
    EXPECT_DOUBLE_EQ (note (high).startBeat, 0.0);
    EXPECT_EQ (note (low).noteNumber, 60);
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth0 + 1);

    // The side half (slid out on hover) mirrors pitch and becomes the main part's kind.
    rig.advance (200); // the press flash is over
    frame();
    bar().flipHovered = true;
    frame();
    rig.advance (200);
    frame();
    ASSERT_FALSE (bar().flipSide.isEmpty());
    // Near the left edge of the side half, the end away from the main part, so the press is not
    // mistaken for one on the main part.
    click ({bar().flipSide.getX() + 4.0f, bar().flipSide.getCentreY()});
    // Pitch is mirrored between the lowest and highest selected notes: 60 + 64 - 60 = 64, and 64
    // becomes 60.
    EXPECT_EQ (note (low).noteNumber, 64);
    EXPECT_EQ (note (high).noteNumber, 60);
    EXPECT_EQ (bar().lastFlipKind, 1);
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth0 + 2);

    bar().flipHovered = false;
    rig.advance (400);
    frame();
    click (bar().flipMain.getCentre());
    EXPECT_EQ (note (low).noteNumber, 60) << "mirrored back";
    EXPECT_DOUBLE_EQ (note (low).startBeat, 3.0) << "not reversed again";
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth0 + 3);

    // Nothing selected: taken, nothing flips.
    rig->getState().selection.clear();
    frame();
    click (bar().flipMain.getCentre());
    EXPECT_EQ (taker(), 10);
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth0 + 3);
}

TEST_F (QuickBarRoll, TheChevronFoldsTheBarAndANewRollRemembers)
{
    frame();
    ASSERT_FALSE (rig->getState().quickBarCollapsed);
    click (bar().collapse.getCentre());
    EXPECT_EQ (taker(), 10);
    EXPECT_TRUE (rig->getState().quickBarCollapsed);
    EXPECT_TRUE (AppSettings::instance().quickBarCollapsed);
    // The click has to reach the roll's state, the shared settings and the file on disk. The file
    // is compared as text, so the space after the colon matters.
    EXPECT_TRUE (AppSettings::getSettingsFile().loadFileAsString().contains ("\"quickBarCollapsed\": true"));
    {
        rollrig::RollRig again;
        EXPECT_TRUE (again->getState().quickBarCollapsed);
    }
    frame();
    // Folding moved the chevron to the first row, so the frame above is needed to find it. This
    // click also returns the shared setting to expanded, which keeps later tests from starting
    // folded.
    click (bar().collapse.getCentre());
    EXPECT_FALSE (rig->getState().quickBarCollapsed);
    EXPECT_FALSE (AppSettings::instance().quickBarCollapsed);
}

TEST_F (QuickBarRoll, UnderTheHelpOverlayNothingIsRecordedForPresses)
{
    rig->getPanels().helpOverlayOpen = true;
    frame();
    EXPECT_TRUE (bar().bounds().isEmpty());
}

TEST_F (QuickBarRoll, TheSideButtonsTheColumnPaintsTakeTheirPresses)
{
    auto& panels = rig->getPanels();
    const auto image = frame();
    rig.savePng (image, "side-buttons.png");
    ASSERT_FALSE (panels.quickStates.isEmpty());
    ASSERT_FALSE (panels.quickHelp.isEmpty());
    EXPECT_TRUE (panels.quickLink.isEmpty()) << "no link button outside a plug-in";
    EXPECT_GT (brightest (image, panels.quickHelp), 0.6f) << "the help face is drawn where its press is looked for";

    // Opening the states panel from its painted button ends the audition preview mode.
    panels.auditionPreviewMode = true;
    // The mode was switched on just before, so finding it off afterwards shows that the click
    // cleared it.
    click (panels.quickStates.getCentre());
    EXPECT_EQ (taker(), 27);
    EXPECT_TRUE (panels.statesPanelOpen);
    EXPECT_FALSE (panels.auditionPreviewMode);
    frame();
    click (panels.quickStates.getCentre());
    EXPECT_FALSE (panels.statesPanelOpen);

    frame();
    click (panels.quickHelp.getCentre());
    EXPECT_EQ (taker(), 27);
    EXPECT_TRUE (panels.helpOverlayOpen);
    // The overlay covers the column: its buttons keep their places but do not answer.
    frame();
    // The place is still recorded, so the refusal below comes from the handling of the press. The
    // help click left 27 as the last taker, and the final check shows that this press did not go
    // the same way.
    ASSERT_FALSE (panels.quickStates.isEmpty());
    click (panels.quickStates.getCentre());
    EXPECT_FALSE (panels.statesPanelOpen);
    EXPECT_NE (taker(), 27);
}

TEST_F (QuickBarRoll, HoveringAButtonSlidesOutItsGearWhichOpensItsSettingsAndGoesAfterTheLinger)
{
    select (rig.addNote (60, 1.0, 1.0));
    frame();
    // Sends the move straight to the roll, so its hover handling sets the gear fields that other
    // tests write by hand.
    const auto move = [&] (juce::Point<float> p) { rig->mouseMove (rig.mouseAt (p)); };
    move (bar().actions[(size_t) QuickBarState::ramp].getCentre());
    EXPECT_EQ (bar().hoveredButton, (int) QuickBarState::ramp);
    EXPECT_TRUE (bar().gearShown);
    EXPECT_EQ (bar().gearIndex, (int) QuickBarState::ramp);
    frame();
    rig.advance (200);
    frame();
    ASSERT_FALSE (bar().gear.isEmpty()) << "slid out";

    // On the gear it stays, and a click opens the action's settings.
    move (bar().gear.getCentre());
    EXPECT_FALSE (bar().gearLeaving);
    EXPECT_TRUE (bar().gearMouseInside);
    // Much longer than the 150 ms linger: with the pointer on the gear, the wait must not run out.
    rig.advance (400);
    frame();
    ASSERT_FALSE (bar().gear.isEmpty());
    click (bar().gear.getCentre());
    EXPECT_EQ (rig->getKeys().commandLog.back(), "Ramp Settings");
    EXPECT_NE (rig->getRampDialog(), nullptr);
    // Closes the Ramp dialog, so the moves below reach a roll with no tool dialog open.
    rig->cancelOpenToolDialogs();

    // Arpeggiate has none: over it the gear starts to go, and 150 ms later it is gone.
    move (bar().actions[(size_t) QuickBarState::arpeggiate].getCentre());
    EXPECT_TRUE (bar().gearLeaving);
    // 100 ms is inside the linger and 200 ms in all is past it. A frame is painted after each step
    // before the flag is read.
    rig.advance (100);
    frame();
    EXPECT_TRUE (bar().gearShown) << "it lingers";
    rig.advance (100);
    frame();
    EXPECT_FALSE (bar().gearShown);
}

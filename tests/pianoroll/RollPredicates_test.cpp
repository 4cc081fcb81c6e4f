// The roll's small hit predicates on the one roll rig: over a Bezier handle end of any note.

#include "pianoroll/RollRig.h"
#include "pianoroll/paint/NoteHitTests.h"

#include <gtest/gtest.h>

TEST (RollPredicates, OverAnyBezierHandleFindsTheEndOfEitherHandleOfAnyNote)
{
    rollrig::RollRig rig;
    // A plain note comes first, so the curved one is found only if the search goes on past the
    // first note.
    rig.addNote (60, 0.0, 4.0);
    const int curved = rig.addNote (72, 1.0, 4.0);
    PitchPoint flat, bent;
    flat.time = 0.0;
    bent.time = 0.5;
    bent.value = 1.0;
    // Handle X is a share of the note's length and handle Y is in rows. The out handle therefore
    // ends 0.3 of the width to the right and one row up, and the in handle 0.2 to the left at the
    // point's own height.
    bent.handleOutX = 0.3;
    bent.handleOutY = 1.0;
    bent.handleInX = -0.2;
    rig.sequence.setPitchPoints (curved, { flat, bent });
    rig->resyncFromSequence();

    const auto note = rig.sequence.findNote (curved);
    ASSERT_TRUE (note.has_value());
    const auto& v = rig.view();
    const auto at = quillotone::notehits::pitchPointPosition (v, *note, 1);
    const float w = (float) (note->lengthBeats * v.getPixelsPerBeat());
    const juce::Point<float> outEnd (at.x + w * 0.3f, at.y - v.getRowHeight());
    const juce::Point<float> inEnd (at.x - w * 0.2f, at.y);

    EXPECT_TRUE (rig->isOverAnyBezierHandle (outEnd.x, outEnd.y));
    // The reach is 11 px around an end, so 10 px to the side still hits and the 13 px further down
    // misses.
    EXPECT_TRUE (rig->isOverAnyBezierHandle (outEnd.x + 10.0f, outEnd.y)) << "within 11 px";
    EXPECT_TRUE (rig->isOverAnyBezierHandle (inEnd.x, inEnd.y + 5.0f));
    EXPECT_FALSE (rig->isOverAnyBezierHandle (outEnd.x + 13.0f, outEnd.y));
    // If the shorter handle were within reach of its point, the next check would fail for the
    // wrong reason.
    ASSERT_GT (w * 0.2f, 12.0f) << "both ends lie out of the point's reach";
    EXPECT_FALSE (rig->isOverAnyBezierHandle (at.x, at.y)) << "the point itself is no handle end";
    const auto flatAt = quillotone::notehits::pitchPointPosition (v, *note, 0);
    EXPECT_FALSE (rig->isOverAnyBezierHandle (flatAt.x, flatAt.y)) << "a point without handles has none to hit";
}

TEST (RollPredicates, OverAFloatingPanelOnlyWhileItShowsAndNoModalIsUp)
{
    rollrig::RollRig rig;
    auto& state = rig->getState();
    state.currentTool = 4; // the Brush tool shows its panel
    // Painting lays out the panel and stores its rectangle, so it has to run before the rectangle
    // is read.
    rig.paint();
    const auto panel = rig->getMouse().brushPanel.panel;
    ASSERT_FALSE (panel.isEmpty());
    const auto inside = panel.getCentre();
    EXPECT_TRUE (rig->isOverFloatingPanel (inside.x, inside.y));
    EXPECT_FALSE (rig->isOverFloatingPanel (panel.getX() - 2.0f, inside.y));

    rig->getPanels().preferencesOpen = true;
    EXPECT_FALSE (rig->isOverFloatingPanel (inside.x, inside.y)) << "a modal panel takes the pointer";
    rig->getPanels().preferencesOpen = false;

    state.currentTool = 0;
    // The stored rectangle follows the tool only at the next paint, hence a second one after the
    // tool change.
    rig.paint();
    EXPECT_FALSE (rig->isOverFloatingPanel (inside.x, inside.y)) << "the panel went with its tool";
}

TEST (RollPredicates, EveryFloatingPanelSlotCountsWhileShown)
{
    rollrig::RollRig rig;
    auto& panels = rig->getPanels();
    // The image overlay and chord stamp panels have no painter yet; their slots behave like the Brush one.
    using quillotone::RollPanels;
    // Pointers to members let one loop fill either slot by name.
    juce::Rectangle<float> RollPanels::*const slots[] = { &RollPanels::imageOverlayPanel, &RollPanels::chordStampPanel };
    const juce::Rectangle<float> r (300.0f, 200.0f, 120.0f, 80.0f);
    for (auto slot : slots)
    {
        // Both slots are emptied in each round, so a hit can only come from the slot under test.
        panels.imageOverlayPanel = panels.chordStampPanel = {};
        EXPECT_FALSE (rig->isOverFloatingPanel (r.getCentreX(), r.getCentreY())) << "no panel shown";
        panels.*slot = r;
        EXPECT_TRUE (rig->isOverFloatingPanel (r.getCentreX(), r.getCentreY()));
        EXPECT_TRUE (rig->isOverFloatingPanel (r.getX(), r.getY())) << "the top left corner is inside";
        // The rectangle spans x from 300 up to but not including 420, so its left edge counts and
        // its right edge does not.
        EXPECT_FALSE (rig->isOverFloatingPanel (r.getRight(), r.getCentreY())) << "the right edge is outside";
        EXPECT_FALSE (rig->isOverFloatingPanel (r.getCentreX(), r.getY() - 1.0f));
        panels.preferencesOpen = true;
        EXPECT_FALSE (rig->isOverFloatingPanel (r.getCentreX(), r.getCentreY())) << "a modal panel takes the pointer";
        panels.preferencesOpen = false;
    }
}

// The Brush panel as drawn: where it sits, the rectangles its presses find, what each press sets,
// and the header drag that moves it (kept inside the roll).
#include "pianoroll/RollRig.h"

#include "pianoroll/panels/BrushPanel.h"
#include "pianoroll/paint/BrushPreview.h"
#include "pianoroll/paint/RollPaint.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace rollrig;
using namespace quillotone;

namespace
{
    // Puts the shared AppSettings instance into a known state and makes the brush the current
    // tool, so values left by an earlier test can't leak in.
    struct BrushRoll
    {
        RollRig rig;
        BrushRoll()
        {
            auto& s = AppSettings::instance();
            // Lies between the slider's ends, 0.05 and 1.0, so a press on either end has to change
            // it.
            s.brushSimplify = 0.3f;
            s.brushSnapStart2 = false;
            s.brushColour = 0;
            s.brushRecentColours.clear();
            rig->getState().currentTool = 4;
        }
        // Refers to the live layout, which follows the latest paint. Tests that need rectangles
        // from before a repaint copy it with auto.
        const BrushPanelLayout& layout() { return rig->getMouse().brushPanel; }
        void click (juce::Point<float> p)
        {
            rig.press (p);
            rig.release (p);
            // Repaints so that the layout and the picture match what the click changed before the
            // next check reads them.
            rig.paint();
        }
    };
} // namespace

TEST (BrushPanel, DrawnOnlyWithTheBrushAtItsHomeWithItsControls)
{
    BrushRoll b;
    const auto image = b.rig.paint();
    b.rig.savePng (image, "brush-panel.png");
    // A copy, because the toggle's old place is pressed further down, when the live layout is
    // empty.
    const auto l = b.layout();
    const auto a = b.rig.view().getNoteArea();
    EXPECT_EQ (l.panel, brushpanel::placement (1000, 600, a[1], 1.0f, {}));
    // The line above compares the panel with its own placement function, so these two pin real
    // numbers: right edge at 948 and width 236, which puts the left edge at 712.
    EXPECT_FLOAT_EQ (l.panel.getRight(), 1000.0f - 52.0f);
    EXPECT_FLOAT_EQ (l.panel.getWidth(), 236.0f);
    for (const auto& r : {l.header, l.simplifySlider, l.snapToggle, l.clearColour, l.colourButton})
    {
        EXPECT_FALSE (r.isEmpty());
        EXPECT_TRUE (l.panel.contains (r)) << r.toString();
    }
    EXPECT_TRUE (nearColour (pixel (image, l.panel.getX() + 4.0f, l.panel.getCentreY()), juce::Colour (0xFF0A0E19u), 20))
        << "the panel's dark body";

    // Another tool: nothing drawn, nothing to press; a press there draws a note.
    b.rig->getState().currentTool = 0;
    b.rig.paint();
    EXPECT_TRUE (b.layout().panel.isEmpty());
    // Presses where the toggle used to be: the setting must stay off and the press must reach the
    // grid as a note.
    b.click (l.snapToggle.getCentre());
    EXPECT_FALSE (AppSettings::instance().brushSnapStart2);
    EXPECT_EQ (b.rig.sequence.getNoteCount(), 1);
}

TEST (BrushPanel, EachControlDoesItsOwnThing)
{
    BrushRoll b;
    auto& s = AppSettings::instance();
    b.rig.paint();
    const auto l = b.layout();

    b.click ({l.simplifySlider.getX(), l.simplifySlider.getCentreY()});
    EXPECT_NEAR (s.brushSimplify, 0.05f, 1e-6) << "the slider's left end";
    // A rectangle's right edge is outside it, so the press lands 1.5 px inside. That leaves the
    // value just short of 1.0, hence the wider tolerance.
    b.click ({l.simplifySlider.getRight() - 1.5f, l.simplifySlider.getCentreY()});
    EXPECT_NEAR (s.brushSimplify, 1.0f, 0.01f) << "its right end";

    b.click (l.snapToggle.getCentre());
    EXPECT_TRUE (s.brushSnapStart2);
    // The second press shows that the toggle flips the setting and doesn't merely switch it on.
    b.click (l.snapToggle.getCentre());
    EXPECT_FALSE (s.brushSnapStart2);

    s.brushRecentColours = {0xFF112233u, 0xFF445566u};
    // The colours were written straight into the settings, so the swatches have no rectangles to
    // press until this paint.
    b.rig.paint();
    const auto withRecent = b.layout();
    // There are six slots however many colours are stored. With two colours, slots 0 and 1 are
    // filled and slot 2 is the first empty one.
    ASSERT_EQ (withRecent.recentColours.size(), 6u);
    EXPECT_TRUE (withRecent.recentColours[2].isEmpty()) << "unused slots have nothing to press";
    b.click (withRecent.recentColours[1].getCentre());
    EXPECT_EQ (s.brushColour, 0xFF445566u);
    b.click (withRecent.clearColour.getCentre());
    EXPECT_EQ (s.brushColour, 0u) << "Auto";
    // The brush is still the current tool, so a press that fell through the panel would show up
    // here as a note.
    EXPECT_EQ (b.rig.sequence.getNoteCount(), 0) << "no press on the panel painted a stroke";
}

TEST (BrushPanel, ARecentColourMovesToTheFrontAndAutoLeavesTheList)
{
    BrushRoll b;
    auto& s = AppSettings::instance();
    s.brushRecentColours = {0xFF112233u, 0xFF445566u, 0xFF778899u};
    b.rig.paint();
    auto l = b.layout();
    b.click (l.recentColours[2].getCentre());
    EXPECT_EQ (s.brushColour, 0xFF778899u);
    // The chosen colour goes from index 2 to index 0 and the other two keep their order behind it.
    EXPECT_EQ (s.brushRecentColours, (juce::Array<juce::uint32> {0xFF778899u, 0xFF112233u, 0xFF445566u}));

    b.rig.paint();
    l = b.layout();
    b.click (l.clearColour.getCentre());
    EXPECT_EQ (s.brushColour, 0u);
    // Auto resets only the current colour: the list keeps its order and gains no entry for 0.
    EXPECT_EQ (s.brushRecentColours, (juce::Array<juce::uint32> {0xFF778899u, 0xFF112233u, 0xFF445566u}));

    // The fourth slot is empty: a click there changes nothing.
    b.rig.paint();
    l = b.layout();
    const juce::Point<float> emptySlot {l.recentColours[2].getRight() + l.recentColours[2].getWidth(), l.recentColours[2].getCentreY()};
    // An empty slot has no rectangle to aim at, so the point is worked out from the third swatch:
    // one swatch width past its right edge, at the same height.
    b.click (emptySlot);
    EXPECT_EQ (s.brushColour, 0u);
    EXPECT_EQ (s.brushRecentColours.size(), 3);
    EXPECT_EQ (b.rig.sequence.getNoteCount(), 0);
}

TEST (BrushPanel, TheHeaderMovesItWithinTheRoll)
{
    BrushRoll b;
    b.rig.paint();
    const auto home = b.layout().panel;
    const auto grip = b.layout().header.getCentre();
    b.rig.dragGesture (grip, grip.translated (-200.0f, 100.0f), 5);
    b.rig.paint();
    // The panel follows the pointer's travel, 200 px left and 100 px down, to within a pixel.
    EXPECT_NEAR (b.layout().panel.getX(), home.getX() - 200.0f, 1.0f);
    EXPECT_NEAR (b.layout().panel.getY(), home.getY() + 100.0f, 1.0f);
    EXPECT_EQ (b.rig.sequence.getNoteCount(), 0);

    // Far past the edges it stays inside.
    const auto moved = b.layout().header.getCentre();
    b.rig.dragGesture (moved, moved.translated (-3000.0f, -3000.0f), 5);
    b.rig.paint();
    EXPECT_FLOAT_EQ (b.layout().panel.getX(), 0.0f);
    // The upper limit is the top of the note area, not the top of the component.
    EXPECT_FLOAT_EQ (b.layout().panel.getY(), b.rig.view().getNoteArea()[1]);
}

TEST (BrushPreview, TheLabelNamesTheNearestNoteAndItsCents)
{
    const PitchSpelling spelling;
    // Expected names come from the roll's own formatter, so the rows test only the choice of note
    // and the cents.
    const auto name = [&spelling] (int n) { return formatNoteNameInKey (spelling, n, 0); };
    const juce::String cent (juce::CharPointer_UTF8 ("\xc2\xa2"));
    // Cents are rounded: 72.004 is 0.4 cents off and shows none, 72.006 is 0.6 off and shows +1.
    // 71.7 is nearer to 72 than to 71, so it reads -30. Below the lowest note the name stays at
    // note 0 and the offset grows, so -3.0 gives -300.
    const struct { double pitch; juce::String text; } rows[] = {
        {72.0, name (72)},
        {72.3, name (72) + " +30" + cent},
        {71.7, name (72) + " -30" + cent},
        {72.004, name (72)},
        {72.006, name (72) + " +1" + cent},
        {-3.0, name (0) + " -300" + cent},
    };
    for (const auto& r : rows)
        EXPECT_EQ (brushpreview::pitchLabel (spelling, r.pitch), r.text) << r.pitch;
}

TEST (BrushPreview, TheStrokeIsDrawnWhileItIsPainted)
{
    BrushRoll b;
    const juce::Colour accent (currentRollColours().accent);
    const auto blank = b.rig.paint(); // the first paint settles the view
    const auto start = b.rig.at (2.0, 81.0); // mid-view: no edge scrolls under the stroke
    b.rig.press (start);
    for (int i = 1; i <= 12; ++i)
        b.rig.dragTo (start.translated (12.0f * (float) i, i % 2 == 0 ? -4.0f : 2.0f));
    // Three tenths of a row above the centre of pitch 81, which is where the 81.3 expected below
    // comes from.
    const auto end = start.translated (150.0f, -0.3f * b.rig.view().getRowHeight());
    b.rig.dragTo (end);
    const auto image = b.rig.paint();
    b.rig.savePng (image, "brush-preview.png");
    // Read while the button is still down, since these are the points of the running gesture.
    const auto& samples = b.rig->getMouse().gestures.brushPoints;
    ASSERT_FALSE (samples.empty());
    EXPECT_NEAR (samples.back().pitch, 81.3, 0.05) << "the stroke ends where the pointer is, the view unmoved";

    // The dot at the pointer in the accent, where the empty grid was not.
    EXPECT_TRUE (nearColour (pixel (image, end.x, end.y), accent, 40));
    EXPECT_FALSE (nearColour (pixel (blank, end.x, end.y), accent, 40));
    // The line along the way.
    const auto mid = start.translated (72.0f, -4.0f);
    // The sixth drag step went exactly here: 6 * 12 = 72 px across and, as 6 is even, 4 px up.
    EXPECT_TRUE (nearColour (pixel (image, mid.x, mid.y), accent, 90));
    // The label's dark box beside the dot.
    const auto box = pixel (image, end.x + 18.0f, end.y - 10.0f);
    EXPECT_LT (box.getBrightness(), 0.2f);

    b.rig.release (end);
    const auto after = b.rig.paint();
    // Compares the same pixel before and after the release, so it fails if the box is still
    // painted.
    EXPECT_FALSE (nearColour (pixel (after, end.x + 18.0f, end.y - 10.0f), box, 4)) << "the label goes with the stroke";
    EXPECT_EQ (b.rig.sequence.getNoteCount(), 1);
}

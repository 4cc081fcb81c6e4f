// The Brush panel as drawn: where it sits, the rectangles its presses find, what each press sets,
// and the header drag that moves it (kept inside the roll).
#include "pianoroll/RollRig.h"

#include "pianoroll/panels/BrushPanel.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace rollrig;
using namespace quillotone;

namespace
{
    struct BrushRoll
    {
        RollRig rig;
        BrushRoll()
        {
            auto& s = AppSettings::instance();
            s.brushSimplify = 0.3f;
            s.brushSnapStart2 = false;
            s.brushColour = 0;
            s.brushRecentColours.clear();
            rig->getState().currentTool = 4;
        }
        const BrushPanelLayout& layout() { return rig->getMouse().brushPanel; }
        void click (juce::Point<float> p)
        {
            rig.press (p);
            rig.release (p);
            rig.paint();
        }
    };
} // namespace

TEST (BrushPanel, DrawnOnlyWithTheBrushAtItsHomeWithItsControls)
{
    BrushRoll b;
    const auto image = b.rig.paint();
    b.rig.savePng (image, "brush-panel.png");
    const auto l = b.layout();
    const auto a = b.rig.view().getNoteArea();
    EXPECT_EQ (l.panel, brushpanel::placement (1000, 600, a[1], 1.0f, {}));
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
    b.click ({l.simplifySlider.getRight() - 1.5f, l.simplifySlider.getCentreY()});
    EXPECT_NEAR (s.brushSimplify, 1.0f, 0.01f) << "its right end";

    b.click (l.snapToggle.getCentre());
    EXPECT_TRUE (s.brushSnapStart2);
    b.click (l.snapToggle.getCentre());
    EXPECT_FALSE (s.brushSnapStart2);

    s.brushRecentColours = {0xFF112233u, 0xFF445566u};
    b.rig.paint();
    const auto withRecent = b.layout();
    ASSERT_EQ (withRecent.recentColours.size(), 6u);
    EXPECT_TRUE (withRecent.recentColours[2].isEmpty()) << "unused slots have nothing to press";
    b.click (withRecent.recentColours[1].getCentre());
    EXPECT_EQ (s.brushColour, 0xFF445566u);
    b.click (withRecent.clearColour.getCentre());
    EXPECT_EQ (s.brushColour, 0u) << "Auto";
    EXPECT_EQ (b.rig.sequence.getNoteCount(), 0) << "no press on the panel painted a stroke";
}

TEST (BrushPanel, TheHeaderMovesItWithinTheRoll)
{
    BrushRoll b;
    b.rig.paint();
    const auto home = b.layout().panel;
    const auto grip = b.layout().header.getCentre();
    b.rig.dragGesture (grip, grip.translated (-200.0f, 100.0f), 5);
    b.rig.paint();
    EXPECT_NEAR (b.layout().panel.getX(), home.getX() - 200.0f, 1.0f);
    EXPECT_NEAR (b.layout().panel.getY(), home.getY() + 100.0f, 1.0f);
    EXPECT_EQ (b.rig.sequence.getNoteCount(), 0);

    // Far past the edges it stays inside.
    const auto moved = b.layout().header.getCentre();
    b.rig.dragGesture (moved, moved.translated (-3000.0f, -3000.0f), 5);
    b.rig.paint();
    EXPECT_FLOAT_EQ (b.layout().panel.getX(), 0.0f);
    EXPECT_FLOAT_EQ (b.layout().panel.getY(), b.rig.view().getNoteArea()[1]);
}

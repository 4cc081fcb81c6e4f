#include "pianoroll/RollRig.h"

#include "pianoroll/panels/DesignPanelFrame.h"

#include <gtest/gtest.h>

#include <iostream>

// The design panel's frame: where it sits, what it records, and that nothing stays hittable once
// it is closed.

using namespace quillotone;

TEST (DesignPanelFrame, PlacementKeepsThePanelInsideTheRoll)
{
    const std::array<float, 4> empty {};
    struct Case
    {
        const char* name;
        float rw, rh, s, dx, dy;
        float x, y; // expected top left (x < -1e5: not checked)
        float maxBottom;
    };
    const Case cases[] = {
        {"centred in a large roll", 1200, 800, 1.0f, 0, 0, 360, 400 - (4 + 44 + 22 + 8 + 8 + 44) / 2.0f, 800},
        {"a low roll: at least 12 down, at most 0.925 x 300 tall", 1200, 300, 1.0f, 0, 0, 360, 150 - 65, 0.925f * 300},
        {"dragged far left: 60 stays inside", 1200, 800, 1.0f, -5000, 0, 60 - 480, -1e6f, 800},
        {"dragged far right: 60 before the right edge", 1200, 800, 1.0f, 5000, 0, 1200 - 60, -1e6f, 800},
        {"dragged far up: 4 below the top", 1200, 800, 1.0f, 0, -5000, 360, 4, 800},
        {"at 150 %: everything scales", 1600, 1000, 1.5f, 0, 0, 800 - 360, -1e6f, 1000},
    };
    for (const auto& c : cases)
    {
        const auto l = designpanel::layoutFor (c.rw, c.rh, c.s, {c.dx, c.dy}, empty, 0);
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (l.panel.getWidth(), 480.0f * c.s);
        EXPECT_NEAR (l.panel.getX(), c.x, 0.01f);
        if (c.y > -1e5f)
        {
            EXPECT_NEAR (l.panel.getY(), c.y, 0.01f);
        }
        EXPECT_LE (l.panel.getBottom(), c.maxBottom + 0.01f);
        EXPECT_TRUE (l.panel.contains (l.close) && l.panel.contains (l.viewport.withHeight (0.0f)));
        for (const auto& t : l.tabs)
            EXPECT_TRUE (l.panel.contains (t));
        // Shown left to right: THEMES, LAYOUT, GRID, OPTIONS (tab numbers 0, 1, 3, 2).
        EXPECT_LT (l.tabs[0].getX(), l.tabs[1].getX());
        EXPECT_LT (l.tabs[1].getX(), l.tabs[3].getX());
        EXPECT_LT (l.tabs[3].getX(), l.tabs[2].getX());
        EXPECT_NEAR (l.scaleSegments[5].getRight(), l.panel.getRight() - 20.0f * c.s, 0.01f);
    }

    // A taller measured content makes a taller panel, never past 0.925 of the roll.
    std::array<float, 4> tall {};
    tall[1] = 2000.0f;
    const auto small = designpanel::layoutFor (1200, 800, 1.0f, {}, tall, 0);
    const auto big = designpanel::layoutFor (1200, 800, 1.0f, {}, tall, 1);
    EXPECT_GT (big.panel.getHeight(), small.panel.getHeight());
    EXPECT_NEAR (big.panel.getBottom(), 0.925f * 800.0f, 0.01f);
}

TEST (DesignPanelFrame, PaintRecordsThePanelAndClosingEmptiesIt)
{
    rollrig::RollRig rig (1200, 700);
    rig.paint();
    auto& p = rig->getPanels();
    EXPECT_TRUE (p.design.panel.isEmpty());

    p.designModalOpen = true;
    p.designTab = 3;
    rig.paint(); // the first paint measures the tab's content; the panel's height follows it
    const auto image = rig.paint();
    const auto panel = p.design.panel;
    ASSERT_FALSE (panel.isEmpty());
    EXPECT_EQ (panel, designpanel::layoutFor (1200, 700, 1.0f, {}, p.designTabContentHeight, 3).panel);
    std::cout << "snapshot: " << rig.savePng (image, "design-panel-frame.png").string() << "\n";

    // The panel body is the frame's near-black, where the grid shows beside it.
    const auto inside = image.getPixelAt ((int) panel.getX() + 10, (int) panel.getBottom() - 50);
    EXPECT_LT (inside.getBrightness(), 0.12f);
    EXPECT_GT (inside.getAlpha(), 240);
    // The active tab is drawn darker blue than an inactive one is.
    const auto activeTab = image.getPixelAt ((int) p.design.tabs[3].getCentreX(), (int) p.design.tabs[3].getY() + 3);
    EXPECT_EQ (activeTab.withAlpha ((juce::uint8) 255), juce::Colour (0xFF10141Fu).withAlpha ((juce::uint8) 255)) << activeTab.toDisplayString (true);

    p.designModalOpen = false;
    rig.paint();
    EXPECT_TRUE (p.design.panel.isEmpty());
    EXPECT_TRUE (p.design.close.isEmpty());
    EXPECT_TRUE (p.design.tabs[0].isEmpty());
}

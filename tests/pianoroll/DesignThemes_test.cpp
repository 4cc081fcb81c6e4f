/*
 * Opens the design dialog on its themes tab in a rig, finds each theme card through the roll's hit
 * zones and clicks card centres, tabs, the close button and a spot away from the panel. The active
 * theme lives in a registry shared by the whole process, so the test notes the current index first
 * and sets it back at the end. Each click repaints, so the next zone lookup reads the state that
 * the click left.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/panels/DesignThemes.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    juce::Rectangle<float> themeCard (rollrig::RollRig& rig, int index)
    {
        for (const auto& z : rig->getHitZones().all())
            if (z.region == HitRegion::panel && z.index == designpanel::themesIndex && z.id == designpanel::themeCard && z.sub == index)
                return z.rect;
        // An empty rectangle means that no zone exists for the card, which the test uses to show
        // that another tab offers no cards.
        return {};
    }
    void click (rollrig::RollRig& rig, juce::Point<float> p)
    {
        rig.press (p);
        rig.release (p);
        rig.paint();
    }
} // namespace

TEST (DesignThemes, ACardMakesItsThemeActiveAndTheFrameTabsAndCloseAnswer)
{
    rollrig::RollRig rig;
    auto& registry = ThemeRegistry::instance();
    const int before = registry.current;
    rig->getPanels().designModalOpen = true;
    rig->getPanels().designTab = 0;
    rig.paint();
    rig.savePng (rig.paint(), "design_themes.png");

    const auto& d = rig->getPanels().design;
    ASSERT_FALSE (d.panel.isEmpty());
    for (int i : designpanel::visibleThemeCards (registry))
    {
        const auto card = themeCard (rig, i);
        ASSERT_FALSE (card.isEmpty()) << i;
        EXPECT_TRUE (d.panel.contains (card.getCentre())) << i;
    }

    // The first card on another theme than the active one: pressing it makes it active.
    const int chosen = before == 3 ? 4 : 3;
    // If theme 3 was active this presses card 4, otherwise card 3, so the check below cannot hold
    // unless the press changed something.
    click (rig, themeCard (rig, chosen).getCentre());
    EXPECT_EQ (registry.current, chosen);
    EXPECT_TRUE (rig->getPanels().designModalOpen);

    // Another tab shows no theme cards; they cannot be pressed there.
    click (rig, d.tabs[1].getCentre());
    EXPECT_EQ (rig->getPanels().designTab, 1);
    EXPECT_TRUE (themeCard (rig, 0).isEmpty());
    click (rig, d.tabs[0].getCentre());
    EXPECT_EQ (rig->getPanels().designTab, 0);

    click (rig, d.close.getCentre());
    EXPECT_FALSE (rig->getPanels().designModalOpen);
    rig->getPanels().designModalOpen = true;
    rig.paint();
    // Two pixels in from the left and bottom edges of the roll, a click dismisses the dialog as
    // the close button did; it had to be reopened for this.
    click (rig, {2.0f, (float) rig->getHeight() - 2.0f});
    EXPECT_FALSE (rig->getPanels().designModalOpen);
    registry.setCurrent (before);
}

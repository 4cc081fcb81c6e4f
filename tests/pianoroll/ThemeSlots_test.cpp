// The theme panel's colour editor: slot targets and their clamps, the stop of a gradient slot,
// edits of a preset landing in the Custom theme, and the hex field on the roll.

#include "pianoroll/RollRig.h"
#include "pianoroll/settings/ThemeSlotEditor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Keeps the process-wide registry as it was.
    struct RegistryGuard
    {
        // The reference has to be declared first, because members are initialised in order of
        // declaration and the two below read through it.
        ThemeRegistry& r = ThemeRegistry::instance();
        std::vector<ThemeColours> themes = r.themes;
        int current = r.current;
        ~RegistryGuard()
        {
            // The list goes back before the index, so that setCurrent works on the restored
            // themes.
            r.themes = themes;
            r.setCurrent (current);
        }
    };
} // namespace

TEST (ThemeSlots, TargetsClampAndOnlyTheBackgroundAndNotesAreGradients)
{
    EXPECT_EQ (themeSlotTarget (-3), 0);
    // Slot 20 is first clamped to 13, the last slot, and that slot edits target 10.
    EXPECT_EQ (themeSlotTarget (20), 10);
    EXPECT_EQ (themeSlotTarget (7), 6) << "slot 7 edits the playhead";
    for (int s = -1; s < 15; ++s)
        EXPECT_EQ (isGradientSlot (s), s == 0 || s == 3) << s;

    // A registry of the test's own, so nothing here touches the process-wide one and no guard is
    // needed.
    ThemeRegistry r;
    ThemeSlotEditor e (r);
    e.selectSlot (20);
    EXPECT_EQ (e.slot, 13);
    EXPECT_EQ (e.target, 10);
    e.selectSlot (-1);
    EXPECT_EQ (e.slot, 0);
}

TEST (ThemeSlots, AGradientSlotEditsItsSelectedStopKeptInsideTheList)
{
    ThemeRegistry r;
    r.setCurrent (ThemeRegistry::getCustomIndex());
    r.setCustomNoteGradientStops ({{0.0f, 0xFF102030}, {0.5f, 0xFF808080}, {1.0f, 0xFFFF0000}});
    r.getCustom().noteGradient = true;
    ThemeSlotEditor e (r);
    // Stop 7 doesn't exist in a list of three. It is pulled back to the last one, index 2, when
    // the slot is selected.
    e.selectedStop = 7;
    e.selectSlot (3);
    EXPECT_EQ (e.target, gradientStopTarget);
    EXPECT_EQ (e.selectedStop, 2);
    EXPECT_FLOAT_EQ (e.edited.brightness, 1.0f) << "the last stop is pure red";
    EXPECT_FLOAT_EQ (e.edited.saturation, 1.0f);

    // The picked colour goes to the selected stop alone; the position and the number of stops are
    // unaffected.
    e.applyPickedColour (0xFF00FF00);
    const auto stops = e.getEditedGradient();
    ASSERT_EQ (stops.size(), 3u);
    EXPECT_EQ (stops[2].colour, 0xFF00FF00u);
    EXPECT_EQ (stops[0].colour, 0xFF102030u) << "the other stops stay";

    // The middle stop is grey: no saturation and no hue.
    e.selectedStop = 1;
    // The slot is selected again because changing selectedStop alone doesn't load that stop's
    // colour into the edited values.
    e.selectSlot (3);
    EXPECT_FLOAT_EQ (e.edited.saturation, 0.0f);
    EXPECT_FLOAT_EQ (e.edited.hue, 0.0f);
    EXPECT_NEAR (e.edited.brightness, 128.0f / 255.0f, 1e-6f);
}

TEST (ThemeSlots, EditingAPresetCopiesItIntoTheCustomThemeAndLeavesThePresetAlone)
{
    ThemeRegistry r;
    r.setCurrent (0);
    // A copy, not a reference, so the preset can be compared with its state before the edit.
    const auto preset = r.themes[0];
    ThemeSlotEditor e (r);
    e.selectSlot (4); // accent
    // Slot numbers and target numbers are separate scales: slot 4 edits target 2.
    EXPECT_EQ (e.target, 2);
    e.applyPickedColour (0xFF123456);
    EXPECT_EQ (r.current, ThemeRegistry::getCustomIndex());
    EXPECT_EQ (r.getCustom().accent, 0xFF123456u);
    EXPECT_EQ (r.getCustom().background, preset.background) << "seeded with the preset";
    EXPECT_EQ (r.themes[0].accent, preset.accent);

    // Colours a theme leaves at 0 load with their fallbacks.
    r.getCustom().navBar = 0;
    r.getCustom().rulerBg = 0;
    e.selectSlot (13);
    // A navigation bar colour of 0 falls back to a fixed colour, while a ruler background of 0
    // borrows the theme's header background.
    EXPECT_EQ (e.colourForTarget (10), 0xFF080D18u);
    EXPECT_EQ (e.colourForTarget (12), r.getCustom().headerBg);
}

TEST (ThemeSlots, ShadesAndTheGridSlider)
{
    ThemeColours light, dark;
    light.background = 0xFFEEEEEE;
    dark.background = 0x80101010;
    // The background's brightness picks the direction: a light one is darkened and a dark one
    // lightened, both by the same 50/59.
    EXPECT_EQ (shadedThemeBackground (light), darkenArgb (0xFFEEEEEE, 50.0 / 59.0));
    EXPECT_EQ (shadedThemeBackground (dark), lightenArgb (0x80101010, 50.0 / 59.0));
    // Shading changes only the colour channels, so a half-transparent background keeps its alpha
    // of 0x80.
    EXPECT_EQ (shadedThemeBackground (dark) >> 24, 0x80u);
    EXPECT_FLOAT_EQ (gridOpacityFromSlider (0.0f), 0.02f);
    // The slider works by its square: 0.5 gives 0.02 + 1.98 x 0.25 = 0.515, which leaves finer
    // control at the faint end. Values above 1 are clamped, so 3.0 gives the maximum of 2.0.
    EXPECT_FLOAT_EQ (gridOpacityFromSlider (0.5f), 0.02f + 1.98f * 0.25f);
    EXPECT_FLOAT_EQ (gridOpacityFromSlider (3.0f), 2.0f);
}

TEST (ThemeSlots, TheHexFieldAppliesSixOrEightDigitsAndAlwaysCloses)
{
    // Declared before the rig and so destroyed after it: the shared registry is restored once the
    // roll is gone.
    RegistryGuard keep;
    rollrig::RollRig rig;
    struct Row
    {
        const char* typed;
        bool applies;
        juce::uint32 colour;
    };
    // Six digits get full opacity, so 0A0E18 becomes 0xFF0A0E18, while eight digits bring their
    // own alpha first. Surrounding spaces and leading # signs are dropped before the digits are
    // counted.
    const Row rows[] = {
        {"#0A0E18", true, 0xFF0A0E18},
        {"0x80FF0000", true, 0x80FF0000},
        {"  ##ff8800 ", true, 0xFFFF8800},
        {"12345", false, 0},
        {"#GG0000", false, 0},
    };
    for (const auto& r : rows)
    {
        auto& registry = ThemeRegistry::instance();
        registry.setCurrent (ThemeRegistry::getCustomIndex());
        // The accent is reset for every row, so a refused text shows as this colour and not as the
        // result of the row before.
        registry.getCustom().accent = 0xFF010203;
        rig->selectThemeColourSlot (4); // accent
        rig->openThemeHexField ({10, 10, 120, 24});
        ASSERT_NE (rig->getThemeHexField(), nullptr);
        rig->getThemeHexField()->setText (r.typed);
        // The field closes even when its text is refused; only the colour then stays as it was.
        rig->closeThemeHexField (true);
        EXPECT_EQ (rig->getThemeHexField(), nullptr) << r.typed;
        EXPECT_EQ (registry.getCustom().accent, r.applies ? r.colour : 0xFF010203u) << r.typed;
    }
    EXPECT_EQ (parseThemeHexColour ("0X80ff0000"), std::optional<juce::uint32> (0x80FF0000u));
    // Seven digits match neither length and are refused, not padded or cut.
    EXPECT_FALSE (parseThemeHexColour ("1234567").has_value());
}

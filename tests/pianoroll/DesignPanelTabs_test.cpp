#include "pianoroll/RollRig.h"

#include "pianoroll/menus/MenuEntries.h"
#include "pianoroll/panels/DesignPanelRoll.h"
#include "pianoroll/panels/DesignTabs.h"
#include "pianoroll/panels/DesignThemes.h"
#include "pianoroll/paint/PlayheadSkin.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "pianoroll/settings/ThemeSlotEditor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "settings/ThemeFiles.h"

#include <gtest/gtest.h>

// The design panel's tabs driven through the roll: presses, drags, releases and the wheel on the
// rectangles its paint recorded, and what they change in the theme, the settings and the roll.

using namespace quillotone;
using namespace quillotone::designpanel;

namespace
{
    juce::Rectangle<float> control (rollrig::RollRig& rig, Control kind, int sub = -1)
    {
        return controlRect (rig->getHitZones(), kind, sub);
    }

    void click (rollrig::RollRig& rig, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        rig.press (p, mods);
        rig.release (p);
        rig.paint();
    }

    // A drag from a control's middle to a fraction across it (past the ends: beyond the track).
    void slideTo (rollrig::RollRig& rig, juce::Rectangle<float> r, float fraction)
    {
        rig.dragGesture (r.getCentre(), {r.getX() + fraction * r.getWidth(), r.getCentreY()});
        rig.paint();
    }

    // A point a fraction across a control, on its vertical centre.
    juce::Point<float> across (juce::Rectangle<float> r, float fraction)
    {
        return {r.getX() + fraction * r.getWidth(), r.getCentreY()};
    }

    struct OpenPanel
    {
        rollrig::RollRig rig {1200, 900};
        ThemeRegistry& registry = ThemeRegistry::instance();
        const int themeBefore = registry.current;
        const ThemeColours customBefore = registry.getCustom();

        explicit OpenPanel (int tab)
        {
            rig->getPanels().designModalOpen = true;
            rig->getPanels().designTab = tab;
            rig.paint();
            rig.paint(); // the panel's height follows the measured content
        }
        ~OpenPanel()
        {
            registry.getCustom() = customBefore;
            registry.setCurrent (themeBefore);
        }
    };
} // namespace

TEST (DesignPanelTabs, GridRowsMapSliderPositionsToTheirValues)
{
    auto& a = AppSettings::instance();
    a.resetGridDefaults();
    struct Case
    {
        int row;
        float position;
        juce::String text;
    } cases[] = {
        {3, 0.5f, "1.00x"}, {3, 0.52f, "1.00x"}, {3, 0.0f, "0.50x"}, {3, 1.0f, "2.00x"}, {3, 0.8f, "1.52x"},
        {9, 0.0f, "10 px/beat"}, {13, 1.0f, "4000 px/beat"}, {0, 0.333f, "33%"}, {2, 1.5f, "100%"}, {6, -1.0f, "0%"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.row) + " at " + juce::String (c.position));
        setGridRowFromSlider (a, c.row, c.position);
        EXPECT_EQ (gridRowText (a, c.row), c.text);
        // Position and value agree both ways inside the track.
        if (c.position > 0.0f && c.position < 1.0f && c.row != 3)
        {
            EXPECT_NEAR (gridRowPosition (a, c.row), c.position, 0.01f);
        }
    }

    // The subdivision row keeps the five shares in proportion; from zero they come back in the
    // default proportions, not the ones they had before.
    a.resetGridDefaults();
    setGridRowFromSlider (a, 1, 0.78f);
    const float doubled[5] = {0.78f, 0.74f, 0.54f, 0.44f, 0.34f};
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR (a.gridSubPct[k], doubled[k], 0.005f) << k;
    a.gridSubPct[3] = 0.9f; // an odd share, forgotten once the row reaches zero
    setGridRowFromSlider (a, 1, 0.0f);
    setGridRowFromSlider (a, 1, 0.39f);
    const float defaults[5] = {0.39f, 0.37f, 0.27f, 0.22f, 0.17f};
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR (a.gridSubPct[k], defaults[k], 0.005f) << k;

    EXPECT_EQ (shadingDepthFromPosition (0.49f), 1.0f);
    EXPECT_EQ (shadingDepthFromPosition (0.51f), 1.0f);
    EXPECT_NEAR (shadingDepthFromPosition (0.6f), 1.2f, 1e-5f);
    EXPECT_NEAR (thicknessFromPosition (0.0f), 0.02, 1e-9);
    EXPECT_NEAR (thicknessPosition (thicknessFromPosition (0.3f)), 0.3f, 1e-5f);
    EXPECT_EQ (formatPercent (0.02), "2.0%");
    EXPECT_EQ (formatPercent (0.359), "35%");
    a.resetGridDefaults();
}

TEST (DesignPanelTabs, TheHeaderDragMovesThePanelWithinTheRoll)
{
    OpenPanel o (0);
    auto& rig = o.rig;
    auto& p = rig->getPanels();
    const auto before = p.design.panel;
    const auto grab = juce::Point<float> (before.getX() + 120.0f, before.getY() + 20.0f);
    rig.press (grab);
    rig.dragTo (grab + juce::Point<float> (-80.0f, 50.0f));
    rig.release (grab + juce::Point<float> (-80.0f, 50.0f));
    rig.paint();
    EXPECT_TRUE (p.designModalOpen) << "a header drag does not close the panel";
    EXPECT_NEAR (p.design.panel.getX(), before.getX() - 80.0f, 0.01f);
    EXPECT_NEAR (p.design.panel.getY(), before.getY() + 50.0f, 0.01f);
    EXPECT_FALSE (p.designState.headerDragging);

    // Far to the left the panel stops with 60 of it inside the roll; a later drag elsewhere does
    // not move it.
    rig.dragGesture (grab + juce::Point<float> (-80.0f, 50.0f), {-3000.0f, grab.y + 50.0f});
    rig.paint();
    EXPECT_NEAR (p.design.panel.getRight(), 60.0f, 0.01f);
    const auto parked = p.design.panel;
    rig.dragGesture (parked.getCentre() + juce::Point<float> (0.0f, 80.0f), parked.getCentre() + juce::Point<float> (30.0f, 120.0f));
    rig.paint();
    EXPECT_EQ (p.design.panel.getPosition(), parked.getPosition());
}

TEST (DesignPanelTabs, TheWheelScrollsTheTabAndThePaintKeepsItInsideTheContent)
{
    rollrig::RollRig rig (1200, 420);
    auto& p = rig->getPanels();
    p.designModalOpen = true;
    p.designTab = 3;
    p.designState.advancedOpen = true;
    rig.paint();
    rig.paint();
    const float content = p.designState.contentHeight, viewport = p.design.viewport.getHeight();
    ASSERT_GT (content, viewport + 50.0f) << "the advanced rows overflow a low roll";
    rig.wheel (p.design.panel.getCentre(), -1.0f);
    EXPECT_FLOAT_EQ (p.designState.scroll, 60.0f);
    for (int i = 0; i < 40; ++i)
        rig.wheel (p.design.panel.getCentre(), -1.0f);
    const auto image = rig.paint();
    rig.savePng (image, "design-grid-scrolled.png");
    EXPECT_NEAR (p.designState.scroll, content - viewport, 0.5f);
    // The last rows are on screen now; the first are scrolled out and cannot be pressed.
    EXPECT_TRUE (control (rig, gridRow, 0).getBottom() < p.design.viewport.getY() || control (rig, gridRow, 0).isEmpty()
                 || !p.design.viewport.contains (control (rig, gridRow, 0).getCentre()));
    EXPECT_TRUE (p.design.viewport.contains (control (rig, gridRow, 13).getCentre()));

    // Another tab starts at the top again.
    click (rig, p.design.tabs[1].getCentre());
    EXPECT_EQ (p.designState.scroll, 0.0f);
}

TEST (DesignPanelTabs, ThemeCardsHideTheRareThemesUnlessActiveAndEndWithCustom)
{
    OpenPanel o (0);
    auto& registry = o.registry;
    int neon = -1;
    for (int i = 0; i < (int) registry.themes.size(); ++i)
        if (registry.themes[(size_t) i].name == "Neon")
            neon = i;
    ASSERT_GE (neon, 0);
    registry.setCurrent (0);
    o.rig.paint();
    EXPECT_TRUE (control (o.rig, themeCard, neon).isEmpty());
    const auto cards = visibleThemeCards (registry);
    EXPECT_EQ (cards.back(), ThemeRegistry::getCustomIndex());
    registry.setCurrent (neon);
    o.rig.paint();
    EXPECT_FALSE (control (o.rig, themeCard, neon).isEmpty());
    // Pressing another card makes it active; the Neon card goes on the next paint.
    click (o.rig, control (o.rig, themeCard, 1).getCentre());
    EXPECT_EQ (registry.current, 1);
    EXPECT_TRUE (control (o.rig, themeCard, neon).isEmpty());
}

TEST (DesignPanelTabs, EditingASlotOfABuiltInThemeMakesCustomACopyWithTheNewColour)
{
    OpenPanel o (0);
    auto& rig = o.rig;
    auto& registry = o.registry;
    registry.setCurrent (1);
    const auto builtIn = registry.themes[1];
    rig.paint();
    click (rig, control (rig, colourSlot, 1).getCentre()); // "Grid"
    EXPECT_EQ (rig->getThemeSlots().target, 5);
    const auto hue = control (rig, hueSlider);
    ASSERT_FALSE (hue.isEmpty());
    slideTo (rig, control (rig, saturationSlider), 1.5f);
    slideTo (rig, control (rig, brightnessSlider), 1.5f);
    // A drag along the hue track keeps setting the colour; the release ends it.
    rig.dragGesture (across (hue, 0.1f), across (hue, 1.0f / 3.0f));
    EXPECT_EQ (registry.current, ThemeRegistry::getCustomIndex());
    const juce::Colour grid (registry.getCurrent().gridLine);
    EXPECT_TRUE (grid.getGreen() == 255 && grid.getRed() < 8 && grid.getBlue() < 8) << grid.toDisplayString (true);
    EXPECT_EQ (registry.getCurrent().background, builtIn.background) << "a copy of the theme that was active";
    EXPECT_EQ (registry.themes[1].gridLine, builtIn.gridLine) << "the built-in theme is unchanged";
    EXPECT_EQ (rig->getPanels().designState.drag, SliderDrag::none);

    // The "Playhead" slot recolours the roll's playhead at once.
    click (rig, control (rig, colourSlot, 7).getCentre());
    click (rig, across (control (rig, hueSlider), 0.0f));
    EXPECT_EQ (rig->getViewValues().playheadColour, registry.getCurrent().playheadColor);
    EXPECT_EQ (juce::Colour (rig->getViewValues().playheadColour).getHue(), 0.0f);
    rig.savePng (rig.paint(), "design-themes-editing.png");
}

TEST (DesignPanelTabs, GradientButtonsStopsAndHandles)
{
    OpenPanel o (0);
    auto& rig = o.rig;
    auto& registry = o.registry;
    click (rig, control (rig, colourSlot, 3).getCentre()); // "Notes"
    // Start from one mid-blue stop.
    click (rig, control (rig, solidButton).getCentre());
    rig->getThemeSlots().setEditedGradient ({{0.0f, 0xFF3366CCu}});
    rig.paint();
    click (rig, control (rig, gradientButton).getCentre());
    auto stops = rig->getThemeSlots().getEditedGradient();
    ASSERT_EQ (stops.size(), 2u);
    EXPECT_GT (juce::Colour (stops[0].colour).getBrightness(), juce::Colour (stops[1].colour).getBrightness()) << "the top is brighter";
    EXPECT_EQ (stops[1].colour, 0xFF3366CCu);
    EXPECT_EQ (registry.current, ThemeRegistry::getCustomIndex());

    // A press at the bar's very left adds a stop at 0.02 and selects it; a drag stops 0.01 short
    // of the neighbours.
    const auto bar = control (rig, gradientBar);
    ASSERT_FALSE (bar.isEmpty());
    rig.press ({bar.getX() + 1.0f, bar.getCentreY()});
    rig.release ({bar.getX() + 1.0f, bar.getCentreY()});
    stops = rig->getThemeSlots().getEditedGradient();
    ASSERT_EQ (stops.size(), 3u);
    EXPECT_FLOAT_EQ (stops[1].position, 0.02f);
    EXPECT_EQ (rig->getThemeSlots().selectedStop, 1);
    EXPECT_EQ (rig->getThemeSlots().target, gradientStopTarget);
    rig.paint();
    const auto handle = control (rig, gradientHandle, 1);
    ASSERT_FALSE (handle.isEmpty());
    rig.dragGesture (handle.getCentre(), {bar.getRight() + 200.0f, handle.getCentreY()});
    stops = rig->getThemeSlots().getEditedGradient();
    EXPECT_NEAR (stops[1].position, 0.99f, 1e-5f);
    stops[1].position = 0.5f; // back to the middle, clear of the last stop's handle
    rig->getThemeSlots().setEditedGradient (stops);

    // Right-clicking the middle stop leaves two stops at 0 and 1 and selects the first; with
    // two left, a right-click changes nothing.
    rig.paint();
    click (rig, control (rig, gradientHandle, 1).getCentre(), juce::ModifierKeys::rightButtonModifier);
    stops = rig->getThemeSlots().getEditedGradient();
    ASSERT_EQ (stops.size(), 2u);
    EXPECT_EQ (stops.front().position, 0.0f);
    EXPECT_EQ (stops.back().position, 1.0f);
    EXPECT_EQ (rig->getThemeSlots().selectedStop, 0);
    click (rig, control (rig, gradientHandle, 1).getCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rig->getThemeSlots().getEditedGradient().size(), 2u);

    // "Solid" keeps the bottom colour of the notes.
    click (rig, control (rig, solidButton).getCentre());
    stops = rig->getThemeSlots().getEditedGradient();
    ASSERT_EQ (stops.size(), 1u);
    EXPECT_EQ (stops[0].colour, 0xFF3366CCu);
}

TEST (DesignPanelTabs, SavedThemesAreNamedSavedAppliedAndDeleted)
{
    OpenPanel o (0);
    auto& rig = o.rig;
    auto& saved = getSavedThemeList();
    reloadSavedThemes (saved);
    ASSERT_TRUE (saved.empty()) << "a fresh HOME has no saved themes";
    EXPECT_EQ (savedThemesText (o.registry, saved), "No saved themes yet");
    rig.shownMenus.clear();
    click (rig, control (rig, savedThemesBox).getCentre());
    EXPECT_TRUE (rig.shownMenus.empty()) << "no menu without saved themes";

    // "+ Save" opens the entry; "OK" with nothing typed saves "My Theme".
    click (rig, control (rig, saveTheme).getCentre());
    ASSERT_EQ (rig->getKeys().nameEntry.kind, NameEntry::theme);
    click (rig, control (rig, nameOk).getCentre());
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].theme.name, "My Theme");
    EXPECT_TRUE (saved[0].file.existsAsFile());
    EXPECT_EQ (rig->getKeys().nameEntry.kind, NameEntry::none);

    // Typed names go through the keys; Return saves as "OK" does.
    click (rig, control (rig, saveTheme).getCentre());
    for (auto c : juce::String ("Dusk"))
        rig.key (juce::KeyPress (c, {}, c));
    rig.key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_EQ (saved.size(), 2u);
    EXPECT_EQ (saved[1].theme.name, "Dusk");
    EXPECT_EQ (savedThemesText (o.registry, saved), "2 saved themes");

    // The box shows the saved themes (and their "Delete" submenu) through the roll's presenter;
    // picking the second there makes "Custom" that theme.
    rig.shownMenus.clear();
    click (rig, control (rig, savedThemesBox).getCentre());
    ASSERT_EQ (rig.shownMenus.size(), 1u) << "the menu goes through the roll's presenter";
    const auto shown = menus::readPopupMenu (rig.shownMenus.back().menu);
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (shown[0].text, "My Theme");
    EXPECT_EQ (shown[1].text, "Dusk");
    EXPECT_TRUE (shown[2].isSubmenu);
    rig.chooseMenuItem (shown[1].id);
    EXPECT_EQ (o.registry.getCurrent().name, "Dusk");

    // Choosing the second makes "Custom" that theme; deleting the first removes its file.
    auto env = environmentFor (*rig);
    savedThemeChosen (env, 2);
    EXPECT_EQ (o.registry.current, ThemeRegistry::getCustomIndex());
    EXPECT_EQ (o.registry.getCurrent().name, "Dusk");
    EXPECT_EQ (savedThemesText (o.registry, saved), "Dusk");
    const auto firstFile = saved[0].file;
    savedThemeChosen (env, 1001);
    EXPECT_EQ (saved.size(), 1u);
    EXPECT_FALSE (firstFile.existsAsFile());
    savedThemeChosen (env, 1005); // past the list: nothing
    savedThemeChosen (env, 0);
    EXPECT_EQ (saved.size(), 1u);
    rig.savePng (rig.paint(), "design-themes-saved.png");
    while (!saved.empty())
        deleteSavedTheme (saved, 0);
}

TEST (DesignPanelTabs, LayoutSlidersSegmentsAndSwitchesSetTheirValues)
{
    OpenPanel o (1);
    auto& rig = o.rig;
    auto& a = AppSettings::instance();
    auto& v = rig->getViewValues();
    rig.savePng (rig.paint(), "design-layout.png");
    click (rig, across (control (rig, pointSizeSlider), 0.0f));
    EXPECT_EQ (v.pitchPointSize, 0.0);
    EXPECT_EQ (rig->getState().pitchPointSize, 0.0f) << "the painters see it";
    click (rig, across (control (rig, thicknessSlider), 0.0f));
    EXPECT_NEAR (v.noteWidthFactor, 0.02, 1e-9);
    rig.dragGesture (across (control (rig, playheadSizeSlider), 0.2f), across (control (rig, playheadSizeSlider), 1.0f));
    EXPECT_NEAR (v.playheadThickness, 5.0, 1e-6);
    click (rig, across (control (rig, playheadOpacitySlider), 0.5f));
    EXPECT_NEAR (v.playheadOpacity, 0.5, 0.01);
    click (rig, control (rig, noteShadingSegment, 2).getCentre());
    EXPECT_EQ (a.getNoteShading(), 2);
    click (rig, control (rig, mpeShadingSegment, 1).getCentre());
    EXPECT_EQ (a.getBentNoteShading(), 1);
    click (rig, across (control (rig, shadingDepthSlider), 0.51f));
    EXPECT_EQ (a.getNoteShadingDepth(), 1.0f);
    a.setNoteShading (0);
    a.setBentNoteShading (0);

    click (rig, rig->getPanels().design.tabs[2].getCentre());
    const bool realistic = a.getRealisticPianoKeys();
    click (rig, control (rig, optionSwitch, 0).getCentre());
    click (rig, control (rig, optionSwitch, 1).getCentre());
    click (rig, control (rig, optionSwitch, 2).getCentre());
    EXPECT_TRUE (rig->getState().cleanUi);
    EXPECT_TRUE (rig->getState().flatBackground);
    EXPECT_EQ (a.getRealisticPianoKeys(), !realistic);
    a.setRealisticPianoKeys (realistic);

    // GRID: the opacity belongs to the active theme; Reset leaves it and restores the shares.
    click (rig, rig->getPanels().design.tabs[3].getCentre());
    const auto theme = o.registry.getCurrent().name;
    click (rig, across (control (rig, gridOpacitySlider), 0.3f));
    EXPECT_NEAR (a.themeGridOpacity[theme], 0.3f, 0.01f);
    click (rig, across (control (rig, gridRow, 0), 0.9f));
    EXPECT_NEAR (a.gridBeatPct, 0.9f, 0.01f);
    click (rig, control (rig, gridReset).getCentre());
    EXPECT_FLOAT_EQ (a.gridBeatPct, 0.65f);
    EXPECT_NEAR (a.themeGridOpacity[theme], 0.3f, 0.01f);
    EXPECT_TRUE (control (rig, gridRow, 4).isEmpty());
    click (rig, control (rig, advancedHeader).getCentre());
    EXPECT_FALSE (control (rig, gridRow, 4).isEmpty());
    rig.savePng (rig.paint(), "design-grid.png");
    a.themeGridOpacity.erase (theme);
}

TEST (DesignPanelTabs, PlayheadShapesAreStoredAndRemoved)
{
    OpenPanel o (2);
    auto& rig = o.rig;
    auto& picture = rig->getTimelinePaint().playheadPicture;
    rig.savePng (rig.paint(), "design-options-empty.png");
    EXPECT_TRUE (control (rig, removePicture).isEmpty());
    EXPECT_TRUE (control (rig, tintSwitch).isEmpty());
    click (rig, control (rig, shapeTile, 1).getCentre()); // Star
    EXPECT_TRUE (picture.skin.hasPicture());
    EXPECT_TRUE (PlayheadPicture::folder().getChildFile ("head.svg").existsAsFile());
    EXPECT_EQ (AppSettings::instance().playheadImageFile, "head.svg");
    rig.paint();
    rig.savePng (rig.paint(), "design-options-star.png");

    // A press near the picture's centre line snaps the anchor to the middle; below it, to the bottom.
    const auto area = pictureAreaRect (rig->getHitZones());
    ASSERT_FALSE (area.isEmpty());
    click (rig, {area.getX() + 0.55f * area.getWidth(), area.getBottom() + 8.0f});
    EXPECT_FLOAT_EQ (AppSettings::instance().playheadImageAnchorX, 0.5f);
    EXPECT_FLOAT_EQ (AppSettings::instance().playheadImageAnchorY, 1.0f);
    slideTo (rig, control (rig, pictureSizeSlider), 2.0f);
    EXPECT_FLOAT_EQ (AppSettings::instance().playheadImageSize, 128.0f);

    click (rig, control (rig, removePicture).getCentre());
    EXPECT_FALSE (picture.skin.hasPicture());
    EXPECT_FALSE (PlayheadPicture::folder().getChildFile ("head.svg").existsAsFile());
    EXPECT_FALSE (control (rig, choosePicture).isEmpty());
    EXPECT_TRUE (control (rig, pictureSizeSlider).isEmpty());
}

TEST (DesignPanelTabs, TheHexFieldAndTheEyedropperSetTheEditedColour)
{
    OpenPanel o (0);
    auto& rig = o.rig;
    click (rig, control (rig, colourSlot, 4).getCentre()); // "Accent"
    click (rig, control (rig, hexField).getCentre());
    auto* field = rig->getThemeHexField();
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->getText().startsWith ("#")) << "it opens with the colour's digits";
    field->setText ({}, juce::dontSendNotification);
    field->insertTextAtCaret ("#zz00ff00xyz12"); // only hex digits and "#" get in, at most nine
    EXPECT_EQ (field->getText(), "#00ff0012");

    // Typed digits applied with Return: opaque green, with or without the hash sign.
    struct Case
    {
        const char* text;
        juce::uint32 accent; // 0: unchanged
    } cases[] = {{"#00FF00", 0xFF00FF00u}, {"0000ff", 0xFF0000FFu}, {"#0F0", 0u}, {"80FF0000", 0x80FF0000u}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto before = o.registry.getCurrent().accent;
        click (rig, control (rig, hexField).getCentre());
        ASSERT_NE (rig->getThemeHexField(), nullptr);
        rig->getThemeHexField()->setText (c.text, juce::dontSendNotification);
        rig->closeThemeHexField (true);
        EXPECT_EQ (rig->getThemeHexField(), nullptr);
        EXPECT_EQ (o.registry.getCurrent().accent, c.accent != 0 ? c.accent : before);
    }

    // A press elsewhere closes an open field without applying it.
    click (rig, control (rig, hexField).getCentre());
    rig->getThemeHexField()->setText ("#123456", juce::dontSendNotification);
    click (rig, control (rig, colourSlot, 5).getCentre());
    EXPECT_EQ (rig->getThemeHexField(), nullptr);
    EXPECT_NE (o.registry.getCurrent().accent, 0xFF123456u);

    // The eyedropper's button opens it over the window, a second press on it would close it; its
    // pick goes to the edited slot (the full gesture is the eyedropper's own test).
    click (rig, control (rig, eyedropper).getCentre());
    EXPECT_TRUE (rig->getPanels().designState.eyedropperArmed);
    ASSERT_TRUE (rig->isEyedropperOpen());
    rig->pickEyedropperColour (juce::Colour (0xFFAA5500u));
    EXPECT_FALSE (rig->isEyedropperOpen());
    EXPECT_FALSE (rig->getPanels().designState.eyedropperArmed);
    EXPECT_TRUE (rig->getPanels().designModalOpen) << "the pick leaves the panel open";
    EXPECT_EQ (o.registry.getCurrent().accent2, 0xFFAA5500u) << "slot 5 is \"Acc 2\"";
}

TEST (DesignPanelTabs, HoverLightsATabAndShowsWhatCanBePressed)
{
    OpenPanel o (0);
    auto& rig = o.rig;
    auto& p = rig->getPanels();
    const auto tab = p.design.tabs[3];
    const auto idle = rig.paint().getPixelAt ((int) tab.getX() + 4, (int) tab.getCentreY() + 6);
    rig->mouseMove (rig.mouseAt (tab.getCentre()));
    const auto lit = rig.paint().getPixelAt ((int) tab.getX() + 4, (int) tab.getCentreY() + 6);
    EXPECT_TRUE (rollrig::nearColour (lit, juce::Colour (0xFF141A28u), 3)) << lit.toDisplayString (true);
    EXPECT_FALSE (rollrig::nearColour (idle, lit, 3)) << idle.toDisplayString (true);
    EXPECT_EQ (rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    struct Case
    {
        const char* name;
        std::function<juce::Point<float>()> at;
        juce::MouseCursor::StandardCursorType cursor;
    } cases[] = {
        {"a theme card", [&] { return control (rig, themeCard, 1).getCentre(); }, juce::MouseCursor::PointingHandCursor},
        {"the empty saved-theme box", [&] { return control (rig, savedThemesBox).getCentre(); }, juce::MouseCursor::NormalCursor},
        {"the title", [&] { return p.design.header.getCentre(); }, juce::MouseCursor::NormalCursor},
    };
    for (const auto& c : cases)
    {
        rig->mouseMove (rig.mouseAt (c.at()));
        EXPECT_EQ (rig->getMouseCursor(), juce::MouseCursor (c.cursor)) << c.name;
    }
    p.designState.eyedropperArmed = true;
    rig->mouseMove (rig.mouseAt ({5.0f, 300.0f}));
    EXPECT_EQ (rig->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
    p.designState.eyedropperArmed = false;
}

// A saved theme's menu icon: its five colours as bars, accent2 nowhere, inside a faint white frame
// one row in from the top and the bottom; the rows outside the frame stay clear.
TEST (DesignPanelTabs, ASavedThemesSwatchShowsFiveColoursInItsFrame)
{
    ThemeColours t;
    t.background = 0xFF102030u;
    t.headerBg = 0xFF405060u;
    t.accent = 0xFF22C55Eu;
    t.accent2 = 0xFFFF00FFu;
    t.noteDefault = 0xFF8090A0u;
    t.gridLine = 0xFFB0C0D0u;
    const auto icon = designpanel::themeSwatch (t);
    ASSERT_EQ (icon.getWidth(), 17);
    ASSERT_EQ (icon.getHeight(), 16);
    const juce::uint32 bars[] { t.background, t.headerBg, t.accent, t.noteDefault, t.gridLine };
    for (int i = 0; i < 5; ++i)
        for (const int y : { 2, 8, 13 })
            for (int x = 1 + 3 * i; x < 4 + 3 * i; ++x)
                EXPECT_EQ (icon.getPixelAt (x, y).getARGB(), bars[i]) << i << " at " << x << ", " << y;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 17; ++x)
        {
            const auto c = icon.getPixelAt (x, y);
            EXPECT_NE (c.getARGB(), t.accent2) << x << ", " << y;
            const bool frame = (y == 1 || y == 14) ? true : (y > 1 && y < 14 && (x == 0 || x == 16));
            if (y == 0 || y == 15)
            {
                EXPECT_EQ (c.getAlpha(), 0) << "outside the frame: " << x << ", " << y;
            }
            else if (frame)
            {
                EXPECT_NEAR (c.getAlpha(), 0x59, 2) << "the frame: " << x << ", " << y;
            }
        }
}


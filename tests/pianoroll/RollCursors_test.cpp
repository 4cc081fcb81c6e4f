#include "pianoroll/RollRig.h"

#include "pianoroll/core/CursorArt.h"
#include "pianoroll/core/Cursors.h"
#include "pianoroll/core/ToolNumbers.h"
#include "pianoroll/keys/KeyDispatch.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

// The roll's cursors, tool pictures and status icons: what each tool shows, the lazily rebuilt
// cursors, the pictures drawn in code, and pictures that fail to load.

using namespace quillotone;

namespace
{
    int opaquePixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 40)
                    ++n;
        return n;
    }
    int opaquePixels (const juce::Image& image) { return opaquePixels (image, image.getBounds()); }

    // The Custom theme with these colours made current; the previous theme comes back after.
    struct ThemeScope
    {
        ThemeScope (juce::uint32 accent, juce::uint32 note)
        {
            auto& reg = ThemeRegistry::instance();
            previous = reg.current;
            reg.copyThemeToCustom (previous);
            reg.getCustom().accent = accent;
            reg.getCustom().noteDefault = note;
            reg.setCurrent (ThemeRegistry::getCustomIndex());
        }
        void set (juce::uint32 accent, juce::uint32 note)
        {
            ThemeRegistry::instance().getCustom().accent = accent;
            ThemeRegistry::instance().getCustom().noteDefault = note;
        }
        ~ThemeScope() { ThemeRegistry::instance().setCurrent (previous); }
        int previous = 0;
    };

    RollCursors::Resources brokenPictures (bool alsoSvg)
    {
        return [alsoSvg] (const juce::String& name)
        {
            if (name.endsWith (".svg") && !alsoSvg)
                return RollCursors::embeddedResources() (name);
            const char junk[] = "\x89PNG\r\n\x1a\n broken";
            return juce::MemoryBlock (junk, sizeof (junk));
        };
    }
} // namespace

TEST (RollCursors, EachToolModeHasItsPictureHotspotAndStatusIcon)
{
    RollCursors cursors;
    cursors.loadIconSet();
    struct Row
    {
        int mode, hx, hy;
    };
    const Row rows[] = { { 0, 2, 22 }, { 1, 4, 4 }, { 2, 3, 0 }, { 3, 2, 4 }, { 4, 8, 10 }, { 5, 3, 0 }, { 6, 10, 8 }, { 42, 2, 22 }, { -1, 2, 22 } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.mode);
        const auto& p = cursors.pictureForTool (r.mode);
        EXPECT_EQ (p.hotspot, juce::Point<int> (r.hx, r.hy));
        ASSERT_TRUE (p.image.isValid());
        EXPECT_EQ (p.image.getWidth(), 48);
        EXPECT_EQ (p.image.getHeight(), 48);
        EXPECT_GT (opaquePixels (p.image), 60);
        EXPECT_TRUE (cursors.cursorForTool (r.mode) == p.cursor);
    }
    // Out-of-range modes are the Pencil; Camera is the framework's crosshair with no picture.
    EXPECT_TRUE (cursors.cursorForTool (42) == cursors.cursorForTool (0));
    EXPECT_TRUE (cursors.cursorForTool (7) == juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
    EXPECT_FALSE (cursors.pictureForTool (7).image.isValid());
    // Pictures of different tools differ.
    for (int a = 0; a < 7; ++a)
        for (int b = a + 1; b < 7; ++b)
            EXPECT_FALSE (cursors.cursorForTool (a) == cursors.cursorForTool (b)) << a << " " << b;

    for (int mode : { 0, 1, 2, 3, 4, 5, 42 })
    {
        const auto* icon = cursors.statusIcon (mode);
        ASSERT_NE (icon, nullptr) << mode;
        EXPECT_GT (opaquePixels (*icon), 30) << mode;
    }
    EXPECT_EQ (cursors.statusIcon (6), nullptr);
    ASSERT_NE (cursors.statusIcon (7), nullptr);
    EXPECT_EQ (cursors.statusIcon (7)->getBounds(), juce::Rectangle<int> (0, 0, 32, 32));
    EXPECT_EQ (cursors.statusIcon (0)->getWidth(), 48); // drawn from the Pencil tool picture
    EXPECT_EQ (cursors.statusIcon (5)->getBounds(), juce::Rectangle<int> (0, 0, 49, 55));
    EXPECT_EQ (cursors.statusIcon (42), cursors.statusIcon (0));
    for (int i = 0; i < 7; ++i)
        EXPECT_NE (cursors.toolButtonPicture (i), nullptr) << i;
    EXPECT_FALSE (cursors.brushPaintPixels().empty());
}

TEST (RollCursors, TheRollsCursorFollowsItsToolAndTheStatusIconTheMode)
{
    rollrig::RollRig rig;
    auto& roll = *rig.roll;
    auto& cursors = roll.getCursors();
    const auto grid = rig.at (4.0, 72.0);
    for (int mode : { 0, 1, 2, 3, 5, 6, 7, 42 })
    {
        roll.getState().currentTool = mode;
        roll.mouseMove (rig.mouseAt (grid));
        EXPECT_TRUE (roll.getMouseCursor() == cursors.cursorForTool (mode)) << mode;
        const juce::Image* icon = nullptr;
        const auto text = roll.getStatusBarText ("ordinary", icon);
        EXPECT_EQ (text, "ordinary");
        EXPECT_EQ (icon, cursors.statusIcon (mode)) << mode;
    }
    // A timed message goes without an icon.
    roll.showStatusMessage ("Saved", 2000);
    const juce::Image* icon = &cursors.exportGlyph();
    EXPECT_EQ (roll.getStatusBarText ("ordinary", icon), "Saved");
    EXPECT_EQ (icon, nullptr);
}

TEST (RollCursors, TheCatalogueAndTheRollNumberTheToolsThroughOneTable)
{
    // Catalogue: 0 Pencil, 1 Point, 2 Perform, 3 Select, 4 Cut, 5 Brush, 6 Stamp.
    const int expectedMode[] = { 0, 1, 6, 2, 3, 4, 5 };
    std::set<int> modes;
    for (int id = 0; id < 7; ++id)
    {
        const int mode = tools::toolModeForCatalogId (id);
        EXPECT_EQ (mode, expectedMode[id]) << id;
        EXPECT_EQ (tools::catalogIdForToolMode (mode), id) << id;
        EXPECT_EQ (toolModeForBinding (id), mode) << id; // the key bindings use the same table
        modes.insert (mode);
    }
    EXPECT_EQ (modes.size(), 7u);
    for (int outside : { -1, 7, 8, 42 })
    {
        EXPECT_EQ (tools::toolModeForCatalogId (outside), -1);
        EXPECT_EQ (tools::catalogIdForToolMode (outside), -1);
    }
    rollrig::RollRig rig;
    EXPECT_EQ (rig->getState().currentTool, 0); // a new roll draws with the Pencil
}

TEST (RollCursors, AccentAndColourCursorsAreRebuiltOnlyWhenTheirColourChanges)
{
    ThemeScope theme (0xFF203040u, 0xFF22C55Eu);
    rollrig::RollRig rig;
    auto& cursors = rig->getCursors();

    // A dark accent is lightened, each channel 255 - (255 - c) x 0.625.
    int builds = cursors.builds;
    cursors.getToolCursor (false, false);
    EXPECT_EQ (cursors.builds, builds + 1);
    const auto lift = [] (int c) { return 255 - (int) std::lround ((255 - c) * 0.625); };
    for (int d : { -1, 0, 1 })
    {
        const auto fill = cursors.moveArrow (d).image.getPixelAt (24, 24);
        EXPECT_NEAR (fill.getRed(), lift (0x20), 2) << d;
        EXPECT_NEAR (fill.getGreen(), lift (0x30), 2) << d;
        EXPECT_NEAR (fill.getBlue(), lift (0x40), 2) << d;
    }
    cursors.getToolCursor (true, true);
    EXPECT_EQ (cursors.builds, builds + 1); // same accent: nothing built
    // One-sided picks a direction by the flag; two-sided ignores it.
    EXPECT_TRUE (cursors.getToolCursor (true, false) == cursors.getToolCursor (false, false));
    EXPECT_FALSE (cursors.getToolCursor (true, true) == cursors.getToolCursor (false, true));
    EXPECT_FALSE (cursors.getToolCursor (true, true) == cursors.getToolCursor (true, false));

    // A light accent is used as it is, on the next request.
    theme.set (0xFFF0C040u, 0xFF22C55Eu);
    cursors.getToolCursor (false, false);
    EXPECT_EQ (cursors.builds, builds + 2);
    const auto fill = cursors.moveArrow (0).image.getPixelAt (24, 24);
    EXPECT_TRUE (rollrig::nearColour (fill, juce::Colour (0xFFF0C040u), 3)) << fill.toDisplayString (true);

    // The audition cursors follow the accent the same way.
    builds = cursors.builds;
    cursors.getAuditionCursor (true);
    cursors.getAuditionCursor (false);
    EXPECT_EQ (cursors.builds, builds + 1);

    // The Brush: rows of one colour build nothing, another colour builds once.
    builds = cursors.builds;
    cursors.updateBrushCursorForRow (juce::Colour (0xFF3366FFu));
    EXPECT_EQ (cursors.builds, builds + 1);
    const auto p = cursors.brushPaintPixels().front();
    const auto painted = cursors.pictureForTool (4).image;
    cursors.updateBrushCursorForRow (juce::Colour (0xFF3366FFu));
    cursors.updateBrushCursorForRow (juce::Colour (0xFF3366FFu));
    EXPECT_EQ (cursors.builds, builds + 1);
    // The paint pixel (in the 64 px picture) shows the row colour in the 48 px cursor.
    const auto shown = painted.getPixelAt (p.x * 48 / 64, p.y * 48 / 64);
    EXPECT_GT (shown.getBlue(), 150) << shown.toDisplayString (true);
    EXPECT_LT (shown.getRed(), 140) << shown.toDisplayString (true);
    // Moving over the grid with the Brush: two rows of the same colour build nothing.
    rig->getState().currentTool = 4;
    rig->mouseMove (rig.mouseAt (rig.at (2.0, 72.0)));
    builds = cursors.builds;
    rig->mouseMove (rig.mouseAt (rig.at (2.0, 74.0)));
    EXPECT_EQ (cursors.builds, builds);
    rig->getState().currentTool = 0;

    // A new note colour rebuilds the Pencil at the next tick, and only then.
    const auto before = cursors.pictureForTool (0).image.getPixelAt (25, 22);
    EXPECT_TRUE (rollrig::nearColour (before, juce::Colour (0xFF22C55Eu), 8)) << before.toDisplayString (true);
    builds = cursors.builds;
    rig.tick();
    EXPECT_EQ (cursors.builds, builds);
    theme.set (0xFFF0C040u, 0xFFEF4444u);
    EXPECT_EQ (cursors.builds, builds);
    rig.tick();
    EXPECT_EQ (cursors.builds, builds + 1);
    const auto after = cursors.pictureForTool (0).image.getPixelAt (25, 22);
    EXPECT_TRUE (rollrig::nearColour (after, juce::Colour (0xFFEF4444u), 8)) << after.toDisplayString (true);
    EXPECT_TRUE (rig->getMouseCursor() == cursors.cursorForTool (0));
}

TEST (RollCursors, TheBrushCursorShowsTheColourTheStrokePaintsOnEachRow)
{
    rollrig::RollRig rig;
    auto& cursors = rig->getCursors();
    // Row 72 has a colour of its own; row 74 keeps the theme's brush colour.
    rig->getRowSettings().rows[72] = { "Kick", 1, 0xFF3366FFu };
    rig->getState().currentTool = 4;
    for (const auto row : { 72, 74, 72 })
    {
        SCOPED_TRACE (row);
        rig->mouseMove (rig.mouseAt (rig.at (2.0, row)));
        // Asked for the colour the stroke paints there, the cursor has nothing to rebuild.
        const int builds = cursors.builds;
        cursors.updateBrushCursorForRow (juce::Colour (rig->getBrushColourForPitch (row)));
        EXPECT_EQ (cursors.builds, builds) << juce::Colour (rig->getBrushColourForPitch (row)).toDisplayString (true);
    }
    EXPECT_NE (rig->getBrushColourForPitch (74), 0xFF3366FFu);
    rig->getState().currentTool = 0;
}

TEST (RollCursors, PicturesDrawnInCode)
{
    rollrig::RollRig rig;
    const auto silent = art::makeAuditionCursorImage (juce::Colours::orange, false);
    const auto sounding = art::makeAuditionCursorImage (juce::Colours::orange, true);
    // The waves lie right of the speaker (x beyond 13 units); the speaker itself is on both.
    const juce::Rectangle<int> waves (28, 0, 20, 48), speaker (4, 8, 18, 32);
    EXPECT_EQ (opaquePixels (silent, waves), 0);
    EXPECT_GT (opaquePixels (sounding, waves), 40);
    EXPECT_GT (opaquePixels (silent, speaker), 100);
    EXPECT_GT (sounding.getPixelAt (14, 24).getBrightness(), silent.getPixelAt (14, 24).getBrightness());

    const auto cross = art::makeFourWayMoveImage();
    EXPECT_EQ (cross.getPixelAt (24, 24), juce::Colours::white);
    EXPECT_EQ (cross.getPixelAt (24, 10), juce::Colours::white);
    EXPECT_EQ (cross.getPixelAt (4, 4).getAlpha(), 0);
    EXPECT_EQ (rig->getCursors().fourWayMove().hotspot, juce::Point<int> (12, 12));

    const auto& b0 = rig->getCursors().badgeArrow (0).image;
    const auto& b1 = rig->getCursors().badgeArrow (1).image;
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            differing += b0.getPixelAt (x, y) != b1.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 50);
    EXPECT_EQ (b0.getPixelAt (8, 14), b1.getPixelAt (8, 14)); // the same arrow above both badges
    EXPECT_EQ (rig->getCursors().badgeArrow (0).hotspot, juce::Point<int> (3, 2));

    const auto& h = rig->getCursors().stretch (false).image;
    const auto& v = rig->getCursors().stretch (true).image;
    EXPECT_GT (opaquePixels (h, { 0, 8, 8, 32 }), 20);  // a bar at x = 2
    EXPECT_EQ (opaquePixels (v, { 0, 16, 6, 16 }), 0);  // none on the upright one's side
    EXPECT_EQ (rig->getCursors().pointingHand().hotspot, juce::Point<int> (9, 2));
    EXPECT_GT (opaquePixels (art::makeExportGlyph()), 100);
}

TEST (RollCursors, BrokenPicturesGiveEmptyCursorsAndTheRollStillPaints)
{
    rollrig::RollRig rig;
    auto& cursors = rig->getCursors();
    cursors.loadIconSet (brokenPictures (true));
    for (int mode : { 1, 2, 3, 5, 6 })
        EXPECT_FALSE (cursors.pictureForTool (mode).image.isValid()) << mode;
    EXPECT_FALSE (cursors.pointingHand().image.isValid());
    EXPECT_EQ (cursors.pointingHand().hotspot, juce::Point<int> (6, 2));
    EXPECT_EQ (cursors.statusIcon (1), nullptr);
    EXPECT_EQ (cursors.statusIcon (0), nullptr); // neither the pencil picture nor its PNG
    EXPECT_TRUE (cursors.pictureForTool (0).image.isValid()); // the Pencil is drawn in code
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (cursors.toolButtonPicture (i), nullptr);
    for (int mode = 0; mode <= 7; ++mode)
    {
        rig->getState().currentTool = mode;
        rig->mouseMove (rig.mouseAt (rig.at (3.0, 72.0)));
        EXPECT_TRUE (rig->getMouseCursor() == cursors.cursorForTool (mode));
        const auto image = rig.paint();
        EXPECT_TRUE (image.isValid());
    }

    // A pencil picture that does not parse leaves the Pencil status icon at its PNG.
    cursors.loadIconSet ([] (const juce::String& name)
                         {
                             if (name == "pencil.svg")
                                 return juce::MemoryBlock ("}{ not a picture", 16);
                             return RollCursors::embeddedResources() (name);
                         });
    ASSERT_NE (cursors.statusIcon (0), nullptr);
    EXPECT_EQ (cursors.statusIcon (0)->getWidth(), 64);
    EXPECT_EQ (cursors.toolButtonPicture (0), nullptr);
    EXPECT_NE (cursors.toolButtonPicture (1), nullptr);
}

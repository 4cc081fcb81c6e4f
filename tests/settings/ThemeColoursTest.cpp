/*
 * Checks a registry of preset themes with one editable Custom entry, along with the colours, text
 * and XML produced from it. Tests that change a theme work on local ThemeRegistry or ThemeColours
 * objects, while the PianoColors test borrows the shared instance and puts its selection back.
 * Whole themes are compared as text through describe(), gradients as ColourStop vectors. Where a
 * call must leave something alone, the test takes a snapshot first and compares afterwards. A
 * colour of 0 stands for "not set" in fields such as laneBg, noteTop and rollBottom, and the
 * derived-colour tests show what then takes its place.
 */
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

namespace
{
    // Returns the first match, or -1 when no theme has the name. The uniqueness check in
    // FreshRegistry depends on the search stopping at the first match.
    int indexOf (const ThemeRegistry& r, const char* name)
    {
        for (size_t i = 0; i < r.themes.size(); ++i)
            if (r.themes[i].name == name)
                return (int)i;
        return -1;
    }

    // Gives EXPECT_EQ a typed vector to compare. The call's parentheses also keep the commas of
    // the braced list from being read as separate macro arguments.
    std::vector<ColourStop> stops (std::initializer_list<ColourStop> list)
    {
        return list;
    }

    // Every field of two themes, as text, so a mismatch names the field.
    juce::String describe (const ThemeColours& t)
    {
        // A field left out of this text can differ without any describe() comparison noticing, so
        // a new ThemeColours member has to be added here as well.
        juce::StringArray parts;
        auto hex = [] (juce::uint32 c) { return juce::String::toHexString (c); };
        parts.add ("name=" + t.name);
        // Spelling out std::pair on the first element fixes the element type; the plain braces
        // after it convert to that type.
        for (auto [label, value] : {std::pair{"bg", t.background},
                                    {"header", t.headerBg},
                                    {"accent", t.accent},
                                    {"accent2", t.accent2},
                                    {"note", t.noteDefault},
                                    {"grid", t.gridLine},
                                    {"playhead", t.playheadColor},
                                    {"play", t.playColor},
                                    {"button", t.buttonBg},
                                    {"noteTop", t.noteTop},
                                    {"rollBottom", t.rollBottom},
                                    {"nav", t.navBar},
                                    {"lane", t.laneBg},
                                    {"ruler", t.rulerBg},
                                    {"toolbar", t.toolbarBg},
                                    {"topBar", t.topBarBg}})
            parts.add (juce::String (label) + "=" + hex (value));
        parts.add ("opacity=" + juce::String (t.gridOpacityLight) + "/" + juce::String (t.gridOpacityDark));
        parts.add ("gradient=" + juce::String ((int)t.noteGradient) + " span=" + juce::String (t.rollSpan));
        // Stops go through the same writer that the ColourStopText tests cover, so positions are
        // compared to four decimals.
        parts.add ("noteStops=" + colourStopsToText (t.noteStops));
        parts.add ("rollStops=" + colourStopsToText (t.rollStops));
        return parts.joinIntoString (" ");
    }
} // namespace

TEST (ThemeRegistry, FreshRegistry)
{
    const ThemeRegistry r;
    // An assertion rather than an expectation, since the lines below index into the list. Other
    // tests rely on this size too: 18 is their first index past the end.
    ASSERT_EQ (r.themes.size(), 18u);
    EXPECT_EQ (r.current, 0);
    EXPECT_EQ (r.getCurrent().name, "Midnight");
    // Custom sits between presets, not at the end: index 12 of 0 to 17. Code that walks the
    // presets therefore has to skip it by index or name.
    EXPECT_EQ (ThemeRegistry::getCustomIndex(), 12);
    EXPECT_EQ (r.getCustom().name, "Custom");
    EXPECT_EQ (indexOf (r, "8BIT"), 7);
    EXPECT_EQ (indexOf (r, "Synthwave"), 17);

    for (const auto& t : r.themes)
    {
        SCOPED_TRACE (t.name);
        // The shared starting state: note gradient on, no second roll colour and no stop lists.
        // Later tests build on it, for example when they expect a single background stop for
        // Midnight.
        EXPECT_TRUE (t.noteGradient);
        EXPECT_EQ (t.rollBottom, 0u);
        EXPECT_EQ (t.rollSpan, 0);
        EXPECT_TRUE (t.noteStops.empty());
        EXPECT_TRUE (t.rollStops.empty());
        EXPECT_EQ (t.background >> 24, 0xFFu) << "presets are opaque";
    }
    // Names are unique: per-theme settings are keyed by them.
    for (const auto& t : r.themes)
        EXPECT_EQ (indexOf (r, t.name.toRawUTF8()), (int)(&t - r.themes.data()));
}

TEST (ThemeRegistry, SetCurrentIgnoresOutOfRange)
{
    ThemeRegistry r;
    // Index 5 is neither the default 0 nor an end of the range, so a rejected call that reset or
    // clamped the selection would show up.
    r.setCurrent (5);
    EXPECT_EQ (r.current, 5);
    // One below the range, the first index past it, and one far outside.
    for (int bad : {-1, 18, 1000})
    {
        r.setCurrent (bad);
        EXPECT_EQ (r.current, 5) << bad;
    }
}

TEST (ThemeColours, DerivedColours)
{
    const ThemeRegistry r;
    const auto& midnight = r.themes[0];
    const auto& verdant = r.themes[1];
    const auto& custom = r.getCustom();

    // Custom and Midnight give different navigation bar colours, so the getter's result depends on
    // the theme it is called on.
    EXPECT_EQ (custom.getNavBar(), 0xFF080D18u);
    EXPECT_EQ (midnight.getNavBar(), 0xFF0A0F18u);
    EXPECT_EQ (midnight.getGridLine(), midnight.gridLine);

    // Panel shade: each channel scaled and truncated, alpha kept.
    auto expectedShade = [] (juce::uint32 bg, double f)
    {
        // The cast to int drops the fraction before the channel is shifted back into place.
        // Rounding instead would give other values, as the Midnight numbers below show.
        auto ch = [&] (int s) { return (juce::uint32) (int)(((bg >> s) & 0xff) * f) << s; };
        return (bg & 0xff000000u) | ch (16) | ch (8) | ch (0);
    };
    // Channels 0x11, 0x15 and 0x1F are 17, 21 and 31. Scaled they become 14.78, 18.26 and 26.96,
    // which truncate to 14, 18 and 26, or 0E, 12 and 1A.
    EXPECT_EQ (themePanelShade (midnight), expectedShade (0xFF11151F, 0.86956525));
    EXPECT_EQ (themePanelShade (midnight), 0xFF0E121Au);
    // A light theme is darkened less: Verdant's white goes from 255 to 242 per channel, where
    // Midnight's factor would give 221.
    EXPECT_EQ (themePanelShade (verdant), 0xFFF2F2F2u);
    EXPECT_EQ (verdant.getLaneBg(), 0xFFF2F2F2u) << "derived when unset";
    EXPECT_EQ (midnight.getLaneBg(), 0xFF0D1016u) << "its own when set";

    // A copy, so the background can be made half transparent without touching the const registry.
    // The shade has to carry over alpha 0x80 instead of forcing it opaque.
    ThemeColours translucent = custom;
    translucent.background = 0x80FFFFFF;
    EXPECT_EQ (themePanelShade (translucent) >> 24, 0x80u);
    EXPECT_TRUE (verdant.isLight());
    EXPECT_FALSE (midnight.isLight());
}

TEST (ThemeColours, RollGradientStops)
{
    const ThemeRegistry r;
    // Copied by value because the test edits the theme step by step, and each step builds on the
    // one before.
    auto t = r.themes[0];
    // With rollBottom at 0 there is one stop, the background at position 0, and a single stop does
    // not count as a gradient.
    EXPECT_EQ (getThemeGradientStops (t), stops ({{0.0f, 0xFF11151F}}));
    EXPECT_FALSE (hasThemeGradient (t));

    t.rollBottom = 0xFF000000;
    EXPECT_EQ (getThemeGradientStops (t), stops ({{0.0f, 0xFF11151F}, {1.0f, 0xFF000000}}));
    EXPECT_TRUE (hasThemeGradient (t));

    // Two equal ends would paint a flat colour, so they collapse to one stop.
    t.rollBottom = t.background;
    EXPECT_EQ (getThemeGradientStops (t).size(), 1u);

    // An explicit list takes precedence over the background and rollBottom pair. It is returned as
    // it stands, although rollBottom still equals the background here.
    t.rollStops = {{0.0f, 1}, {0.5f, 2}, {1.0f, 3}};
    EXPECT_EQ (getThemeGradientStops (t), t.rollStops);
}

TEST (ThemeColours, ShadeColour)
{
    ThemeRegistry r;
    // The flag picks the lighter of two shades. Midnight gets the same pair that the bright button
    // gives further down, while Verdant gets opaque shades of its own.
    EXPECT_EQ (getThemeShadeColour (r.themes[0], false), 0xF0040810u);
    EXPECT_EQ (getThemeShadeColour (r.themes[0], true), 0xE0080C14u);
    EXPECT_EQ (getThemeShadeColour (r.themes[1], false), 0xFF070A11u);
    EXPECT_EQ (getThemeShadeColour (r.themes[1], true), 0xFF0A0E18u);

    // A bright button colour gives the fixed shades.
    auto bright = r.themes[1];
    bright.buttonBg = 0xFFFFFFFF;
    EXPECT_EQ (getThemeShadeColour (bright, false), 0xF0040810u);
    EXPECT_EQ (getThemeShadeColour (bright, true), 0xE0080C14u);
}

TEST (ThemeRegistry, CopyThemeToCustom)
{
    ThemeRegistry r;
    // Taken before the loop, so all three calls are measured against the untouched Custom theme.
    const auto before = describe (r.getCustom());
    // Copying Custom onto itself (12) changes nothing, and neither does an index on either side of
    // the range.
    for (int index : {12, -1, 18})
    {
        r.copyThemeToCustom (index);
        EXPECT_EQ (describe (r.getCustom()), before) << index;
    }

    r.themes[7].rollStops = {{0.0f, 1}, {0.5f, 2}, {1.0f, 3}}; // stop vectors travel too
    r.copyThemeToCustom (7);
    // The expected result is the source theme with three fields put back: Custom keeps its name
    // and both grid opacities and takes over the rest.
    auto expected = r.themes[7];
    expected.name = "Custom";
    expected.gridOpacityLight = 0.65f;
    expected.gridOpacityDark = 0.25f;
    EXPECT_EQ (describe (r.getCustom()), describe (expected));
    // Copying does not select Custom; a caller who wants to see the result has to call setCurrent
    // as well.
    EXPECT_EQ (r.current, 0);
}

TEST (ThemeRegistry, CustomColourSlots)
{
    ThemeRegistry r;
    // Pointers to members, listed in slot order, tie each slot number to its field. Callers pass
    // bare numbers, so moving a field to another slot would make them change the wrong colour.
    // Slot 11 is laneBg, for example, and slot 15 is rollBottom.
    juce::uint32 ThemeColours::*const slots[] = {
        &ThemeColours::background,  &ThemeColours::headerBg,  &ThemeColours::accent,        &ThemeColours::accent2,
        &ThemeColours::noteDefault, &ThemeColours::gridLine,  &ThemeColours::playheadColor, &ThemeColours::playColor,
        &ThemeColours::buttonBg,    &ThemeColours::noteTop,   &ThemeColours::navBar,        &ThemeColours::laneBg,
        &ThemeColours::rulerBg,     &ThemeColours::toolbarBg, &ThemeColours::topBarBg,      &ThemeColours::rollBottom,
    };
    for (int slot = 0; slot < 16; ++slot)
    {
        // Each slot gets a colour of its own, such as 0xFF000103 for slot 3, so two swapped slots
        // cannot both pass.
        const juce::uint32 colour = 0xFF000100u + (juce::uint32)slot;
        r.setCustomColour (slot, colour);
        EXPECT_EQ (r.getCustom().*slots[slot], colour) << slot;
    }

    // The snapshot now holds the sixteen new colours, against which the two out-of-range slots
    // must change nothing.
    const auto before = describe (r.getCustom());
    r.setCustomColour (16, 0x12345678);
    r.setCustomColour (-1, 0x12345678);
    EXPECT_EQ (describe (r.getCustom()), before);
    // 0xFF000100 was written to slot 0, the background. Finding it in a preset would mean the
    // write had landed outside Custom.
    for (const auto& t : r.themes)
    {
        if (t.name != "Custom")
        {
            EXPECT_NE (t.background, 0xFF000100u);
        }
    }
}

TEST (ThemeRegistry, ChangingTheBackgroundPinsTheLaneColour)
{
    ThemeRegistry r;
    // Has to be read before the background changes, because the lane is pinned to the shade of the
    // old background.
    const auto shade = themePanelShade (r.getCustom());
    // The precondition for pinning: 0 means the lane colour is still derived. Once it holds a
    // value, background changes leave it alone.
    ASSERT_EQ (r.getCustom().laneBg, 0u);
    // Without pinning, the lane would jump to the shade of white, 0xFFF2F2F2 as for Verdant.
    // Storing the old shade keeps the lane as it looked.
    r.setCustomColour (0, 0xFFFFFFFF);
    EXPECT_EQ (r.getCustom().laneBg, shade);
    EXPECT_EQ (r.getCustom().getLaneBg(), shade);

    // An explicit lane colour is not touched.
    r.setCustomColour (11, 0xFF123456);
    r.setCustomColour (0, 0xFF000000);
    EXPECT_EQ (r.getCustom().laneBg, 0xFF123456u);
}

TEST (ThemeRegistry, CustomNoteGradient)
{
    ThemeRegistry r;
    const auto before = describe (r.getCustom());
    // An empty list leaves the theme as it was; it does not clear the gradient.
    r.setCustomNoteGradientStops ({});
    EXPECT_EQ (describe (r.getCustom()), before);

    // One stop means a plain colour: the gradient is switched off and the colour goes to
    // noteDefault.
    r.setCustomNoteGradientStops ({{0.0f, 0xFF111111}});
    EXPECT_FALSE (r.getCustom().noteGradient);
    EXPECT_EQ (r.getCustom().noteDefault, 0xFF111111u);
    EXPECT_EQ (r.getCustom().noteTop, 0u) << "a single stop leaves the top colour";
    EXPECT_TRUE (r.getCustom().noteStops.empty());

    // Given in reverse to show that stops are sorted by position first. The lowest becomes noteTop
    // and the highest noteDefault, so red at 0 is the top although it comes second.
    r.setCustomNoteGradientStops ({{1.0f, 0xFF0000FF}, {0.0f, 0xFFFF0000}});
    EXPECT_TRUE (r.getCustom().noteGradient);
    EXPECT_EQ (r.getCustom().noteTop, 0xFFFF0000u);
    EXPECT_EQ (r.getCustom().noteDefault, 0xFF0000FFu);
    // Two stops fit into noteTop and noteDefault, so no list is stored.
    EXPECT_TRUE (r.getCustom().noteStops.empty());

    // From three stops on, the sorted list is stored as well, and noteTop and noteDefault still
    // mirror its ends. The ends need not lie at 0 and 1.
    r.setCustomNoteGradientStops ({{0.9f, 3}, {0.1f, 1}, {0.5f, 2}});
    EXPECT_EQ (r.getCustom().noteStops, stops ({{0.1f, 1}, {0.5f, 2}, {0.9f, 3}}));
    EXPECT_EQ (r.getCustom().noteTop, 1u);
    EXPECT_EQ (r.getCustom().noteDefault, 3u);
}

// The roll's theme panel shortcuts: the note top colour (its own, or the note colour lightened
// channel by channel), the Custom theme's note gradient switch and its roll span.
TEST (ThemeRegistry, NoteTopAndCustomSwitchShortcuts)
{
    ThemeColours t;
    t.noteDefault = 0x80102030u;
    t.noteTop = 0;
    // trunc (255 - (255 - c) * 0.8333333) per channel, alpha kept.
    EXPECT_EQ (themeNoteTopOrLightened (t), 0x80374552u);
    t.noteTop = 0xFF445566u;
    EXPECT_EQ (themeNoteTopOrLightened (t), 0xFF445566u);

    ThemeRegistry r;
    r.setCustomNoteGradient (true);
    EXPECT_TRUE (r.getCustom().noteGradient);
    r.setCustomNoteGradient (false);
    EXPECT_FALSE (r.getCustom().noteGradient);
    // The float is cut down to 0 or 1: -3 and 7 are clamped, and 0.6 gives 0, so the value is not
    // rounded to the nearest.
    for (auto [value, span] : { std::pair { -3.0f, 0 }, { 0.0f, 0 }, { 0.6f, 0 }, { 1.0f, 1 }, { 7.0f, 1 } })
    {
        // Starts from the opposite value, so a setter that did nothing would fail in every row.
        r.getCustom().rollSpan = 1 - span;
        r.setCustomRollSpan (value);
        EXPECT_EQ (r.getCustom().rollSpan, span) << value;
    }
}

TEST (ThemeRegistry, CustomRollGradient)
{
    ThemeRegistry r;
    // Read before the gradient is set, since replacing the background pins the lane here just as
    // slot 0 does.
    const auto oldShade = themePanelShade (r.getCustom());
    // After sorting, the lowest stop becomes the background and the highest rollBottom, and two
    // stops need no list.
    r.setCustomBackgroundGradientStops ({{1.0f, 0xFF000000}, {0.0f, 0xFF202020}});
    EXPECT_EQ (r.getCustom().background, 0xFF202020u);
    EXPECT_EQ (r.getCustom().rollBottom, 0xFF000000u);
    EXPECT_TRUE (r.getCustom().rollStops.empty());
    EXPECT_EQ (r.getCustom().laneBg, oldShade);

    // A single stop sets rollBottom back to 0, which ends the gradient. The note gradient differs
    // here: its single stop leaves noteTop alone.
    r.setCustomBackgroundGradientStops ({{0.0f, 0xFF303030}});
    EXPECT_EQ (r.getCustom().background, 0xFF303030u);
    EXPECT_EQ (r.getCustom().rollBottom, 0u);

    // Three unsorted stops: the sorted list is kept, and its ends 1 and 3 go to background and
    // rollBottom.
    r.setCustomBackgroundGradientStops ({{1.0f, 3}, {0.0f, 1}, {0.5f, 2}});
    EXPECT_EQ (r.getCustom().rollStops, stops ({{0.0f, 1}, {0.5f, 2}, {1.0f, 3}}));
    EXPECT_EQ (r.getCustom().background, 1u);
    EXPECT_EQ (r.getCustom().rollBottom, 3u);
}

TEST (ThemeRegistry, GridOpacityFollowsBrightnessUnlessTheSettingsSayOtherwise)
{
    ThemeRegistry r;
    // Overrides are keyed by theme name, which is why names must be unique.
    const std::map<juce::String, float> none;
    EXPECT_FLOAT_EQ (r.getGridOpacity (none), 0.25f); // Midnight is dark
    r.setCurrent (1);
    EXPECT_FLOAT_EQ (r.getGridOpacity (none), 0.3f); // Verdant is light
    EXPECT_FLOAT_EQ (r.getGridOpacity ({{"Verdant", 0.9f}}), 0.9f);
    // An entry for another theme has no effect: Verdant is current, so the value stored for
    // Midnight is passed over.
    EXPECT_FLOAT_EQ (r.getGridOpacity ({{"Midnight", 0.9f}}), 0.3f);
}

TEST (ColourStopText, Writing)
{
    // Positions have four decimals; colours are lower-case hex without leading zeros, so
    // 0x000000FF becomes "ff" and 0 becomes "0".
    EXPECT_EQ (colourStopsToText ({{0.25f, 0x000000FF}}), "0.2500:ff");
    EXPECT_EQ (colourStopsToText ({{0.0f, 0xFF0F172A}, {0.5f, 0xFF22C55E}, {1.0f, 0xFF000000}}),
               "0.0000:ff0f172a,0.5000:ff22c55e,1.0000:ff000000");
    EXPECT_EQ (colourStopsToText ({{0.0f, 0}}), "0.0000:0");
    EXPECT_EQ (colourStopsToText ({}), "");
}

TEST (ColourStopText, Reading)
{
    struct Row
    {
        const char* text;
        std::vector<ColourStop> expected;
    };
    // The reader is lenient. Positions are clamped to 0..1 (1.5 gives 1, -2 gives 0), and the
    // result is sorted. Items with no colon or nothing before it are dropped, whereas a position
    // that is not a number counts as 0. Characters that are not hex digits are skipped, so
    // "#FF00ff00" and "0x10" work and "zz" gives 0.
    const Row rows[] = {
        {"1.5:ff112233,x,:ff000000,0.25:#FF00ff00", {{0.25f, 0xFF00FF00}, {1.0f, 0xFF112233}}},
        {"", {}},
        {"0.5", {}},
        {"-2:0x10", {{0.0f, 0x010}}},
        {"abc:ff", {{0.0f, 0xFF}}},
        {"0.5:1ff0f172a", {{0.5f, 0xFF0F172A}}}, // low 32 bits
        {"0.7:zz", {{0.7f, 0}}},
        {"0.5:1:2", {{0.5f, 0x12}}},
        {"1e99999999999:ff", {{1.0f, 0xFF}}}, // first colon splits; the rest is hex text
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto got = colourStopsFromText (row.text);
        // Stops here on a length mismatch, because the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ (got.size(), row.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_FLOAT_EQ (got[i].position, row.expected[i].position);
            EXPECT_EQ (got[i].colour, row.expected[i].colour);
        }
    }

    // Exact equality holds because each position fits in the four decimals written. 0x00ABCDEF
    // loses its leading zeros in the text but reads back as the same number.
    const auto original = stops ({{0.0f, 0xFF0F172A}, {0.3333f, 0x00ABCDEF}, {1.0f, 0xFFFFFFFF}});
    EXPECT_EQ (colourStopsFromText (colourStopsToText (original)), original);
}

TEST (ThemeElement, RoundTrip)
{
    ThemeRegistry source;
    source.setCurrent (5);
    // Gives every slot a different value with alpha 0xF0; slot 15, for example, becomes
    // 0xF00F1E2D.
    for (int slot = 0; slot < 16; ++slot)
        source.setCustomColour (slot, 0xF0000000u + (juce::uint32) (slot * 0x010203));
    source.getCustom().noteGradient = false;
    source.getCustom().rollSpan = 1;
    // Both lists have three stops because shorter ones do not survive reading, as
    // TwoStopListsAreDroppedOnRead shows.
    source.getCustom().noteStops = {{0.0f, 0xFF000001}, {0.5f, 0xFF000002}, {1.0f, 0xFF000003}};
    source.getCustom().rollStops = {{0.0f, 0x00000001}, {0.25f, 0x80000002}, {1.0f, 0xFF000003}};

    const auto xml = writeTheme (source);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Theme");
    // The attribute order is part of the format checked here. The two stop lists come last, and
    // they are the ones left out when empty.
    const char* const order[] = {"skinIndex",          "customBg",         "customHeader",    "customAccent",
                                 "customAccent2",      "customNote",       "customGrid",      "customPlayhead",
                                 "customPlay",         "customButton",     "customNoteTop",   "customNavBar",
                                 "customLaneBg",       "customRulerBg",    "customToolbarBg", "customTopBarBg",
                                 "customNoteGradient", "customRollBottom", "customRollSpan",  "customNoteStops",
                                 "customRollStops"};
    // A fatal check, so the loop cannot run past the end of the order array.
    ASSERT_EQ (xml->getNumAttributes(), (int)std::size (order));
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), order[i]) << i;
    EXPECT_EQ (xml->getStringAttribute ("customNoteGradient"), "0");

    // Through text, as a sketch stores it.
    const auto reparsed = juce::parseXML (xml->toString());
    ASSERT_NE (reparsed, nullptr);
    ThemeRegistry target;
    readTheme (*reparsed, target);
    EXPECT_EQ (target.current, 5);
    // describe() also covers the name and grid opacities, which have no attribute; they match
    // because both registries start with the same Custom values.
    EXPECT_EQ (describe (target.getCustom()), describe (source.getCustom()));
}

TEST (ThemeElement, ColoursAreWrittenAsSignedDecimals)
{
    const ThemeRegistry r;
    const auto xml = writeTheme (r);
    // The 32-bit colour is read as a signed number: 0xFF0F172A is 4279179050, and subtracting 2^32
    // gives -15788246.
    EXPECT_EQ (xml->getStringAttribute ("customBg"), "-15788246"); // FF0F172A
    EXPECT_EQ (xml->getStringAttribute ("customNoteTop"), "0");
    EXPECT_FALSE (xml->hasAttribute ("customNoteStops")) << "empty lists are left out";
    EXPECT_FALSE (xml->hasAttribute ("customRollStops"));
}

TEST (ThemeElement, TwoStopListsAreDroppedOnRead)
{
    ThemeRegistry source;
    // Assigned directly, since setCustomNoteGradientStops would have put two stops into noteTop
    // and noteDefault and stored no list.
    source.getCustom().noteStops = {{0.0f, 1}, {1.0f, 2}};
    const auto xml = writeTheme (source);
    EXPECT_TRUE (xml->hasAttribute ("customNoteStops"));

    ThemeRegistry target;
    // Filled beforehand so the test can tell "cleared" from "left untouched": the rejected list
    // must empty the old one.
    target.getCustom().noteStops = {{0.0f, 1}, {0.5f, 2}, {1.0f, 3}};
    readTheme (*xml, target);
    EXPECT_TRUE (target.getCustom().noteStops.empty());
}

TEST (ThemeElement, ReadingRules)
{
    struct Row
    {
        const char* xml;
        int current; // expected active index (registry starts at 3)
        bool customChanged;
    };
    // An index outside the registry (40, -1) keeps the current theme, but a missing or non-numeric
    // one counts as 0 and selects the first. "7abc" is read up to the first non-digit. An element
    // with another tag is ignored completely. The last row shows that a rejected index does not
    // stop the Custom colours from being read.
    const Row rows[] = {
        {R"(<Theme skinIndex="40"/>)", 3, false},
        {R"(<Theme skinIndex="-1"/>)", 3, false},
        {R"(<Theme/>)", 0, false},
        {R"(<Theme skinIndex="7abc"/>)", 7, false},
        {R"(<Theme skinIndex="x"/>)", 0, false},
        {R"(<Other skinIndex="5" customBg="1"/>)", 3, false},
        {R"(<Theme skinIndex="40" customBg="1"/>)", 3, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.xml);
        ThemeRegistry r;
        // Starts at 3, so "kept" can be told apart from both the fallback 0 and the 7 read from
        // text.
        r.setCurrent (3);
        const auto before = describe (r.getCustom());
        readTheme (*juce::parseXML (row.xml), r);
        EXPECT_EQ (r.current, row.current);
        EXPECT_EQ (describe (r.getCustom()) != before, row.customChanged);
    }
}

TEST (ThemeElement, CustomAttributes)
{
    struct Row
    {
        const char* attributes;
        bool noteGradient;
        int rollSpan;
        juce::uint32 rollBottom;
    };
    // Each row sets one attribute, so the other columns show the defaults for absent ones:
    // gradient on, span 0, bottom 0. For the switch, "0", "no" and the empty string mean off,
    // while "T" and " yes" with its leading space mean on. Spans are clamped to 0 or 1.
    const Row rows[] = {
        {R"(customNoteGradient="0")", false, 0, 0},
        {R"(customNoteGradient="no")", false, 0, 0},
        {R"(customNoteGradient=" yes")", true, 0, 0},
        {R"(customNoteGradient="T")", true, 0, 0},
        {R"(customNoteGradient="")", false, 0, 0},
        {R"(customRollSpan="2")", true, 1, 0},
        {R"(customRollSpan="-1")", true, 0, 0},
        {R"(customRollSpan="0")", true, 0, 0},
        {R"(customRollBottom="-16777216")", true, 0, 0xFF000000},
        {R"(customRollBottom="4278190080")", true, 0, 0xFF000000},              // unsigned form too
        {R"(customRollBottom="99999999999999999999999")", true, 0, 0x00000000}, // saturates, no overflow
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.attributes);
        ThemeRegistry r;
        r.getCustom().rollBottom = 0xFF123456; // absent means 0, not "unchanged"
        // The seeds are the opposite of the defaults for absent attributes, so a value left unread
        // shows up.
        r.getCustom().rollSpan = 1;
        r.getCustom().noteGradient = false;
        const auto text = juce::String ("<Theme customBg=\"-1\" ") + row.attributes + "/>";
        readTheme (*juce::parseXML (text), r);
        // The signed decimal -1 has all 32 bits set, which is opaque white.
        EXPECT_EQ (r.getCustom().background, 0xFFFFFFFFu);
        EXPECT_EQ (r.getCustom().noteGradient, row.noteGradient);
        EXPECT_EQ (r.getCustom().rollSpan, row.rollSpan);
        EXPECT_EQ (r.getCustom().rollBottom, row.rollBottom);
        EXPECT_EQ (r.getCustom().accent, ThemeRegistry().getCustom().accent) << "absent colours stay";
    }
}

TEST (PianoColors, FollowTheActiveTheme)
{
    // The accessors below take no theme argument and read this shared registry, so the test has to
    // change global state.
    auto& registry = ThemeRegistry::instance();
    const int saved = registry.current;
    for (int index : {0, 7, 17})
    {
        registry.setCurrent (index);
        // Compared with the registry's own entry instead of fixed numbers, so editing a preset's
        // colours does not break the test.
        EXPECT_EQ (PianoColors::accent(), registry.themes[(size_t)index].accent);
        EXPECT_EQ (PianoColors::playColour(), registry.themes[(size_t)index].playColor);
        EXPECT_EQ (getThemeShadeColour (true), getThemeShadeColour (registry.themes[(size_t)index], true));
    }
    // Restored for whatever runs later in the same process. The checks above are expectations,
    // which do not return early, so a failure still reaches this line.
    registry.setCurrent (saved);
}

// Two tests of "light": the largest channel (the theme's own) and perceived brightness (the roll's
// painters). A saturated blue or red is light by the first, dark by the second.
TEST (ThemeColours, PerceivedLightnessDiffersFromTheLargestChannel)
{
    struct Case
    {
        juce::uint32 background;
        bool largestChannelLight, perceivedLight;
    };
    // Grey rows have three equal channels, so both tests agree on them. 0x7F is 127/255, or 0.498,
    // and counts as dark; 0x90 is 144/255, or 0.56, and counts as light.
    const Case cases[] = {
        { 0xFF2040FFu, true, false }, // blue: perceived 0.34
        { 0xFFFF0000u, true, false }, // red: perceived 0.49
        { 0xFF909090u, true, true },
        { 0xFF7F7F7Fu, false, false },
        { 0xFFF2F2F2u, true, true },
        { 0xFF11151Fu, false, false },
    };
    // Copied into a local, because the temporary registry is gone after this statement and a
    // reference would dangle.
    ThemeColours t = ThemeRegistry().getCustom();
    for (const auto& c : cases)
    {
        t.background = c.background;
        EXPECT_EQ (t.isLight(), c.largestChannelLight) << std::hex << c.background;
        EXPECT_EQ (isThemePerceivedLight (t), c.perceivedLight) << std::hex << c.background;
    }
}

// The mode pills: their texts and looks by state, the rectangles the paint records (none while the
// row is hidden) and the presses the snapping and tuning pills take.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/ModePills.h"
#include "settings/AppSettings.h"
#include "ui/StyleFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace quillotone;

namespace
{
    // Keeps the order of the items, so one comparison checks both which pills are present and how
    // they are arranged.
    std::vector<int> kindsOf (const std::vector<modepills::Item>& items)
    {
        std::vector<int> kinds;
        for (const auto& i : items)
            kinds.push_back (i.kind);
        return kinds;
    }
} // namespace

TEST (ModePills, TextsColoursAndDimmingFollowTheState)
{
    using namespace modepills;
    // Two different colours, so a check can tell which of the two inputs a pill took its colour
    // from.
    const juce::Colour accent (0xFF22C55Eu), play (0xFF38BDF8u);
    // Returns new inputs for each case, so a change made by one row of the table cannot reach the
    // next. Fields not set here keep their defaults, which the table relies on: 12 divisions, both
    // snaps on and the points shown.
    const auto base = [&] {
        Inputs in;
        in.accent = accent;
        in.play = play;
        in.timeSnapLabel = "1/16";
        return in;
    };
    // One change to the default inputs, and the single pill it is checked on. The text is held as
    // UTF-8 bytes and has to go through fromUTF8 before it is compared.
    struct Case
    {
        const char* name;
        std::function<void (Inputs&)> change;
        int kind;
        const char* text;
        bool dimmed;
    };
    // In the long name, "Werckmeister III M" is exactly 18 characters, and the ellipsis is added
    // after them. "Just 5-limit" has 12 and stays as it is.
    const Case cases[] = {
        {"the standard tuning", [] (Inputs&) {}, tuning, "12-TET", false},
        {"31 divisions", [] (Inputs& in) { in.edoDivisions = 31; }, tuning, "31-EDO", false},
        {"time snap on", [] (Inputs&) {}, timeSnap, "Time Snap", false},
        {"Alt held reads off", [] (Inputs& in) { in.altHeld = true; }, timeSnap, "Time Snap OFF", true},
        {"and dims the division", [] (Inputs& in) { in.altHeld = true; }, timeDivision, "1/16", true},
        {"time snap off", [] (Inputs& in) { in.timeSnapOn = false; }, timeSnap, "Time Snap OFF", true},
        {"Ctrl held: pitch snap off", [] (Inputs& in) { in.ctrlHeld = true; }, pitchSnap, "Pitch Snap OFF", true},
        {"Alt leaves pitch snap", [] (Inputs& in) { in.altHeld = true; }, pitchSnap, "Pitch Snap", false},
        {"points hidden", [] (Inputs& in) { in.showPitchPoints = false; }, points, "Points OFF", true},
        {"a long tuning name is cut to 18 characters",
         [] (Inputs& in) { in.tuningLabel = "Werckmeister III Modern"; /* 23 */ }, tuningName,
         "\xe2\x99\xab Werckmeister III M\xe2\x80\xa6", false},
        {"a short one is whole", [] (Inputs& in) { in.tuningLabel = "Just 5-limit"; }, tuningName, "\xe2\x99\xab Just 5-limit", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto in = base();
        c.change (in);
        const auto items = itemsFor (in);
        // Looks the pill up by kind, not position, because the optional pills change how many
        // items there are.
        const auto it = std::find_if (items.begin(), items.end(), [&c] (const Item& i) { return i.kind == c.kind; });
        ASSERT_NE (it, items.end());
        EXPECT_EQ (it->text, juce::String::fromUTF8 (c.text));
        EXPECT_EQ (it->dimmed, c.dimmed);
        const bool amberKind = c.kind == tuningName || c.kind == scaleLock;
        // The order of the choices matters: the tuning pill keeps the accent and the amber kinds
        // keep amber before dimming is considered. Only the remaining pills turn grey when dimmed
        // and otherwise take the play colour.
        const auto want = c.kind == tuning ? accent : amberKind ? juce::Colour (0xFFFBBF24u) : c.dimmed ? juce::Colour (0xFF64748Bu) : play;
        // The dimmed division pill has its text and dimming checked, but not its colour.
        if (c.kind != timeDivision || !c.dimmed)
        {
            EXPECT_EQ (it->colour, want);
        }
    }

    // The row's order; the tuning name and Scale Lock only when there is one, Scale Lock last.
    auto in = base();
    EXPECT_EQ (kindsOf (itemsFor (in)), (std::vector<int> {tuning, timeSnap, timeDivision, pitchSnap, points}));
    in.tuningLabel = "Pelog";
    in.scaleLockShown = true;
    EXPECT_EQ (kindsOf (itemsFor (in)), (std::vector<int> {tuning, timeSnap, timeDivision, pitchSnap, points, tuningName, scaleLock}));
}

TEST (ModePills, ThePaintRecordsEachPillAndTheSnappingPillsOpenTheSnapMenu)
{
    rollrig::RollRig rig;
    // References to the roll's live panels and state: each later paint refreshes the rectangles
    // seen here, and a press shows up in state at once.
    auto& panels = rig->getPanels();
    auto& state = rig->getState();
    // Set before the first paint, because the Scale Lock rectangle is expected among those that
    // paint records.
    state.scaleHighlight = state.scaleLockOn = true;
    const auto image = rig.paint();
    rig.savePng (image, "mode-pills.png");
    // Indexed by pill kind, with an empty rectangle for a pill that was not drawn.
    const auto& pills = panels.modePills;
    for (int kind : {modepills::tuning, modepills::timeSnap, modepills::timeDivision, modepills::pitchSnap, modepills::points,
                     modepills::scaleLock})
        EXPECT_FALSE (pills[(size_t) kind].isEmpty()) << kind;
    EXPECT_TRUE (pills[(size_t) modepills::tuningName].isEmpty()) << "no custom tuning";
    // One row, left to right, ending inside the roll on its right.
    EXPECT_LT (pills[(size_t) modepills::tuning].getRight(), pills[(size_t) modepills::timeSnap].getRight());
    EXPECT_FLOAT_EQ (pills[(size_t) modepills::tuning].getY(), pills[(size_t) modepills::scaleLock].getY());
    EXPECT_LT (pills[(size_t) modepills::scaleLock].getRight(), (float) rig.view().width);
    // The capsule is dark where the pills sit between their texts.
    const auto dot = pills[(size_t) modepills::timeSnap].getCentre().withX (pills[(size_t) modepills::timeSnap].getRight() + 1.0f);
    // Samples one pixel past the Time Snap pill's right edge and two below its top, where no text
    // falls, so the brightness is that of the background.
    EXPECT_LT (image.getPixelAt ((int) dot.x, (int) pills[(size_t) modepills::timeSnap].getY() + 2).getBrightness(), 0.15f);

    // Time Snap: the left button switches it; the right shows the snapping menu under the pill,
    // whose answer switches pitch snapping.
    const auto time = pills[(size_t) modepills::timeSnap];
    const bool timeBefore = state.timeSnapOn;
    rig.press (time.getCentre());
    rig.release (time.getCentre());
    EXPECT_NE (state.timeSnapOn, timeBefore);
    EXPECT_TRUE (rig.shownMenus.empty());
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // The click changed the pill's text to or from its longer OFF form, so the row is painted
    // again before the next press.
    rig.paint();
    rig.press (time.getCentre(), right);
    rig.release (time.getCentre());
    EXPECT_EQ (state.timeSnapOn, !timeBefore) << "the right button only shows the menu";
    ASSERT_EQ (rig.shownMenus.size(), 1u);
    EXPECT_EQ (rig.shownMenus.back().options.getMinimumWidth(), 180);
    // Keyed by item ID, so the check does not depend on where the entry stands in the menu.
    std::map<int, juce::String> labels;
    for (juce::PopupMenu::MenuItemIterator it (rig.shownMenus.back().menu); it.next();)
        labels[it.getItem().itemID] = it.getItem().text;
    // The label carries the current state, so the expected text is worked out from pitchSnapOn
    // before the choice flips it.
    EXPECT_EQ (labels[2], state.pitchSnapOn ? "Pitch Snapping  (On)" : "Pitch Snapping  (Off)");
    const bool pitchBefore = state.pitchSnapOn;
    // Answers the most recently shown menu with an item ID, in place of a user's click.
    rig.chooseMenuItem (2);
    EXPECT_NE (state.pitchSnapOn, pitchBefore);

    // The middle button switches Pitch Snap back.
    rig.paint();
    rig.press (pills[(size_t) modepills::pitchSnap].getCentre(), juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    rig.release (pills[(size_t) modepills::pitchSnap].getCentre());
    EXPECT_EQ (state.pitchSnapOn, pitchBefore);

    // The division pill: the Grid Division menu at least 160 wide, its answer the grid's division.
    rig.paint();
    rig.press (pills[(size_t) modepills::timeDivision].getCentre());
    rig.release (pills[(size_t) modepills::timeDivision].getCentre());
    // The shown menus pile up over the test: the snapping menu was the first and this is the
    // second.
    ASSERT_EQ (rig.shownMenus.size(), 2u);
    EXPECT_EQ (rig.shownMenus.back().options.getMinimumWidth(), 160);
    bool hasEighthTriplet = false;
    // The second argument makes the iterator go into submenus as well, so the entry is found at
    // whatever depth it sits. The snapping menu above was read at its top level only.
    for (juce::PopupMenu::MenuItemIterator it (rig.shownMenus.back().menu, true); it.next();)
        hasEighthTriplet |= it.getItem().itemID == 73;
    EXPECT_TRUE (hasEighthTriplet);
    rig.chooseMenuItem (73); // 1/8T
    EXPECT_TRUE (state.tripletGrid);
    EXPECT_GE (state.gridDivisionChoice, 0);

    // Points flips the setting and saves it.
    rig.paint();
    // The settings object is shared by the whole process, so the old value is kept here and put
    // back after the check. Otherwise tests that run later would see the points flipped.
    auto& settings = AppSettings::instance();
    const bool shown = settings.showPitchPoints;
    rig.press (pills[(size_t) modepills::points].getCentre());
    rig.release (pills[(size_t) modepills::points].getCentre());
    EXPECT_NE (settings.showPitchPoints, shown);
    // Reads the file straight after the release, so the save must be finished by then. The match
    // is on raw text and needs exactly one space after the colon.
    EXPECT_TRUE (AppSettings::getSettingsFile().loadFileAsString().contains (juce::String ("\"showPitchPoints\": ") + (shown ? "false" : "true")));
    settings.showPitchPoints = shown;

    // Scale Lock opens the scale highlight dialog.
    rig.paint();
    rig.press (pills[(size_t) modepills::scaleLock].getCentre());
    rig.release (pills[(size_t) modepills::scaleLock].getCentre());
    EXPECT_EQ (rig->getKeys().commandLog.back(), "openScaleHighlightDialog");

    // Hidden (the Perform tool, the expression panel open): nothing recorded, a press there opens nothing.
    for (const auto& hide : {std::function<void()> ([&] { state.currentTool = 6; }),
                             std::function<void()> ([&] { state.currentTool = 0; state.expressionPanelOpen = true; })})
    {
        // The second case sets the tool back to 0 first, so that the open expression panel is the
        // only thing hiding the row.
        hide();
        rig.paint();
        // Painting a hidden row has to empty the rectangles of the previous paint, or presses
        // would still land on pills that are no longer drawn.
        for (const auto& r : pills)
            EXPECT_TRUE (r.isEmpty());
        // Taken just before the press, because the list still holds the menus shown earlier in the
        // test.
        const auto menus = rig.shownMenus.size();
        rig.press (time.getCentre());
        rig.release (time.getCentre());
        EXPECT_EQ (rig.shownMenus.size(), menus);
    }
}

TEST (ModePills, EverySignTheFacesLackIsDrawnFromTheFallbackFace)
{
    // The signs this roll's texts use; the faces' own glyph check decides which are marks.
    const juce::juce_wchar signs[] = {0x266B, 0x2026, 0x21A9, 0x2605, 0x2713, 0x00D7, 0x00B1, 0x00A2, 0x00B7, 0x266A};
    // Two families in three weights each. The size plays no part in the glyph check, which asks
    // the typeface.
    const juce::Font faces[] = {juraMediumFont (12.0f), juraSemiBoldFont (12.0f), juraBoldFont (12.0f),
                                sairaRegularFont (12.0f), sairaSemiBoldFont (12.0f), sairaBoldFont (12.0f)};
    // Counts the pixels with alpha above 40, leaving out faint antialiased edges. It works on
    // images that start out transparent, where any alpha comes from the drawing.
    const auto inked = [] (const juce::Image& image) {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 40 ? 1 : 0;
        return n;
    };
    int lacking = 0;
    for (const auto c : signs)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c));
        // One face without the glyph is enough to make the sign a mark, even if the other five
        // have it. The sign then comes from the fallback face in whichever face the text is set.
        bool anyLacks = false;
        for (const auto& font : faces)
            anyLacks |= !faceHasGlyph (*font.getTypefacePtr(), c);
        EXPECT_EQ (isFallbackMark (c), anyLacks);
        lacking += anyLacks ? 1 : 0;

        // Through the marks routine every sign leaves ink, in the pills' face too.
        juce::Image image (juce::Image::ARGB, 40, 24, true);
        {
            // The inner scope ends the graphics context before the pixels are read, so any pending
            // drawing has reached the image.
            juce::Graphics g (image);
            drawTextWithMarks (g, juce::String::charToString (c), juraSemiBoldFont (16.0f), juce::Colours::white, {0, 0, 40, 24},
                               juce::Justification::centred);
        }
        EXPECT_GT (inked (image), 1);
    }
    EXPECT_GE (lacking, 5) << "the note signs, the arrow, the star and the tick are not in the faces";
    // An ordinary letter must stay with the text's own face, which rules out a check that calls
    // everything a mark.
    EXPECT_FALSE (isFallbackMark ('A'));

    // Plain drawText of a lacking sign in the face alone draws something else (blank or the face's
    // missing-glyph box); the marks routine draws the sign.
    juce::Image plain (juce::Image::ARGB, 40, 24, true);
    {
        // Same size, face, colour, area and justification as the marked image below, so a
        // difference between the two comes from the glyph drawn.
        juce::Graphics g (plain);
        g.setColour (juce::Colours::white);
        g.setFont (juraSemiBoldFont (16.0f));
        g.drawText (juce::String::charToString ((juce::juce_wchar) 0x266B), juce::Rectangle<int> (0, 0, 40, 24), juce::Justification::centred);
    }
    juce::Image marked (juce::Image::ARGB, 40, 24, true);
    {
        juce::Graphics g (marked);
        drawTextWithMarks (g, juce::String::charToString ((juce::juce_wchar) 0x266B), juraSemiBoldFont (16.0f), juce::Colours::white,
                           {0, 0, 40, 24}, juce::Justification::centred);
    }
    int differing = 0;
    // The alpha values are widened to int before subtracting, so the difference can go negative
    // and abs works as intended. A pixel counts when it differs by more than 60 of 255, and more
    // than 10 of the 960 pixels must.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            differing += std::abs (marked.getPixelAt (x, y).getAlpha() - plain.getPixelAt (x, y).getAlpha()) > 60 ? 1 : 0;
    EXPECT_GT (differing, 10);
}

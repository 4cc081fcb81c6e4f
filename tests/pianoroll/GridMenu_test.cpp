// The grid division menu as the roll shows it (right click on empty grid, through the menu
// presenter): its labels and ticks per grid state, and what each answer changes.
#include "pianoroll/RollRig.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <map>

using namespace quillotone;

namespace
{
    // Menu items are flattened into a map from id to text and tick, so the tests can look them up
    // wherever they sit in the submenus. GridRoll opens the menu with a simulated right click and
    // answers it through the rig. One test sets the grid state and reads the labels and ticks that
    // follow; the other answers with ids and reads back the state and the settings file.
    // AppSettings is one shared object, so a value left changed here would carry into later tests.
    struct Item
    {
        juce::String text;
        bool ticked = false;
    };

    // Every item of the shown menu and its submenus, by id.
    std::map<int, Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::map<int, Item> out;
        // The second argument makes the iterator descend into submenus, so their items arrive in
        // the same loop.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();
            // Separators and headers have id 0, and the row that opens a submenu is not an answer
            // itself, so neither is stored.
            if (item.itemID != 0 && item.subMenu == nullptr)
                out[item.itemID] = {item.text, item.isTicked};
        }
        return out;
    }

    struct GridRoll
    {
        // Must stay declared before state: members are initialised in declaration order, and state
        // is bound through rig.
        rollrig::RollRig rig;
        RollState& state = rig->getState();

        GridRoll()
        {
            // Without this, a mode left in the shared settings by an earlier test would decide
            // what the right click in open() does.
            AppSettings::instance().rightClickMode = 0;
            rig->getMenus().isShowing = [] { return true; };
        }

        // Opens the canvas menu on empty grid and returns its items.
        std::map<int, Item> open()
        {
            const auto empty = rig.at (5.0, 72);
            rig.press (empty, juce::ModifierKeys::rightButtonModifier);
            rig.release (empty);
            // An ASSERT cannot be used in a function that returns a value, so the next line
            // returns an empty map instead of calling back() on an empty list.
            EXPECT_FALSE (rig.shownMenus.empty());
            return rig.shownMenus.empty() ? std::map<int, Item> {} : itemsOf (rig.shownMenus.back().menu);
        }

        // The menu is opened anew for each answer, so the id goes to a menu built from the current
        // state.
        void answer (int id)
        {
            open();
            rig.chooseMenuItem (id);
        }
    };

    // Both ends of the range count. The ids come out in ascending order because the map is walked
    // by key, so the result can be compared directly with a written-out list.
    std::vector<int> ticked (const std::map<int, Item>& items, int from, int to)
    {
        std::vector<int> out;
        for (const auto& [id, item] : items)
            if (id >= from && id <= to && item.ticked)
                out.push_back (id);
        return out;
    }
} // namespace

TEST (GridMenu, LabelsAndTicksFollowTheGridState)
{
    GridRoll g;
    const auto items = g.open();
    const std::map<int, const char*> labels {{60, "Auto  (follows zoom)"}, {59, "Auto triplet"}, {91, "Sparse  (finer lines later)"},
                                             {92, "Normal"}, {93, "Dense  (1/16 sooner)"}, {61, "Bar"}, {62, "1/4  (beat)"},
                                             {66, "1/64"}, {73, "1/8T"}, {76, "1/64T"}, {81, "1/4D  (dotted)"}, {84, "1/32D"}};
    for (const auto& [id, text] : labels)
    {
        // Stops the test on a missing id; the at() below would throw instead.
        ASSERT_TRUE (items.count (id)) << id;
        EXPECT_EQ (items.at (id).text, text) << id;
    }

    struct State
    {
        int index;
        bool triplet, dotted;
        int density;
        std::vector<int> ticks; // among 59..84
    };
    // Straight divisions tick 61 + index, triplets 71 + index and dotted ones 80 + index: index 3
    // gives 64 straight and 74 as a triplet, and index 4 dotted gives 84. Index -1 is automatic
    // and stands apart, with 60 for straight and 59 for triplet. One tick per row means that a
    // leftover tick from another group fails too.
    const State states[] = {{-1, false, false, 1, {60}}, {-1, true, false, 0, {59}}, {0, false, false, 2, {61}},
                            {3, false, false, 1, {64}},  {3, true, false, 1, {74}},  {5, true, false, 1, {76}},
                            {1, false, true, 1, {81}},   {4, false, true, 1, {84}}};
    for (const auto& s : states)
    {
        SCOPED_TRACE (juce::String (s.index) + (s.triplet ? " triplet" : "") + (s.dotted ? " dotted" : ""));
        g.state.gridDivisionChoice = s.index;
        g.state.tripletGrid = s.triplet;
        g.state.dottedGrid = s.dotted;
        AppSettings::instance().autoGridDensity = s.density;
        // The menu is reopened after each change, so the ticks must come from the state at that
        // moment.
        const auto shown = g.open();
        EXPECT_EQ (ticked (shown, 59, 84), s.ticks);
        EXPECT_EQ (ticked (shown, 91, 93), std::vector<int> {91 + s.density});
    }
    AppSettings::instance().autoGridDensity = 1;
}

TEST (GridMenu, AnswersSetTheGridAndSnappingTheDensityIsStoredAndUnknownIdsDoNothing)
{
    GridRoll g;
    auto& s = g.state;

    // 1/16T: index 3 on the triplet grid, snapping switched on.
    s.timeSnapOn = false;
    g.answer (74);
    EXPECT_EQ (s.gridDivisionChoice, 3);
    EXPECT_TRUE (s.tripletGrid);
    EXPECT_FALSE (s.dottedGrid);
    EXPECT_TRUE (s.timeSnapOn);
    // Index 3 is four steps to the beat; a triplet fits three steps in the time of two, so 4 * 3 /
    // 2 = 6.
    EXPECT_EQ (g.rig->getGridDivisions(), 6);

    // The grid kind alone: the division stays.
    struct Kind
    {
        int id;
        bool triplet;
    };
    for (const auto& k : {Kind {1, false}, Kind {2, true}})
    {
        SCOPED_TRACE (k.id);
        s.gridDivisionChoice = 4;
        s.dottedGrid = true;
        // The flags start opposite to what the answer should leave, so an answer that did nothing
        // would fail. For id 1, triplet starts true and must become false.
        s.tripletGrid = !k.triplet;
        s.timeSnapOn = false;
        g.answer (k.id);
        EXPECT_EQ (s.gridDivisionChoice, 4);
        EXPECT_EQ (s.tripletGrid, k.triplet);
        EXPECT_FALSE (s.dottedGrid);
        EXPECT_TRUE (s.timeSnapOn);
    }

    // Dense: density 2 and detail 1.6 in the settings file; snapping left as it was.
    s.timeSnapOn = false;
    g.answer (93);
    EXPECT_FALSE (s.timeSnapOn);
    // The file is read straight after the answer, so the choice must already have been written and
    // not just kept in memory.
    const auto stored = juce::JSON::parse (AppSettings::getSettingsFile().loadFileAsString());
    ASSERT_TRUE (stored.isObject()) << AppSettings::getSettingsFile().getFullPathName();
    // The fallbacks, -1 here and 0.0 below, are values the checks reject, so a missing key fails
    // as well.
    EXPECT_EQ ((int) stored.getProperty ("autoGridDensity", -1), 2);
    EXPECT_NEAR ((double) stored.getProperty ("gridDetail", 0.0), 1.6, 1e-6);
    EXPECT_TRUE (AppSettings::getSettingsFile().isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));

    // 0 (the menu dismissed) and an id outside the table change nothing.
    s.gridDivisionChoice = 2;
    s.tripletGrid = false;
    s.dottedGrid = false;
    s.timeSnapOn = false;
    const auto fileBefore = AppSettings::getSettingsFile().loadFileAsString();
    // 77 and 85 come right after the last triplet and dotted ids used above, 76 and 84, and 94
    // right after the densities, which would expose a range check that is one too wide.
    for (const int id : {0, 77, 85, 94, 999})
    {
        SCOPED_TRACE (id);
        g.answer (id);
        EXPECT_EQ (s.gridDivisionChoice, 2);
        EXPECT_FALSE (s.tripletGrid || s.dottedGrid || s.timeSnapOn);
        EXPECT_EQ (AppSettings::getSettingsFile().loadFileAsString(), fileBefore);
    }
    AppSettings::instance().autoGridDensity = 1;
    AppSettings::instance().gridDetail = 1.0f;
}

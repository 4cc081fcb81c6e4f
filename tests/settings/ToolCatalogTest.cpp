/*
 * Pins down the tool and modifier shortcut table through its public calls, with the shipped
 * defaults as the starting point. A tool has a primary and an alternate key, stored as lower-case
 * character codes with 0 meaning no key. A modifier binding stores a small code that is compared
 * with mouse flags. Edits go through calls that take a key away from other tools, while loading
 * and plain setting leave duplicates in place. Saving writes just the entries that differ from the
 * defaults, in a form that loading must read back to the same bindings.
 */
#include "settings/ToolCatalog.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <set>

// The catalog takes raw modifier flags from mouse events; they must mean what the framework means.
static_assert ((int)ToolCatalog::shiftFlag == (int)juce::ModifierKeys::shiftModifier);
static_assert ((int)ToolCatalog::ctrlFlag == (int)juce::ModifierKeys::ctrlModifier);
static_assert ((int)ToolCatalog::altFlag == (int)juce::ModifierKeys::altModifier);

namespace
{
    juce::var json (const char* text)
    {
        // Malformed text gives a void value rather than an error, so a typo in a test row would
        // quietly hand the loader no data at all.
        return juce::JSON::parse (juce::String (text));
    }

    ToolCatalog::KeyInput typed (juce::juce_wchar c, bool ctrl = false)
    {
        return {c, ctrl};
    }
} // namespace

TEST (ToolCatalog, FreshCatalogLabelsAndNames)
{
    const ToolCatalog catalog;
    struct Row
    {
        int id;
        const char* keyLabel;
        const char* keysLabel;
        const char* name;
        const char* category;
    };
    // The keys label joins primary and alternate with a slash, so Help with '/' and '?' reads
    // "//?". A tool without an alternate shows its primary alone, and one without keys shows an
    // empty text.
    const Row rows[] = {
        {0, "V", "V/M", "Pencil", "Tools"},
        {2, "", "", "Perform", "Tools"},
        {3, "E", "E/H", "Select", "Tools"},
        {18, "`", "`", "Scan Layer A/B", "View"},
        {19, "/", "//?", "Help", "View"},
        {22, "Y", "Y", "Equation", "Editing"},
        {23, "", "", "Repeat Timing Adjust", "Editing"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        EXPECT_EQ (catalog.getToolKeyLabel (row.id), row.keyLabel);
        EXPECT_EQ (catalog.getToolKeysLabel (row.id), row.keysLabel);
        EXPECT_EQ (catalog.getToolName (row.id), row.name);
        EXPECT_EQ (catalog.getTool (row.id).category, row.category);
        EXPECT_EQ (catalog.getTool (row.id).id, row.id);
    }
    // Ids run up to 23 but 20 has no entry, which is why the count is 23 and not 24. An id is
    // therefore not an index into a dense list.
    EXPECT_EQ (catalog.tools.size(), 23u);
    EXPECT_EQ (catalog.defaultTools.size(), 23u);
}

TEST (ToolCatalog, MissingIdsGiveTheEmptyEntry)
{
    const ToolCatalog catalog;
    // 20 is the gap inside the range, 24 lies just past its end, and 99 and -1 are far outside.
    // Each must read as an entry without keys, and it counts as default because there is nothing
    // that could differ.
    for (int id : {20, 24, 99, -1})
    {
        SCOPED_TRACE (id);
        const auto& tool = catalog.getTool (id);
        EXPECT_EQ (tool.key, 0);
        EXPECT_EQ (tool.altKey, 0);
        EXPECT_FALSE (tool.ignoredWithCtrl);
        EXPECT_TRUE (tool.name.isEmpty());
        EXPECT_TRUE (catalog.getToolKeysLabel (id).isEmpty());
        EXPECT_TRUE (catalog.isToolKeyDefault (id));
        EXPECT_FALSE (catalog.matchesKey (id, typed ('v')));
    }
    // Bindings exist for 0 and 1. Even with all three flags down, a missing binding must not
    // report itself as held, or a stray id would trigger an action.
    EXPECT_TRUE (catalog.getBinding (5).name.isEmpty());
    EXPECT_FALSE (catalog.isModifierHeld (5, ToolCatalog::ctrlFlag | ToolCatalog::altFlag | ToolCatalog::shiftFlag));
    EXPECT_TRUE (catalog.isModifierDefault (5));
    EXPECT_FALSE (catalog.modifierConflicts (5));
}

TEST (ToolCatalog, BindingIds)
{
    // These texts are the member names used in the stored settings, so changing one would orphan
    // what users have saved. Id 20 still has a name although the catalog holds no tool for it, so
    // a name does not prove that an entry exists.
    const std::pair<int, const char*> rows[] = {
        {0, "toolPencil"},     {6, "toolStamp"},           {7, "quickJoin"}, {18, "toggleScanAB"}, {19, "toggleHelp"},
        {20, "openLFODialog"}, {23, "repeatTimingAdjust"}, {24, "unknown"},  {-1, "unknown"},
    };
    for (const auto& [id, name] : rows)
        EXPECT_EQ (toolBindingId (id), name) << id;

    EXPECT_EQ (modifierBindingId (0), "highlightSelect");
    EXPECT_EQ (modifierBindingId (1), "addPitchPoints");
    EXPECT_EQ (modifierBindingId (2), "unknown");
}

TEST (ToolCatalog, MatchingKeyPresses)
{
    const ToolCatalog catalog;
    struct Row
    {
        int id;
        juce::juce_wchar c;
        bool ctrl;
        bool expected;
    };
    // Typed characters are folded to lower case before comparison: 'V' becomes 'v' and matches
    // Pencil. Ctrl matters just for tools marked as ignored with Ctrl, so the same press of 'p'
    // passes without it and fails with it.
    const Row rows[] = {
        {1, 'p', false, true},                          // Point
        {1, 'p', true, false},                          // Point is ignored with Ctrl
        {0, 'v', true, true},                           // Pencil still answers with Ctrl
        {0, 'V', false, true},                          // typed upper case
        {0, 'M', false, true},                          // alternate key, upper case
        {0, 'x', false, false}, {19, '?', false, true}, // Help through its alternate key
        {19, '/', false, true},                         // ... and its primary key
        {2, 0, false, false},                           // Perform has no key; NUL must not match "no key"
        {3, 'h', false, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ (catalog.matchesKey (row.id, typed (row.c, row.ctrl)), row.expected)
            << "tool " << row.id << " char " << (int)row.c << " ctrl " << row.ctrl;
}

TEST (ToolCatalog, AlternateKeyAloneMatches)
{
    ToolCatalog catalog;
    // Clearing touches the primary slot and leaves the alternate 'm' working. The cleared slot
    // holds 0, so a typed NUL has to be refused before the comparison or it would match. The label
    // keeps its slash, "/M", to show that the remaining key is the alternate.
    catalog.clearToolKey (0);
    EXPECT_TRUE (catalog.matchesKey (0, typed ('m')));
    EXPECT_FALSE (catalog.matchesKey (0, typed ('v')));
    EXPECT_FALSE (catalog.matchesKey (0, typed (0)));
    EXPECT_EQ (catalog.getToolKeysLabel (0), "/M");
}

TEST (ToolCatalog, AssigningAKeyTakesItFromOtherTools)
{
    ToolCatalog catalog;
    // The capital is stored as 'v', and Pencil's primary drops to 0 while its alternate 'm'
    // survives. Both tools now differ from their defaults, though just one of them was edited by
    // name.
    catalog.assignToolKey (4, 'V'); // Cut takes Pencil's key

    EXPECT_EQ (catalog.getTool (4).key, 'v');
    EXPECT_EQ (catalog.getTool (0).key, 0);
    EXPECT_EQ (catalog.getTool (0).altKey, 'm');
    EXPECT_TRUE (catalog.matchesKey (0, typed ('m')));
    EXPECT_FALSE (catalog.matchesKey (0, typed ('v')));
    EXPECT_TRUE (catalog.matchesKey (4, typed ('v')));
    EXPECT_FALSE (catalog.isToolKeyDefault (0));
    EXPECT_FALSE (catalog.isToolKeyDefault (4));
    EXPECT_TRUE (catalog.isToolKeyDefault (1));

    catalog.assignToolAltKey (5, 'e'); // Brush's alternate takes Select's primary
    EXPECT_EQ (catalog.getTool (5).altKey, 'e');
    EXPECT_EQ (catalog.getTool (3).key, 0);
    EXPECT_EQ (catalog.getTool (3).altKey, 'h');

    // Select lost 'e' to Brush above and now loses 'h' too, which leaves it with no key. Taking a
    // key has to look at both slots of the other tools, not just at the slot of the same kind.
    catalog.assignToolKey (6, 'h'); // Stamp takes Select's alternate key
    EXPECT_EQ (catalog.getTool (6).key, 'h');
    EXPECT_EQ (catalog.getTool (3).altKey, 0);
    EXPECT_FALSE (catalog.matchesKey (3, typed ('h')));

    // No character is held by two tools afterwards.
    std::map<int, std::set<int>> holders;
    // Maps each character to the ids that hold it. Slots with 0 are skipped because several tools
    // may have no key, and a set is used so that one tool holding a character in both slots counts
    // once.
    for (const auto& [id, tool] : catalog.tools)
        for (int k : {tool.key, tool.altKey})
            if (k != 0)
                holders[k].insert (id);
    for (const auto& [k, ids] : holders)
        EXPECT_EQ (ids.size(), 1u) << (char)k;
}

TEST (ToolCatalog, AlternateKeysTakeTheirCharacterFromEveryOtherToolAndSetKeyDoesNot)
{
    ToolCatalog catalog;
    // setToolKey stores the character as given and leaves it where it was: two tools hold "k".
    catalog.setToolKey (5, 'k');
    // Tool 11 has 'k' by default, so both now hold it. The assignment that follows must clear it
    // from both holders; stopping at the first match would leave one of them behind.
    EXPECT_EQ (catalog.getTool (5).key, 'k');
    EXPECT_EQ (catalog.getTool (11).key, 'k');
    catalog.assignToolAltKey (3, 'K');
    EXPECT_EQ (catalog.getTool (3).altKey, 'k');
    EXPECT_EQ (catalog.getTool (5).key, 0);
    EXPECT_EQ (catalog.getTool (11).key, 0);
    EXPECT_EQ (catalog.getTool (3).key, 'e') << "the tool's own primary key stays";

    // A tool with only an alternate key fires on it in either case, unless it is plain-only and
    // Ctrl is held.
    catalog.clearToolKey (1);
    // Assigning an alternate does not refill the cleared primary, so 'x' is the tool's one key
    // here. The Ctrl rule belongs to the tool and covers the alternate slot as well.
    catalog.assignToolAltKey (1, 'x');
    EXPECT_TRUE (catalog.matchesKey (1, typed ('X')));
    EXPECT_FALSE (catalog.matchesKey (1, typed ('X', true))) << "Point ignores its keys with Ctrl";
    catalog.clearToolKey (0);
    catalog.assignToolAltKey (0, 'q');
    EXPECT_TRUE (catalog.matchesKey (0, typed ('Q', true))) << "Pencil keeps its keys with Ctrl";
    EXPECT_FALSE (catalog.checkKeyAssignable (0, ' ').valid);
}

TEST (ToolCatalog, OwnOtherSlotIsNotExamined)
{
    ToolCatalog catalog;
    // Select starts as 'e' and 'h'. Taking 'h' as primary searches the other tools but skips
    // Select itself, so its alternate stays 'h' and the label becomes "H/H".
    catalog.assignToolKey (3, 'H');
    EXPECT_EQ (catalog.getTool (3).key, 'h');
    EXPECT_EQ (catalog.getTool (3).altKey, 'h');
    EXPECT_EQ (catalog.getToolKeysLabel (3), "H/H");
}

TEST (ToolCatalog, AssigningToAMissingIdChangesNothing)
{
    ToolCatalog catalog;
    // The id has to be checked before the key is taken from others: 'v' belongs to Pencil, and it
    // must not lose it to a tool that does not exist.
    catalog.assignToolKey (20, 'v');
    catalog.assignToolAltKey (99, 'm');
    catalog.clearToolKey (99);
    catalog.clearToolAltKey (20);
    for (const auto& [id, tool] : catalog.tools)
        EXPECT_TRUE (catalog.isToolKeyDefault (id)) << id;
    // Guards against a map lookup that inserts as a side effect, which would create an entry for
    // 20 and show up in the tool list.
    EXPECT_EQ (catalog.tools.count (20), 0u);
}

TEST (ToolCatalog, CheckingANewKey)
{
    const ToolCatalog catalog;
    // NUL, tab, line feed and space are refused as keys. The result names 24 as the other tool,
    // which stands for "none"; 0 could not serve because it is Pencil's id.
    for (juce::juce_wchar c : {0, 9, 10, 32})
    {
        const auto r = catalog.checkKeyAssignable (4, c);
        EXPECT_FALSE (r.valid) << (int)c;
        EXPECT_FALSE (r.taken);
        EXPECT_EQ (r.otherToolId, 24);
    }

    // A taken key is still valid: the check reports the holder so that a caller can ask first, and
    // assigning would then take it away. The capital 'V' finds the stored 'v'.
    const auto takenV = catalog.checkKeyAssignable (4, 'V');
    EXPECT_TRUE (takenV.valid);
    EXPECT_TRUE (takenV.taken);
    EXPECT_EQ (takenV.otherToolId, 0);
    EXPECT_EQ (takenV.otherToolName, "Pencil");

    // '?' is Help's alternate, so the search covers both slots.
    const auto takenAlt = catalog.checkKeyAssignable (0, '?');
    EXPECT_TRUE (takenAlt.taken);
    EXPECT_EQ (takenAlt.otherToolId, 19);

    const auto freeQ = catalog.checkKeyAssignable (4, 'Q');
    EXPECT_TRUE (freeQ.valid);
    EXPECT_FALSE (freeQ.taken);
    EXPECT_EQ (freeQ.otherToolId, 24);
    EXPECT_TRUE (freeQ.otherToolName.isEmpty());

    // The tool being rebound does not conflict with itself.
    EXPECT_FALSE (catalog.checkKeyAssignable (0, 'm').taken);
}

TEST (ToolCatalog, LoadingShortcuts)
{
    struct Row
    {
        const char* text;
        int key;
        int alt;
    };
    // The first character of a text counts, in lower case, so "Qx" gives 'q'. The two members
    // differ when absent: without "alt" the default stays, but an object without "key" clears the
    // primary. That is why the row with a null alternate ends at 0 and 0.
    const Row rows[] = {
        {R"({"toolPencil":{"key":"Qx"}})", 'q', 'm'},    // alt absent keeps the default
        {R"({"toolPencil":{"key":"","alt":""}})", 0, 0}, // empty texts clear both
        {R"({"toolPencil":{"alt":null}})", 0, 0},        // missing key, null alt
        {R"({"toolPencil":"v"})", 'v', 'm'},             // not an object: unchanged
        {R"({"toolPencil":{"key":"z","alt":"Y"}})", 'z', 'y'},
        {R"([1,2])", 'v', 'm'},                  // not an object at all
        {R"({"pencil":{"key":"z"}})", 'v', 'm'}, // unknown member name
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        ToolCatalog catalog;
        catalog.loadShortcuts (json (row.text));
        EXPECT_EQ (catalog.getTool (0).key, row.key);
        EXPECT_EQ (catalog.getTool (0).altKey, row.alt);
    }

    // A hand-edited file may bind one character twice: both tools then answer to it.
    ToolCatalog catalog;
    // Loading stores what the file says and does not take the key from Pencil, unlike
    // assignToolKey, which would have cleared it.
    catalog.loadShortcuts (json (R"({"toolCut":{"key":"v"}})"));
    EXPECT_TRUE (catalog.matchesKey (0, typed ('v')));
    EXPECT_TRUE (catalog.matchesKey (4, typed ('v')));
}

TEST (ToolCatalog, LoadingModifiers)
{
    // Names are matched in exact lower case. Anything else that is present, such as "SHIFT", null
    // or an empty text, falls back to code 0.
    const std::pair<const char*, int> rows[] = {
        {R"({"highlightSelect":"SHIFT"})", 0}, {R"({"highlightSelect":"shift"})", 2},
        {R"({"highlightSelect":"alt"})", 1},   {R"({"highlightSelect":"rawctrl"})", 3},
        {R"({"highlightSelect":"ctrl"})", 0},  {R"({"highlightSelect":null})", 0},
        {R"({"highlightSelect":""})", 0},
    };
    for (const auto& [text, expected] : rows)
    {
        ToolCatalog catalog;
        // Starting from 2 makes the fallback visible: a result of 0 can then come from the loader
        // alone and not from the untouched default.
        catalog.setModifier (0, 2);
        catalog.loadModifiers (json (text));
        EXPECT_EQ (catalog.getBinding (0).modifier, expected) << text;
        EXPECT_EQ (catalog.getBinding (1).modifier, 1) << text; // absent: untouched
    }
}

TEST (ToolCatalog, ModifierLabelsAndHeldFlags)
{
    ToolCatalog catalog;
    EXPECT_EQ (catalog.getBinding (0).name, "Highlight Select");
    EXPECT_EQ (catalog.getBinding (1).hint, "Click on note to place pitch point");

    struct Row
    {
        int code;
        const char* label;
        int satisfiedBy; // flag that satisfies the code, 0 for none
    };
    // Codes 0 and 3 share both the label and the flag, so the label cannot be used to tell them
    // apart. Code 7 is unknown: it shows "?" and no flag satisfies it.
    const Row rows[] = {
        {0, "Ctrl", ToolCatalog::ctrlFlag},
        {1, "Alt", ToolCatalog::altFlag},
        {2, "Shift", ToolCatalog::shiftFlag},
        {3, "Ctrl", ToolCatalog::ctrlFlag},
        {7, "?", 0},
    };
    const int allFlags[] = {ToolCatalog::ctrlFlag, ToolCatalog::altFlag, ToolCatalog::shiftFlag};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.code);
        catalog.setModifier (0, row.code);
        EXPECT_EQ (getBindingModifierLabel (catalog.getBinding (0)), row.label);
        for (int flag : allFlags)
            EXPECT_EQ (catalog.isModifierHeld (0, flag), flag == row.satisfiedBy) << flag;
        // With no flags down nothing counts as held, including for the unknown code, whose lack of
        // a flag must not be matched by an empty mask.
        EXPECT_FALSE (catalog.isModifierHeld (0, 0));
    }
}

TEST (ToolCatalog, ModifierConflicts)
{
    ToolCatalog catalog;
    EXPECT_FALSE (catalog.hasModifierConflicts());
    // Binding 1 is on Alt by default, so moving binding 0 there makes both report a conflict.
    // Being in conflict and being default are separate: binding 1 was not changed and still counts
    // as default.
    catalog.setModifier (0, ToolCatalog::modAlt);
    EXPECT_TRUE (catalog.hasModifierConflicts());
    EXPECT_TRUE (catalog.modifierConflicts (0));
    EXPECT_TRUE (catalog.modifierConflicts (1));
    EXPECT_FALSE (catalog.isModifierDefault (0));
    EXPECT_TRUE (catalog.isModifierDefault (1));

    // Ctrl and raw Ctrl are different stored codes, so they do not conflict by code.
    catalog.setModifier (0, ToolCatalog::modRawCtrl);
    catalog.setModifier (1, ToolCatalog::modCtrl);
    EXPECT_FALSE (catalog.hasModifierConflicts());
}

TEST (ToolCatalog, ResetRestoresEveryDefault)
{
    ToolCatalog catalog;
    // This also strips Pencil of 'v', so the reset has to restore tools that were changed
    // indirectly as well as the one named here.
    catalog.assignToolKey (4, 'v');
    catalog.clearToolAltKey (19);
    catalog.setModifier (0, 2);
    catalog.setModifier (1, 0);
    catalog.resetToDefaults();

    // The range runs past both ends and over the gap at 20, where missing ids must count as
    // default too.
    for (int id = -1; id <= 25; ++id)
        EXPECT_TRUE (catalog.isToolKeyDefault (id)) << id;
    EXPECT_TRUE (catalog.isModifierDefault (0));
    EXPECT_TRUE (catalog.isModifierDefault (1));
    EXPECT_EQ (catalog.getToolKeysLabel (0), "V/M");
    EXPECT_EQ (catalog.defaultTools.size(), 23u);
}

TEST (ToolCatalog, PersistentFormsHoldOnlyChangedEntries)
{
    ToolCatalog catalog;
    // Void means nothing to store, which a caller can tell apart from an object without members.
    EXPECT_TRUE (catalog.makeShortcutsValue().isVoid());
    EXPECT_TRUE (catalog.makeModifiersValue().isVoid());

    catalog.clearToolAltKey (3);
    catalog.setModifier (1, ToolCatalog::modRawCtrl);
    const auto shortcuts = catalog.makeShortcutsValue();
    const auto modifiers = catalog.makeModifiersValue();

    ASSERT_NE (shortcuts.getDynamicObject(), nullptr);
    EXPECT_EQ (shortcuts.getDynamicObject()->getProperties().size(), 1);
    // The unchanged primary is written along with the cleared alternate, because the loader reads
    // a missing "key" as no key and Select would lose 'e'.
    EXPECT_EQ (shortcuts["toolSelect"]["key"].toString(), "e");
    // The empty text has to be present: leaving "alt" out would make the loader keep the default
    // 'h' and undo the clearing.
    EXPECT_TRUE (shortcuts["toolSelect"].hasProperty ("alt"));
    EXPECT_EQ (shortcuts["toolSelect"]["alt"].toString(), "");
    EXPECT_EQ (modifiers["addPitchPoints"].toString(), "rawctrl");
    EXPECT_FALSE (modifiers.hasProperty ("highlightSelect"));

    // Reading the forms back into a fresh catalog gives the same bindings.
    ToolCatalog reloaded;
    reloaded.loadShortcuts (shortcuts);
    reloaded.loadModifiers (modifiers);
    EXPECT_EQ (reloaded.getTool (3).key, 'e');
    EXPECT_EQ (reloaded.getTool (3).altKey, 0);
    EXPECT_EQ (reloaded.getBinding (1).modifier, ToolCatalog::modRawCtrl);
}

// The roll's names for the key and binding queries.
TEST (ToolCatalog, RollKeyAndBindingQueries)
{
    ToolCatalog catalog;
    struct Row { int id; bool binding, alt; const char* altText; };
    // A tool counts as bound when it has a key: Equation has a primary and no alternate, Perform
    // has neither, and 99 does not exist.
    for (const auto& row : { Row { 0, true, true, "M" }, Row { 2, false, false, "" }, Row { 22, true, false, "" },
                             Row { 99, false, false, "" } })
    {
        SCOPED_TRACE (row.id);
        EXPECT_EQ (catalog.hasBinding (row.id), row.binding);
        EXPECT_EQ (catalog.hasToolAltKey (row.id), row.alt);
        EXPECT_EQ (catalog.getToolAltKeyText (row.id), row.altText);
    }
    EXPECT_TRUE (catalog.isBindingModifierHeld (0, ToolCatalog::ctrlFlag));
    EXPECT_FALSE (catalog.isBindingModifierHeld (0, ToolCatalog::altFlag));
    EXPECT_TRUE (catalog.isBindingDefault (1));
    EXPECT_FALSE (catalog.hasAnyBindingConflict());
    EXPECT_EQ (catalog.getConflictingActionLabel (0), "");
    catalog.setModifier (1, ToolCatalog::modCtrl); // both on Ctrl now
    EXPECT_FALSE (catalog.isBindingDefault (1));
    EXPECT_TRUE (catalog.hasBindingConflict (0));
    EXPECT_TRUE (catalog.hasAnyBindingConflict());
    // The label names the other party of the conflict, so each binding reports its opposite. With
    // no conflict, or for an id such as 7, the text is empty.
    EXPECT_EQ (catalog.getConflictingActionLabel (0), "Add Pitch Points");
    EXPECT_EQ (catalog.getConflictingActionLabel (1), "Highlight Select");
    EXPECT_EQ (catalog.getConflictingActionLabel (7), "");
}

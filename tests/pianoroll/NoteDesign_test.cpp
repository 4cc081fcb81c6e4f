/*
 * Checks how notes follow the theme's colours and how a note's design is stored as the default or
 * loaded into the design panel. A sync compares the theme's signature with the one kept in the
 * roll's menus: the first call only records it, and a later change recolours the notes that follow
 * the theme. Notes with colours of their own stay as they are. The tests share a roll with one
 * note of each kind, and edits made on its sequence are resynced before the panel is loaded.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/menus/NoteDesign.h"
#include "pianoroll/menus/NoteMenu.h"

#include <gtest/gtest.h>

using namespace quillotone;
using design::ThemeDesign;

namespace
{
    ThemeDesign themeOf (std::vector<ColourStop> stops, std::uint32_t note)
    {
        ThemeDesign d;
        d.stops = std::move (stops);
        d.noteColour = note;
        return d;
    }

    // A roll with three notes: plain has no colours of its own, oldB carries the first theme's
    // note colour as its colour B, and own has colours that match no theme here.
    struct DesignRoll
    {
        DesignRoll()
        {
            plain = rig.addNote (60, 1.0, 1.0);
            oldB = rig.addNote (62, 2.0, 1.0);
            own = rig.addNote (64, 3.0, 1.0);
            rig.sequence.setNoteColours (oldB, 0xFF123456, 0xFF16A34A); // the old theme's colour B
            rig.sequence.setNoteColours (own, 0xFFAA0000, 0xFF00AA00);
            rig->resyncFromSequence();
            // Cleared last, so that the first sync in a test finds no recorded signature.
            rig->getMenus().noteDesignSignature = {}; // a fresh start
        }
        MenuTarget target() { return menus::menuTargetOf (*rig); }
        // Returns a copy and needs an id that is in the sequence, as the lookup's result is not
        // checked.
        NoteData note (int id) { return *rig.sequence.findNote (id); }
        rollrig::RollRig rig;
        int plain = -1, oldB = -1, own = -1;
    };
} // namespace

TEST (NoteDesign, SignatureText)
{
    // Each stop is its position to three decimals, a colon, the colour in lower-case hex and a
    // closing comma, the last stop included.
    EXPECT_EQ (design::designSignature ({{0.0f, 0xFF22C55E}, {1.0f, 0xFF16A34A}}), "0.000:ff22c55e,1.000:ff16a34a,");
    // Leading zeros are dropped from the colour, so 0x0000FF00 is written as ff00.
    EXPECT_EQ (design::designSignature ({{0.25f, 0x0000FF00}}), "0.250:ff00,");
}

TEST (NoteDesign, TheFirstSyncRecordsThenAChangeRecoloursTheFollowers)
{
    DesignRoll roll;
    auto t = roll.target();
    const auto first = themeOf ({{0.0f, 0xFF22C55E}, {1.0f, 0xFF16A34A}}, 0xFF16A34A);
    const auto before = roll.rig.sequence.getNotes();
    const int depth = roll.rig.sequence.getUndoDepth();
    // False means no note was recoloured. The first call has nothing to compare with, and the
    // second sees the same signature.
    EXPECT_FALSE (design::syncNoteDesignWithTheme (t, first));
    EXPECT_EQ (roll.rig.sequence.getNotes(), before);
    EXPECT_FALSE (design::syncNoteDesignWithTheme (t, first));

    const auto next = themeOf ({{0.0f, 0xFFEF4444}, {0.5f, 0xFFF59E0B}, {1.0f, 0xFF3B82F6}}, 0xFF3B82F6);
    const auto version = roll.rig.sequence.getVersion();
    EXPECT_TRUE (design::syncNoteDesignWithTheme (t, next));
    EXPECT_EQ (roll.rig.sequence.getVersion(), version + 1); // one published snapshot
    // The recolouring follows the theme and is not an edit by the user, so it adds no undo step.
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth);
    // Both kinds of follower change: plain because it has no custom colours, oldB because its
    // colour B is the old theme's note colour.
    for (int id : {roll.plain, roll.oldB})
    {
        const auto n = roll.note (id);
        EXPECT_TRUE (n.customColours);
        // Three stops do not fit in colours A and B, so they are kept as a gradient on the note.
        EXPECT_EQ (n.colourStops, next.stops) << id;
        EXPECT_TRUE (n.designDefault);
    }
    EXPECT_EQ (roll.note (roll.own).colourA, 0xFFAA0000u);
    EXPECT_EQ (roll.note (roll.own).colourB, 0xFF00AA00u);
    EXPECT_TRUE (roll.note (roll.own).colourStops.empty());

    // Two stops give colour A and colour B; the followers keep following.
    const auto two = themeOf ({{0.0f, 0xFF000011}, {1.0f, 0xFF000022}}, 0xFF000022);
    // The followers were given custom colours by the last sync and must still count as followers
    // here. The three stops from before are cleared.
    EXPECT_TRUE (design::syncNoteDesignWithTheme (t, two));
    EXPECT_EQ (roll.note (roll.plain).colourA, 0xFF000011u);
    EXPECT_EQ (roll.note (roll.plain).colourB, 0xFF000022u);
    EXPECT_TRUE (roll.note (roll.plain).colourStops.empty());
    EXPECT_EQ (roll.note (roll.own).colourA, 0xFFAA0000u);
}

TEST (NoteDesign, DefaultsAndInnerStops)
{
    DesignRoll roll;
    auto t = roll.target();
    const auto theme = themeOf ({{0.0f, 0xFF101010}, {1.0f, 0xFF202020}}, 0xFF202020);
    // A reference, so each store below is seen through it without fetching the default again.
    auto& d = roll.rig->getMenus().defaultDesign;

    roll.rig.sequence.setNoteColours (roll.own, 0xFF336699, 0xFF336699);
    roll.rig.sequence.setNoteGradient (roll.own, {{0.0f, 0xFF336699}, {1.0f, 0xFF336699}});
    design::storeDefaultNoteDesign (t, roll.own, theme);
    EXPECT_TRUE (d.custom);
    EXPECT_FALSE (d.gradient); // A = B with two stops: solid
    roll.rig.sequence.setNoteGradient (roll.own, {{0.0f, 0xFF336699}, {0.5f, 0xFF000000}, {1.0f, 0xFF336699}});
    design::storeDefaultNoteDesign (t, roll.own, theme);
    // The ends are still the same colour, but the black stop between them makes it a gradient.
    EXPECT_TRUE (d.gradient);

    // Without custom colours the theme's design is stored.
    design::storeDefaultNoteDesign (t, roll.plain, theme);
    EXPECT_EQ (d.colourA, 0xFF101010u);
    EXPECT_EQ (d.colourB, 0xFF202020u);
    const auto kept = d.colourA;
    // No note has this id, so the stored default is left as it was and the white theme passed in
    // is not used.
    design::storeDefaultNoteDesign (t, 12345, themeOf ({}, 0xFFFFFFFF));
    EXPECT_EQ (d.colourA, kept);

    // Five stops load three inner stops into the panel, none selected.
    std::vector<ColourStop> five;
    // Stops at 0, 0.25, 0.5, 0.75 and 1 with colours numbered 0 to 4. Dropping the two ends leaves
    // 1, 2 and 3.
    for (int i = 0; i < 5; ++i)
        five.push_back ({i / 4.0f, 0xFF000000u + (std::uint32_t) i});
    roll.rig.sequence.setNoteGradient (roll.own, five);
    roll.rig->resyncFromSequence();
    const auto inner = design::innerGradientStops (roll.note (roll.own));
    ASSERT_EQ (inner.size(), 3u);
    EXPECT_EQ (inner.front().colour, 0xFF000001u);
    EXPECT_EQ (inner.back().colour, 0xFF000003u);
    // A note without a gradient has no inner stops, and the result is empty.
    EXPECT_TRUE (design::innerGradientStops (roll.note (roll.plain)).empty());
    // The Change Design item loads the panel from the note it was opened on.
    auto t2 = roll.target();
    // The menu result loads the panel's state from the note and also opens the colour picker.
    menus::handleNoteMenuResult (t2, roll.own, menus::changeDesign);
    const auto& load = roll.rig->getMenus().design;
    EXPECT_EQ (load.noteId, roll.own);
    EXPECT_EQ (load.innerStops.size(), 3u);
    EXPECT_TRUE (load.gradient);
    EXPECT_TRUE (roll.rig->getPanels().colourPickerOpen);
}

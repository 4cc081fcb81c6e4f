#include "pianoroll/RollRig.h"

#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/menus/PitchPointMenu.h"
#include "pianoroll/mouse/RollMouse.h"

#include <gtest/gtest.h>

// The pitch-point menu: its items by what is selected, deleting (the note ends at its new last
// point), smoothing and removing it, copying and pasting a pitch, and the held right press that
// opens it from the editor's tick.

using namespace quillotone;

namespace
{
    struct PointRoll
    {
        rollrig::RollRig rig {1200, 700};
        MenuTarget target() { return menus::menuTargetOf (*rig); }
        std::set<std::pair<int, int>>& selected() { return rig->getMouse().selectedPoints; }
        NoteData note (int id) { return *rig.sequence.findNote (id); }
        int curved (int number, double start, double length, std::vector<PitchPoint> points)
        {
            const int id = rig.addNote (number, start, length);
            rig.sequence.setPitchPoints (id, std::move (points));
            rig->resyncFromSequence();
            return id;
        }
        juce::StringArray texts (const menus::MenuEntries& entries)
        {
            juce::StringArray out;
            for (const auto& e : entries)
                if (!e.separator)
                    out.add (e.text);
            return out;
        }
        // Builds the menu for a point and applies the item with this text.
        void choose (int noteId, int index, const juce::String& text)
        {
            auto t = target();
            const auto m = menus::buildPitchPointMenu (t, noteId, index);
            for (const auto& e : m.entries)
                if (e.text == text)
                    return menus::handlePitchPointMenuResult (t, m, e.id);
            ADD_FAILURE() << "no item " << text;
        }
    };
    PitchPoint point (double t, double v, double inX = 0.0, double inY = 0.0, double outX = 0.0, double outY = 0.0)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        p.handleInX = inX;
        p.handleInY = inY;
        p.handleOutX = outX;
        p.handleOutY = outY;
        return p;
    }
} // namespace

TEST (PitchPointMenu, ItsItemsFollowTheSelection)
{
    PointRoll r;
    const int a = r.curved (60, 1.0, 2.0, {point (0.0, 0.0), point (0.5, 1.0), point (1.0, 0.0)});
    const int b = r.curved (64, 4.0, 2.0, {point (0.0, 0.0), point (1.0, 0.0)});
    struct Case
    {
        const char* what;
        std::set<std::pair<int, int>> selection;
        bool boxed;
        int clickedNote, clickedIndex;
        std::vector<juce::String> items;
    };
    const juce::String timing = "Adjust Timing...  (Ctrl+Shift+T)";
    const Case cases[] = {
        {"nothing selected", {}, false, a, 1, {"Delete Point", "Set Pitch...", timing, "Copy Pitch", "Paste Pitch", "Tune Points...", "Smooth"}},
        {"two others selected", {{a, 0}, {a, 2}}, true, a, 1,
         {"Delete Point", "Set Pitch...", timing, "Copy Pitch", "Paste Pitch", "Tune Points...", "Smooth", "Add LFO..."}},
        {"one of two selected by a box", {{a, 0}, {a, 1}}, true, a, 1,
         {"Delete 2 Points", "Set Pitch...", timing, "Copy Pitch", "Paste Pitch", "Tune Points...", "Smooth", "Add LFO..."}},
        {"one of two picked one by one", {{a, 1}, {b, 0}}, false, a, 1,
         {"Delete Point", "Delete the 2 selected points", "Set Pitch...", timing, "Copy Pitch", "Paste Pitch", "Tune Points...", "Smooth"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        r.selected() = c.selection;
        r.rig->getMouse().gestures.pointsFromBox = c.boxed ? c.selection : std::set<std::pair<int, int>> {};
        auto t = r.target();
        const auto m = menus::buildPitchPointMenu (t, c.clickedNote, c.clickedIndex);
        EXPECT_EQ (r.texts (m.entries), juce::StringArray (c.items.data(), (int) c.items.size()));
        int expected = 1;
        for (const auto& e : m.entries)
            if (!e.separator)
                EXPECT_EQ (e.id, expected++) << e.text << ": ids follow each other";
        EXPECT_FALSE (menus::findEntry (m.entries, m.pasteId)->enabled) << "nothing copied yet";
    }
    // The LFO spans the first run of neighbouring points.
    r.selected() = {{a, 0}, {a, 1}};
    auto t = r.target();
    const auto m = menus::buildPitchPointMenu (t, a, 1);
    EXPECT_EQ (m.lfoNoteId, a);
    EXPECT_EQ (m.lfoFirst, 0);
    EXPECT_EQ (m.lfoLast, 2);
}

TEST (PitchPointMenu, DeletingTheLastPointEndsTheNoteAtTheNewLast)
{
    struct Case
    {
        double length, expected;
    };
    for (const auto& c : {Case {2.0, 1.0}, Case {0.2, 0.125}})
    {
        PointRoll r;
        const int id = r.curved (60, 1.0, c.length, {point (0.0, 0.0), point (0.5, 1.0), point (1.0, 0.0)});
        const int depth = r.rig.sequence.getUndoDepth();
        r.choose (id, 2, "Delete Point");
        EXPECT_EQ (r.note (id).pitchPoints.size(), 2u);
        EXPECT_NEAR (r.note (id).lengthBeats, c.expected, 1e-9);
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
    }
    // A group goes whole, in one step, whatever order its points come in.
    PointRoll r;
    const int a = r.curved (60, 1.0, 2.0, {point (0.0, 0.0), point (0.3, 1.0), point (0.6, 2.0), point (1.0, 0.0)});
    r.selected() = {{a, 1}, {a, 2}};
    r.rig->getMouse().gestures.pointsFromBox = r.selected();
    const int depth = r.rig.sequence.getUndoDepth();
    r.choose (a, 1, "Delete 2 Points");
    ASSERT_EQ (r.note (a).pitchPoints.size(), 2u);
    EXPECT_DOUBLE_EQ (r.note (a).pitchPoints[1].time, 1.0);
    EXPECT_TRUE (r.selected().empty());
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
}

TEST (PitchPointMenu, SmoothingAimsTheHandlesAlongTheCurve)
{
    struct Case
    {
        const char* what;
        double middle;
        double inY, outY;
    };
    // 0, 2, 4: a slope of 4 per note; a peak 0, 3, 0: flat handles.
    for (const auto& c : {Case {"rising", 2.0, -2.0 / 3.0, 2.0 / 3.0}, Case {"a peak", 3.0, 0.0, 0.0}})
    {
        SCOPED_TRACE (c.what);
        PointRoll r;
        const int id = r.curved (60, 1.0, 2.0, {point (0.0, 0.0), point (0.5, c.middle), point (1.0, c.middle == 2.0 ? 4.0 : 0.0)});
        r.choose (id, 1, "Smooth");
        const auto p = r.note (id).pitchPoints[1];
        EXPECT_NEAR (p.handleInX, -1.0 / 6.0, 1e-9);
        EXPECT_NEAR (p.handleInY, c.inY, 1e-9);
        EXPECT_NEAR (p.handleOutX, 1.0 / 6.0, 1e-9);
        EXPECT_NEAR (p.handleOutY, c.outY, 1e-9);
    }
    // Remove Smoothing on a group clears every selected point's handles, had it any or not.
    PointRoll r;
    const int id = r.curved (60, 1.0, 2.0, {point (0.0, 0.0, 0, 0, 0.1, 0.5), point (0.5, 2.0, -0.1, -0.3, 0.1, 0.3), point (1.0, 0.0)});
    r.selected() = {{id, 0}, {id, 1}, {id, 2}};
    r.rig->getMouse().gestures.pointsFromBox = r.selected();
    r.choose (id, 1, "Remove Smoothing");
    for (const auto& p : r.note (id).pitchPoints)
        EXPECT_FALSE (p.hasHandles());
}

TEST (PitchPointMenu, CopyThenPasteKeepsTheAbsolutePitch)
{
    PointRoll r;
    const int a = r.curved (60, 1.0, 2.0, {point (0.0, 0.0), point (0.5, 2.5), point (1.0, 0.0)});
    const int b = r.curved (64, 4.0, 2.0, {point (0.0, 0.0), point (0.5, 0.0), point (1.0, 0.0)});
    r.selected() = {{a, 1}};
    r.choose (a, 1, "Copy Pitch");
    EXPECT_DOUBLE_EQ (r.rig->getMenus().pitchClipboard, 62.5);
    r.selected() = {{b, 1}};
    const int depth = r.rig.sequence.getUndoDepth();
    r.choose (b, 1, "Paste Pitch");
    EXPECT_DOUBLE_EQ (r.note (b).pitchPoints[1].value, -1.5) << "62.5 on a note of 64";
    EXPECT_DOUBLE_EQ (r.note (b).pitchPoints[1].time, 0.5);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
}

// A right press held on a pitch point opens the menu on the editor's tick at 250 ms, not at 249.
TEST (PitchPointMenu, AHeldRightPressOnAPointOpensItAtTwoHundredAndFiftyMilliseconds)
{
    PointRoll r;
    const int id = r.curved (72, 2.0, 2.0, {point (0.0, 0.0), point (0.5, 1.0), point (1.0, 0.0)});
    auto& hold = r.rig->getMouse().gestures.right.pointHold;
    hold = {true, id, 1, 100.0f, 200.0f, (std::int64_t) r.rig.clocks.hiResMs};
    r.rig.advance (249);
    r.rig->openHeldPressMenus();
    EXPECT_TRUE (r.rig.shownMenus.empty());
    r.rig.advance (1);
    r.rig->openHeldPressMenus();
    ASSERT_EQ (r.rig.shownMenus.size(), 1u);
    EXPECT_FALSE (hold.active);
    const auto shown = menus::readPopupMenu (r.rig.shownMenus.back().menu);
    ASSERT_FALSE (shown.empty());
    EXPECT_EQ (shown.front().text, "Delete Point");
    // Its first item, chosen, deletes the held point.
    r.rig.chooseMenuItem (shown.front().id);
    EXPECT_EQ (r.note (id).pitchPoints.size(), 2u);
}

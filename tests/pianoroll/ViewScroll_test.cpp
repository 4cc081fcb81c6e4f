// View moves for menus, keys and drags, and the list scroll bar.

#include "pianoroll/RollRig.h"
#include "ui/ListScrollBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

// Drives a rigged piano roll's view through direct scroll calls, edits to its notes and edge
// scrolling during drags, then draws a list scroll bar into an image. Each roll test sets or reads
// the scroll fields on the shared view, calls the roll and compares the fields with sums worked
// out from the visible beats and rows. Note changes go into the rig's sequence and need a tick
// before the roll's lengths are read.
TEST (ViewScroll, CentringAndScrollingStayStillWhileFollowingPlayback)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    rig->centreViewOn (20.0, 60.0);
    EXPECT_FLOAT_EQ (v.scrollX, 20.0f - v.getVisibleBeats() / 2.0f);
    // Rows count down from pitch 127, so pitch 60 sits at row 127 - 60 = 67, and half the visible
    // rows come off to centre it.
    EXPECT_FLOAT_EQ (v.scrollY, 67.0f - v.getVisibleRows() / 2.0f);
    rig->scrollByBeats (1.5f);
    EXPECT_FLOAT_EQ (v.scrollX, 21.5f - v.getVisibleBeats() / 2.0f);
    rig->centreViewOnBeat (2.0);
    EXPECT_FLOAT_EQ (v.scrollX, v.clampHorizontalScroll (2.0f - v.getVisibleBeats() / 2.0f, 64.0f));
    EXPECT_LT (v.scrollX, 0.0f) << "before bar one, as far as a quarter screen";
    // The end: the canvas, or 4 beats past the last unghosted note.
    EXPECT_FLOAT_EQ (rig->getScrollableEndBeat(), (float) v.canvasLengthBeats);
    // The note ends at beat 102, so with the 4 spare beats the end must be at least 106.
    rig.addNote (60, 100.0, 2.0);
    rig.tick();
    EXPECT_GE (rig->getScrollableEndBeat(), 106.0f);

    // Following needs both the mode and a moving playhead; dropping the playhead below ends it
    // although the mode stays at 1.
    rig->setFollowMode (1);
    rig->setExternalPlayheadActive (true);
    ASSERT_TRUE (rig->isFollowingPlayback());
    // Compared exactly afterwards, because none of the three moves may write to the scroll at all.
    const float x = v.scrollX, y = v.scrollY;
    rig->centreViewOn (40.0, 40.0);
    rig->centreViewOnBeat (40.0);
    rig->scrollByBeats (3.0f);
    EXPECT_EQ (v.scrollX, x);
    EXPECT_EQ (v.scrollY, y);
    rig->setExternalPlayheadActive (false);
    EXPECT_FALSE (rig->isFollowingPlayback());

    const auto grid = rig->getGridArea();
    EXPECT_EQ (grid, juce::Rectangle<int> (0, v.noteAreaTop, 1000 - 52, 600 - v.noteAreaTop));
}

// The scroll's end and the canvas come from the notes' ends kept with their copy: after each edit
// they are what a walk over the notes as they now stand gives.
TEST (ViewScroll, TheScrollableEndFollowsEachEditOfTheNotes)
{
    rollrig::RollRig rig;
    // Works out the end afresh from the local notes, skipping ghosted ones, as the reference for
    // the roll's kept values.
    const auto walked = [&] {
        auto& v = rig.view();
        double lastEnd = 0.0;
        for (const auto& n : rig->getLocalNotes())
            if (!n.ghosted)
                lastEnd = std::max (lastEnd, n.startBeat + n.lengthBeats);
        const int canvas = v.computeCanvasLengthBeats (rig->getLocalNotes(), 0.0);
        return std::pair ((float) std::max ((double) canvas, lastEnd + 4.0), canvas);
    };
    struct Edit
    {
        const char* name;
        std::function<void (NoteSequence::NoteList&)> apply;
    };
    // The edits build on each other and all touch the last note. Its end plus 4 goes to 306, drops
    // out while ghosted, returns as 300 + 40 + 4 = 344, then falls to 17.
    const Edit edits[] = {
        { "a note far on", [] (NoteSequence::NoteList& l) { l.back().startBeat = 300.0; } },
        { "ghosted", [] (NoteSequence::NoteList& l) { l.back().ghosted = true; } },
        { "lengthened while ghosted", [] (NoteSequence::NoteList& l) { l.back().lengthBeats = 40.0; } },
        { "shown again", [] (NoteSequence::NoteList& l) { l.back().ghosted = false; } },
        { "moved back", [] (NoteSequence::NoteList& l) { l.back().startBeat = 12.0, l.back().lengthBeats = 1.0; } },
        { "removed", [] (NoteSequence::NoteList& l) { l.pop_back(); } },
    };
    rig.addNote (60, 4.0, 2.0);
    rig.addNote (62, 8.0, 2.0);
    rig.tick();
    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.name);
        // A copy, so the roll sees the edit only through the sequence and the tick.
        auto notes = rig->getLocalNotes();
        e.apply (notes);
        rig.sequence.setNotes (notes);
        rig.tick();
        // The roll's own first: the canvas keeps the longest length it was asked for.
        const float end = rig->getScrollableEndBeat();
        const int canvas = rig->getCanvasLengthBeats();
        const auto [walkedEnd, walkedCanvas] = walked();
        EXPECT_FLOAT_EQ (end, walkedEnd);
        EXPECT_EQ (canvas, walkedCanvas);
    }
}

TEST (ViewScroll, EdgeBandsScrollFasterDeeperIn)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    v.scrollX = 10.0f;
    v.scrollY = 40.0f;
    const auto area = v.getNoteArea();
    const float right = area[0] + area[2], midY = area[1] + area[3] / 2.0f;
    rig->autoScrollWhileDragging (right - 30.0f, midY, false);
    EXPECT_NEAR (v.scrollX, 10.0875f, 1e-5) << "30 px into the right band: 0.5² × 0.35";
    rig->autoScrollWhileDragging (right + 100.0f, midY, false);
    EXPECT_NEAR (v.scrollX, 10.4375f, 1e-5) << "the band's depth is capped";
    // 15 px below the top is 45 px into a 60 px band: 0.75 deep, and 0.75² × 0.3 moves the view up
    // 0.16875 rows.
    rig->autoScrollWhileDragging (area[0] + 500.0f, area[1] + 15.0f, false);
    EXPECT_NEAR (v.scrollY, 40.0f - 0.75f * 0.75f * 0.3f, 1e-5);
    rig->autoScrollWhileDragging (area[0] + 500.0f, area[1] + 15.0f, true);
    EXPECT_NEAR (v.scrollY, 40.0f - 0.75f * 0.75f * 0.3f, 1e-5) << "horizontal only";
    v.scrollX = 0.0f;
    rig->autoScrollWhileDragging (area[0] + 1.0f, midY, true);
    EXPECT_FLOAT_EQ (v.scrollX, 0.0f) << "the left band stops at beat 0";
}

TEST (ViewScroll, AListScrollBarOnlyWhenTheListIsLonger)
{
    juce::Image image (juce::Image::ARGB, 100, 400, true);
    juce::Graphics g (image);
    quillotone::ListScrollBar bar;
    bar.offset = 50.0f;
    quillotone::drawListScrollBar (g, bar, juce::Colours::green, 10.0f, 20.0f, 300.0f, 200.0f, 1.0f);
    EXPECT_TRUE (bar.track.isEmpty());
    EXPECT_TRUE (bar.thumb.isEmpty());
    EXPECT_EQ (bar.offset, 0.0f);

    // Far past the end, to be cut to 3000 - 300 = 2700. A proportional thumb would be 300 × 300 /
    // 3000 = 30 high, so the minimum of 42 applies.
    bar.offset = 1e6f;
    quillotone::drawListScrollBar (g, bar, juce::Colours::green, 10.0f, 20.0f, 300.0f, 3000.0f, 1.5f);
    EXPECT_EQ (bar.maxOffset, 2700.0f);
    EXPECT_EQ (bar.offset, 2700.0f);
    EXPECT_EQ (bar.track, juce::Rectangle<float> (10.0f, 20.0f, 12.0f, 300.0f));
    EXPECT_FLOAT_EQ (bar.thumb.getHeight(), 42.0f) << "at least 28 × scale";
    EXPECT_FLOAT_EQ (bar.thumb.getBottom(), 320.0f) << "scrolled to the end";
    EXPECT_EQ (image.getPixelAt (16, 310).getAlpha(), 255);
}

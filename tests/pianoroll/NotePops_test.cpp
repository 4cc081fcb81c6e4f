/*
 * Checks the pops, the pictures that stay for a moment where notes were deleted: their look, when
 * none are made, their spacing in time and their end. The first three tests put notes in a
 * PopRoll's sequence, resync the roll and call a startDeleteFx function, which fills
 * getMenus().pops.images for the checks to read. The last one calls snapshotNotesImage with a
 * capture built by hand. AppSettings is one instance shared by the tests, so a changed setting
 * outlives the roll it was changed for.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/menus/NotePops.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // A roll set up so that deletes leave pops: isShowing answers true with no window needed, and
    // the delete animation is on. A test that wants it off must switch it off after building this.
    struct PopRoll
    {
        PopRoll()
        {
            rig->getMenus().isShowing = [] { return true; };
            AppSettings::instance().deleteAnimation = true;
        }
        MenuTarget target() { return menus::menuTargetOf (*rig); }
        // Notes are added in the reverse of their start order: with count 10 the first is at beat
        // 3.5 and the last at 1.25. A capture that kept the order of adding would fail the start
        // order check.
        std::set<int> addNotes (int count)
        {
            std::set<int> ids;
            for (int i = 0; i < count; ++i)
                ids.insert (rig.addNote (60 + (i % 5), 1.0 + 0.25 * (count - i), 0.25));
            rig->resyncFromSequence();
            return ids;
        }
        rollrig::RollRig rig;
    };
} // namespace

TEST (NotePops, TheSnapshotIsTheNoteWithAWhiteEdge)
{
    PopRoll roll;
    const int id = roll.rig.addNote (84, 2.0, 2.0);
    roll.rig->resyncFromSequence();
    auto t = roll.target();
    edits::startDeleteFxForNote (t, id);
    ASSERT_EQ (roll.rig->getMenus().pops.images.size(), 1u);
    const auto& pop = roll.rig->getMenus().pops.images[0];
    roll.rig.savePng (pop.noteImage, "pop-note.png");
    roll.rig.savePng (pop.outlineImage, "pop-outline.png");
    const auto& img = pop.noteImage;
    const auto& edge = pop.outlineImage;
    ASSERT_EQ (img.getBounds(), edge.getBounds());
    // The box reaches 10 px beyond the note on each side: transparent there.
    EXPECT_EQ (img.getPixelAt (2, img.getHeight() / 2).getAlpha(), 0);
    EXPECT_EQ (img.getPixelAt (img.getWidth() - 3, img.getHeight() / 2).getAlpha(), 0);
    int opaque = 0, edges = 0, interiorEdges = 0;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
        {
            const bool solid = img.getPixelAt (x, y).getAlpha() > 127;
            const auto e = edge.getPixelAt (x, y);
            opaque += solid ? 1 : 0;
            if (e.getAlpha() > 0)
            {
                ++edges;
                EXPECT_TRUE (solid) << x << "," << y;
                EXPECT_EQ (e, juce::Colours::white);
                // An edge pixel has a see-through or border neighbour within reach.
                const bool inner = x > 0 && y > 0 && x + 1 < img.getWidth() && y + 1 < img.getHeight()
                                   && img.getPixelAt (x - 1, y).getAlpha() > 127 && img.getPixelAt (x + 1, y).getAlpha() > 127
                                   && img.getPixelAt (x, y - 1).getAlpha() > 127 && img.getPixelAt (x, y + 1).getAlpha() > 127;
                interiorEdges += inner ? 1 : 0;
            }
        }
    // A blank picture would get through the loop without one failed check; these two counts catch
    // it.
    EXPECT_GT (opaque, 100);
    EXPECT_GT (edges, 0);
    EXPECT_LT (edges, opaque); // the inside stays clear
    EXPECT_EQ (interiorEdges, 0);
}

TEST (NotePops, LimitsAndTheStagger)
{
    {
        PopRoll roll;
        // A batch of 65 gets no pops at all, rather than pops for the first few.
        const auto ids = roll.addNotes (65);
        auto t = roll.target();
        edits::startDeleteFxForIds (t, ids);
        EXPECT_TRUE (roll.rig->getMenus().pops.images.empty());
    }
    {
        PopRoll roll;
        const auto ids = roll.addNotes (3);
        AppSettings::instance().deleteAnimation = false;
        auto t = roll.target();
        edits::startDeleteFxForIds (t, ids);
        // Put back before the check, as later tests read the same setting.
        AppSettings::instance().deleteAnimation = true;
        EXPECT_TRUE (roll.rig->getMenus().pops.images.empty());
    }
    PopRoll roll;
    const auto ids = roll.addNotes (10);
    auto t = roll.target();
    edits::startDeleteFxForIds (t, ids);
    const auto& pops = roll.rig->getMenus().pops.images;
    ASSERT_EQ (pops.size(), 10u);
    for (size_t i = 0; i < pops.size(); ++i)
    {
        // Pops follow each other at 12 ms, so the tenth starts 108 ms after the first.
        EXPECT_DOUBLE_EQ (pops[i].startTimeMs - pops[0].startTimeMs, 12.0 * (double) i);
        if (i > 0)
        {
            EXPECT_GE (pops[i].startBeat, pops[i - 1].startBeat); // in start order
        }
    }
}

TEST (NotePops, DrawnWholeBeforeItsStartGoneAfterItsLifetime)
{
    PopRoll roll;
    const int id = roll.rig.addNote (84, 2.0, 2.0);
    roll.rig->resyncFromSequence();
    auto t = roll.target();
    // The note goes, its pop stays: the pixels at its place are the pop's.
    edits::startDeleteFxForNote (t, id);
    roll.rig.sequence.removeNote (id);
    roll.rig->resyncFromSequence();
    const auto centre = roll.rig.at (3.0, 84);
    auto& pops = roll.rig->getMenus().pops;
    ASSERT_EQ (pops.images.size(), 1u);
    // Before its start (the capture's stagger puts the first at once; move it later).
    pops.images[0].startTimeMs += 100.0;
    // The same view on a rig without notes gives the bare background to compare with.
    const auto empty = [&]
    {
        rollrig::RollRig plain;
        plain.view() = roll.rig.view();
        return plain.paint();
    }();
    const auto waiting = roll.rig.paint();
    roll.rig.savePng (waiting, "pop-waiting.png");
    EXPECT_FALSE (rollrig::nearColour (rollrig::pixel (waiting, centre.x, centre.y), rollrig::pixel (empty, centre.x, centre.y), 8));
    EXPECT_TRUE (edits::popTimerRunning (t));

    // The start was moved by 100 ms, so this is about 120 ms into the pop's life, where a tick
    // still keeps it. Another 120 ms makes about 240 ms, past its end: that tick removes it and,
    // with the list empty, the timer stops.
    roll.rig.advance (100 + 120);
    const auto halfway = roll.rig.paint();
    roll.rig.savePng (halfway, "pop-halfway.png");
    edits::tickPops (t);
    EXPECT_EQ (pops.images.size(), 1u);
    roll.rig.advance (120);
    edits::tickPops (t);
    EXPECT_TRUE (pops.images.empty());
    EXPECT_FALSE (edits::popTimerRunning (t));
    const auto after = roll.rig.paint();
    EXPECT_TRUE (rollrig::nearColour (rollrig::pixel (after, centre.x, centre.y), rollrig::pixel (empty, centre.x, centre.y), 8));
}

TEST (NotePops, ADimmedPopStartsAtTwentyEightPercent)
{
    NotePops pops;
    RollView view;
    view.width = 800;
    view.height = 600;
    std::vector<NoteData> notes (2);
    notes[0].id = 1;
    notes[1].id = 2;
    // With solo active the note without solo is dimmed to 0.28 and this one keeps 1.0. Both start
    // at beat 1.0, so the checks by index also rely on note 1 being captured first.
    notes[1].solo = true;
    notes[0].startBeat = notes[1].startBeat = 1.0;
    PopCapture capture { view };
    capture.componentWidth = 800;
    capture.componentHeight = 600;
    capture.soloActive = true;
    capture.paintNote = [] (juce::Graphics& g, const NoteData&, bool) { g.fillAll (juce::Colours::red); };
    ASSERT_EQ (snapshotNotesImage (pops, capture, notes, {1, 2}), 2);
    EXPECT_FLOAT_EQ (pops.images[0].intensity, 0.28f);
    EXPECT_FLOAT_EQ (pops.images[1].intensity, 1.0f);
}

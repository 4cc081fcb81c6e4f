// The navigation bar's mini-map: view window, pitch range, the cached picture and its timing, the
// floating popup and the row scroll step.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/NavBar.h"
#include "pianoroll/paint/TimelinePaint.h"

#include "support/NoteBuilders.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
NoteData note (int number, double start, double length) { return testenv::makeNote (number, start, length); }
} // namespace

TEST (NavBar, ViewWindowMatchesTheVisibleShareOfTheCanvas)
{
    rollrig::RollRig rig;
    rig.sequence.setNotesRenumbered ({ note (60, 0.0, 4.0), note (72, 20.0, 8.0) });
    rig.tick();
    auto& v = rig.view();
    v.zoomX = 4.0f;
    v.scrollX = 16.0f;
    const auto image = rig.paint();
    rig.savePng (image, "nav-bar.png");
    const auto& nav = rig->getTimelinePaint().nav;
    // The map runs between the arrows; the strip's buttons follow the right arrow.
    const float K = (float) v.keyColumnWidth, W = nav.bar.getRight();
    EXPECT_FLOAT_EQ (W, navStripLayout (K, (float) v.width).mapRight);
    const float stripX = K + 18.0f, stripW = W - K - 36.0f;
    const double T = v.canvasLengthBeats;
    EXPECT_NEAR (nav.viewWindow.getX(), stripX + 16.0 / T * stripW, 1.0);
    EXPECT_NEAR (nav.viewWindow.getWidth(), v.getVisibleBeats() / T * stripW, 1.0);
    EXPECT_FLOAT_EQ (nav.bar.getY(), (float) v.navBarHeight);
    EXPECT_FLOAT_EQ (nav.bar.getHeight(), 22.0f);
    // The notes appear in miniature: the second note's bar in the accent, inside the strip.
    EXPECT_EQ (nav.lowPitch, 57);
    EXPECT_EQ (nav.highPitch, 75);
    const float x = stripX + (float) (24.0 / T) * stripW;
    const float y = nav.bar.getY() + 1.0f + 20.0f - (72.0f - 57.0f + 1.0f) * (20.0f / 19.0f) + 0.4f;
    const auto bar = image.getPixelAt ((int) x, (int) y);
    EXPECT_GT (bar.getGreen(), bar.getRed() + 40) << bar.toDisplayString (true);
}

TEST (NavBar, PitchRangeOfNotesGhostsAndAnEmptyRoll)
{
    RollView v;
    v.width = 1000;
    v.height = 600;
    NavBarState s;
    auto bent = note (60, 0.0, 1.0);
    PitchPoint a, b;
    b.time = 1.0;
    b.value = 4.5;
    bent.pitchPoints = { a, b };
    updateOverviewPitchRange (s, { bent, note (50, 2.0, 1.0) }, 1, v);
    EXPECT_EQ (s.lowPitch, 47);
    EXPECT_EQ (s.highPitch, 68); // 60 + ceil (4.5) + 3
    // Unchanged version: nothing recomputed.
    updateOverviewPitchRange (s, {}, 1, v);
    EXPECT_EQ (s.lowPitch, 47);
    auto ghost = note (60, 0.0, 1.0);
    ghost.ghosted = true;
    updateOverviewPitchRange (s, { ghost }, 2, v);
    EXPECT_EQ (s.lowPitch, 0);
    EXPECT_EQ (s.highPitch, 127);
    // No notes: the view's visible pitches widened by 2.
    v.scrollY = 55.0f;
    updateOverviewPitchRange (s, {}, 3, v);
    EXPECT_EQ (s.highPitch, 129 - 55);
    EXPECT_EQ (s.lowPitch, 125 - (int) (55.0f + v.getVisibleRows()));
}

TEST (NavBar, PictureFollowsEditsAtMostEvery250Ms)
{
    rollrig::RollRig rig;
    const int id = rig.addNote (60, 0.0, 2.0);
    rig.tick();
    auto& nav = rig->getTimelinePaint().nav;
    rig.paint();
    const int first = nav.renders;
    ASSERT_GE (first, 1);
    rig.advance (100);
    rig.sequence.editNote (id, [] (NoteData& n) { n.startBeat = 8.0; });
    rig.tick();
    rig.paint();
    EXPECT_EQ (nav.renders, first); // 100 ms after the last picture: the old one stays
    rig.advance (160);
    rig.paint();
    EXPECT_EQ (nav.renders, first + 1);
    rig.paint();
    EXPECT_EQ (nav.renders, first + 1); // nothing changed since
    // A resize re-renders at once.
    rig->setSize (900, 600);
    rig.paint();
    EXPECT_EQ (nav.renders, first + 2);
}

TEST (NavBar, ArrowHoverAndThePopup)
{
    rollrig::RollRig rig;
    auto& nav = rig->getTimelinePaint().nav;
    nav.hoveredArrow = -1;
    const auto image = rig.paint();
    const auto chevron = [&] (juce::Rectangle<float> r) {
        int accent = 0;
        for (int x = (int) r.getX(); x < (int) r.getRight(); ++x)
            for (int y = (int) r.getY(); y < (int) r.getBottom(); ++y)
            {
                const auto c = image.getPixelAt (x, y);
                accent += c.getGreen() > 150 && c.getRed() < 120 ? 1 : 0;
            }
        return accent;
    };
    EXPECT_GT (chevron (nav.leftArrow), 5);
    EXPECT_EQ (chevron (nav.rightArrow), 0);

    // Undocked: the popup is pulled back 52 px from the right edge and stops at the top.
    rig->getPanels().navRowCollapsed = true;
    nav.popupBounds = { 2000.0f, -40.0f, 360.0f, 160.0f };
    const auto popup = rig.paint();
    rig.savePng (popup, "nav-popup.png");
    EXPECT_FLOAT_EQ (nav.popupBounds.getRight(), (float) rig.view().width - 52.0f);
    EXPECT_FLOAT_EQ (nav.popupBounds.getY(), 0.0f);
    EXPECT_FALSE (nav.dockButton.isEmpty());
    EXPECT_TRUE (nav.overviewArea.contains (nav.viewWindow));
    EXPECT_TRUE (nav.popupButtonA.isEmpty() && nav.popupButtonB.isEmpty());
}

TEST (NavBar, RowScrollStep)
{
    RollView v;
    v.zoomY = 5.12f; // 25 visible rows
    v.scrollY = 50.0f;
    scrollRowsBy (v, -1.0f, true);
    EXPECT_FLOAT_EQ (v.scrollY, 50.0f); // following playback: nothing
    scrollRowsBy (v, -1.0f, false);
    EXPECT_FLOAT_EQ (v.scrollY, 47.5f);
    v.scrollY = 1.0f;
    for (int i = 0; i < 10; ++i)
        scrollRowsBy (v, -1.0f, false);
    EXPECT_FLOAT_EQ (v.scrollY, -6.25f); // a quarter screen past the top row at most
    v.scrollY = 100.0f;
    for (int i = 0; i < 10; ++i)
        scrollRowsBy (v, 1.0f, false);
    EXPECT_FLOAT_EQ (v.scrollY, 128.0f - 25.0f + 6.25f);
}

// The arrow keys step the rows by a tenth of the visible ones, and not while following playback.
TEST (NavBar, UpAndDownKeysStepTheRowsUnlessFollowingPlayback)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    v.zoomY = 5.12f; // 25 visible rows
    v.scrollY = 50.0f;
    struct Case
    {
        int followMode;
        bool playing;
        int key;
        float expected;
    };
    const Case cases[] = {
        { 0, false, juce::KeyPress::upKey, 47.5f },
        { 0, false, juce::KeyPress::downKey, 50.0f },
        { 1, false, juce::KeyPress::downKey, 52.5f }, // follow on but stopped: not following
        { 1, true, juce::KeyPress::upKey, 52.5f },
        { 1, true, juce::KeyPress::downKey, 52.5f },
        { 0, true, juce::KeyPress::upKey, 50.0f },
    };
    for (const auto& c : cases)
    {
        rig->getState().followPlayhead = c.followMode;
        rig->setExternalPlayheadActive (c.playing);
        EXPECT_TRUE (rig.key (juce::KeyPress (c.key)));
        EXPECT_FLOAT_EQ (v.scrollY, c.expected) << "follow " << c.followMode << " playing " << c.playing;
    }
}

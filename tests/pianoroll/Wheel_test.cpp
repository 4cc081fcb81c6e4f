/*
 * Sends hand-built wheel and pinch events straight to a piano roll and checks which part of it
 * reacts: an open panel, the shortcuts overlay, the Perform value, the unison rail, the chord
 * stamp, or the roll's own zoom and scroll. Most tests take a snapshot of the four view values,
 * send events, then compare, so a panel that takes the wheel must also leave the view exactly as
 * it was. The chord test records outgoing MIDI and checks its order message by message. The last
 * two tests count cache builds over repeated paints and compare cached pixels with directly drawn
 * ones.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/mouse/Wheel.h"
#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/keys/UnisonPreview.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

#include <functional>

#include <cmath>

#include <gtest/gtest.h>

namespace
{
    // A wheel event with every detail the framework can carry (X11 never sends smooth or inertial
    // ones, so those are only reached this way).
    void wheelOn (rollrig::RollRig& rig, juce::Point<float> p, float dx, float dy, juce::ModifierKeys mods = {},
                  bool smooth = false, bool inertial = false)
    {
        // Both deltas and both flags are passed separately because the roll treats them
        // differently: a smooth event zooms at another rate than a notched one, and an inertial
        // event can be dropped altogether.
        juce::MouseWheelDetails w;
        w.deltaX = dx;
        w.deltaY = dy;
        w.isReversed = false;
        w.isSmooth = smooth;
        w.isInertial = inertial;
        rig->mouseWheelMove (rig.mouseAt (p, mods), w);
    }

    // A snapshot of everything a wheel event may change in the view. Equality is exact, without a
    // tolerance, so "nothing moved" means that not even a rounding-sized change was written back.
    struct ViewValues
    {
        float zoomX, zoomY, scrollX, scrollY;
        bool operator== (const ViewValues&) const = default;
    };
    ViewValues valuesOf (const quillotone::RollView& v) { return {v.zoomX, v.zoomY, v.scrollX, v.scrollY}; }

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
} // namespace

TEST (RollWheel, ZoomsKeepTheBeatOrRowUnderThePointer)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    const auto canvas = [&] { return v.canvasLengthBeats; };
    struct Case
    {
        const char* name;
        float x, factor;
    };
    for (const auto& c : {Case {"zoom in mid-grid", 600.0f, 1.5f}, Case {"zoom out mid-grid", 600.0f, 0.8f},
                          Case {"near the right edge", 950.0f, 1.25f}})
    {
        SCOPED_TRACE (c.name);
        v.zoomX = 4.0f;
        v.scrollX = 8.0f;
        // The beat is read before the zoom and compared afterwards. The tolerance of 1e-3 beats is
        // there because the scroll position is recomputed in floats from the new zoom.
        const double before = v.xToBeat (c.x);
        quillotone::wheel::zoomHorizontalAround (v, c.x, c.factor, canvas);
        EXPECT_FLOAT_EQ (v.zoomX, 4.0f * c.factor);
        EXPECT_NEAR (v.xToBeat (c.x), before, 1e-3);
    }

    // Left of the grid the zoom holds the grid's left edge (fraction 0).
    v.zoomX = 4.0f;
    v.scrollX = 8.0f;
    quillotone::wheel::zoomHorizontalAround (v, 10.0f, 2.0f, canvas);
    // The beat extrapolated at x = 10, left of the grid, ends up on the grid's left edge. The 16
    // is the visible span before the zoom. With a key column of 60 px, for example, the fraction
    // is -50 / 940 and the new scroll is 8 - 0.85 = 7.15.
    EXPECT_NEAR (v.scrollX, 8.0f + (10.0f - (float) v.keyColumnWidth) / (1000.0f - (float) v.keyColumnWidth) * 16.0f, 1e-3);

    // With the timeline not expanding on its own, a canvas that grows keeps the visible beat span.
    v.autoExpandTimeline = false;
    v.canvasLengthBeats = 64;
    v.zoomX = 4.0f;
    v.scrollX = 0.0f;
    quillotone::wheel::zoomHorizontalAround (v, 600.0f, 2.0f, [] { return 96; });
    EXPECT_EQ (v.canvasLengthBeats, 96);
    // The span must be what zoom 8 shows on the old canvas, 64 / 8 = 8 beats. Applying zoom 8 to
    // the grown canvas would show 96 / 8 = 12 beats, and the picture would seem not to zoom in far
    // enough.
    EXPECT_NEAR (v.getVisibleBeats(), 64.0f / 8.0f, 1e-4);

    // Rows: the pitch under y stays, on plain and on tuned rows.
    for (const bool tuned : {false, true})
    {
        SCOPED_TRACE (tuned ? "tuned rows" : "semitone rows");
        rollrig::RollRig r;
        auto& view = r.view();
        if (tuned)
            view.setFoldedRows ({48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81});
        // The zoom factor is counted against 128 rows whichever rows are shown: 128 / 12.8 gives
        // ten rows and 128 / 5.12 gives twenty-five.
        view.zoomY = tuned ? 12.8f : 5.12f; // ten of the twenty tuned rows in view
        view.scrollY = tuned ? 3.0f : 50.0f;
        const float y = 400.0f;
        const double pitch = view.yToPitch (y);
        // Guards the comparison below. If the pointer lay beyond the lowest row, the pitch could
        // be the same before and after for a reason that has nothing to do with the zoom.
        ASSERT_GT (pitch, tuned ? 48.0 : 0.0) << "a row in view";
        quillotone::wheel::zoomVerticalAround (view, y, 1.3f);
        EXPECT_NEAR (view.yToPitch (y), pitch, 1e-3);
    }
}

TEST (RollWheel, EachEventTakesTheFirstBranchThatApplies)
{
    const juce::Point<float> at (600.0f, 300.0f);

    {
        SCOPED_TRACE ("tiny deltas change nothing");
        rollrig::RollRig rig;
        const auto before = valuesOf (rig.view());
        // Here both axes stay just under 0.001, with opposite signs. Ctrl is held, so an event
        // that got through would show as a changed zoomX; the next event covers the plain path.
        wheelOn (rig, at, 0.0009f, -0.0009f, ctrl);
        wheelOn (rig, at, 0.0005f, 0.0f);
        EXPECT_EQ (valuesOf (rig.view()), before);
    }
    {
        SCOPED_TRACE ("another modal panel swallows the wheel");
        rollrig::RollRig rig;
        rig->getPanels().preferencesOpen = true;
        const auto before = valuesOf (rig.view());
        wheelOn (rig, at, 0.0f, 1.0f, ctrl);
        wheelOn (rig, at, 0.0f, -1.0f);
        EXPECT_EQ (valuesOf (rig.view()), before);
    }
    {
        SCOPED_TRACE ("a step zooms at most x2 or /2");
        rollrig::RollRig rig;
        auto& v = rig.view();
        // The wheel delta of 100 is far beyond a real notch, so the limit decides the result: 4 to
        // 8, then back to 4. The Alt check then starts from the default zoomY of 5.12, which also
        // shows that the Ctrl steps left the row zoom alone.
        v.zoomX = 4.0f;
        wheelOn (rig, at, 0.0f, 100.0f, ctrl);
        EXPECT_FLOAT_EQ (v.zoomX, 8.0f);
        wheelOn (rig, at, 0.0f, -100.0f, ctrl);
        EXPECT_FLOAT_EQ (v.zoomX, 4.0f);
        wheelOn (rig, at, 0.0f, 100.0f, alt);
        EXPECT_FLOAT_EQ (v.zoomY, 5.12f * 2.0f);
    }
    {
        SCOPED_TRACE ("Ctrl with a sideways trackpad swipe zooms by -dx");
        rollrig::RollRig rig;
        auto& v = rig.view();
        v.zoomX = 4.0f;
        wheelOn (rig, at, 0.2f, 0.0f, ctrl, true);
        // With the numbers in, the exponent is -0.18 and zoomX goes from 4 to about 3.34. The rate
        // of 0.9 belongs to smooth events.
        EXPECT_NEAR (v.zoomX, 4.0f * std::exp (0.9f * -0.2f), 1e-4) << "a swipe to the right zooms out";
    }
    {
        SCOPED_TRACE ("a zoom's momentum tail is dropped until a plain scroll");
        rollrig::RollRig rig;
        auto& v = rig.view();
        v.zoomX = 4.0f;
        v.scrollY = 40.0f;
        // The order of these events is the test. The zoom sets a state that outlives its own
        // event: inertial events are ignored after it even when Ctrl has been released, as in the
        // third event, and a plain event that is not inertial ends it.
        wheelOn (rig, at, 0.0f, 0.3f, ctrl, true);
        const auto zoomed = valuesOf (v);
        wheelOn (rig, at, 0.0f, 0.3f, ctrl, true, true);
        wheelOn (rig, at, 0.0f, 0.3f, {}, true, true);
        EXPECT_EQ (valuesOf (v), zoomed) << "inertial events after a zoom do nothing";
        wheelOn (rig, at, 0.0f, 0.1f, {}, true, false);
        const float afterPlain = v.scrollY;
        EXPECT_LT (afterPlain, zoomed.scrollY) << "the plain event scrolls up";
        wheelOn (rig, at, 0.0f, 0.1f, {}, true, true);
        EXPECT_LT (v.scrollY, afterPlain) << "and inertial scrolling works again";
    }
    {
        SCOPED_TRACE ("plain wheel: rows; Shift: beats, a quarter as far past the end");
        rollrig::RollRig rig;
        auto& v = rig.view();
        v.scrollY = 40.0f;
        const float rows = v.getVisibleRows();
        wheelOn (rig, at, 0.0f, -1.0f);
        // A full notch moves a tenth of the visible rows, and a negative delta raises scrollY.
        // With 25 rows in view, scrollY goes from 40 to 42.5.
        EXPECT_NEAR (v.scrollY, 40.0f + rows * 0.1f, 1e-4);
        const float visible = v.getVisibleBeats();
        // The scroll position at which the canvas end meets the right edge. It is a soft limit:
        // the view can go further, but more slowly.
        const float maxX = std::max (0.0f, (float) v.canvasLengthBeats - visible);
        v.scrollX = maxX;
        wheelOn (rig, at, 0.0f, -1.0f, shift);
        // A normal step is 8 % of the visible beats, cut to a quarter once the end is reached.
        // With 16 beats in view that is 0.32 beats outwards, while the step back below is the full
        // 1.28 and ends 0.96 before the limit.
        EXPECT_NEAR (v.scrollX, maxX + 0.25f * visible * 0.08f, 1e-4);
        wheelOn (rig, at, 0.0f, 1.0f, shift);
        EXPECT_NEAR (v.scrollX, maxX + 0.25f * visible * 0.08f - visible * 0.08f, 1e-4) << "back the whole way";
    }
    {
        SCOPED_TRACE ("the shortcuts overlay and the Perform value take the wheel first");
        rollrig::RollRig rig;
        auto& keys = rig->getKeys();
        const auto before = valuesOf (rig.view());
        keys.overlay.open = true;
        keys.overlay.scroll = 100.0f;
        // Painting normally supplies this limit. Nothing is painted here, so it is set by hand. A
        // delta of 1 is worth 80 units of scroll: -0.5 takes 100 to 140, the next -0.5 would give
        // 180 and stops at 150, and +10 stops at 0.
        keys.overlay.maxScroll = 150.0f; // as its paint found the list
        wheelOn (rig, at, 0.0f, -0.5f, ctrl);
        EXPECT_FLOAT_EQ (keys.overlay.scroll, 140.0f);
        wheelOn (rig, at, 0.0f, -0.5f);
        EXPECT_FLOAT_EQ (keys.overlay.scroll, 150.0f) << "no further than the list goes";
        wheelOn (rig, at, 0.0f, 10.0f);
        EXPECT_FLOAT_EQ (keys.overlay.scroll, 0.0f);
        keys.overlay.open = false;
        rig->getState().currentTool = 6;
        rig->getState().performCapturing = true;
        keys.performWheelTarget = 1;
        keys.performWheelValue = 0.5;
        rig->getState().performCapturing = true;
        wheelOn (rig, at, 0.0f, 1.0f, ctrl);
        // A delta of 1 adds 0.15, so 0.5 becomes 0.65 and the large delta that follows stops at
        // 1.0. Ctrl makes no difference while recording, which the unchanged view below confirms.
        EXPECT_NEAR (keys.performWheelValue, 0.65, 1e-9);
        wheelOn (rig, at, 0.0f, 10.0f);
        EXPECT_DOUBLE_EQ (keys.performWheelValue, 1.0);
        EXPECT_EQ (valuesOf (rig.view()), before);

        // Not recording: the Perform tool's wheel scrolls the roll as ever.
        rig->getState().performCapturing = false;
        keys.performWheelValue = 0.5;
        wheelOn (rig, at, 0.0f, -1.0f);
        EXPECT_DOUBLE_EQ (keys.performWheelValue, 0.5);
        EXPECT_NE (valuesOf (rig.view()), before);
    }
}

TEST (RollWheel, OpenPanelsUnderThePointerScrollBeforeTheRoll)
{
    QuillotoneAudioProcessor processor;
    // The three points tell the targets apart: inList is inside both rectangles, onCard is inside
    // the card but outside the list, and away is outside both.
    const juce::Rectangle<float> card (200.0f, 100.0f, 400.0f, 300.0f), list (300.0f, 150.0f, 200.0f, 100.0f);
    const juce::Point<float> inList (350.0f, 200.0f), onCard (250.0f, 350.0f), away (800.0f, 500.0f);
    using Rig = rollrig::RollRig;
    // One row of the table. The value after the event is want plus perUi times the interface
    // scale, held to cap, so panels that scroll in scaled pixels and panels that do not share one
    // check.
    struct Case
    {
        const char* name;
        std::function<void (Rig&)> open; // opens the panel and lays it out as its painter would
        std::function<float (Rig&)> value;
        juce::Point<float> at;
        float dx, dy;
        float want;             // the panel's value after the event, ...
        bool rollMoves = false; // (the event passed on to the roll's own scrolling)
        float perUi = 0.0f;     // ... plus this many times the interface scale,
        float cap = 1.0e9f;     // ... but no more than this
    };
    // The layers live in the processor, which all the rigs of this test share, so they are cleared
    // before each fill. Otherwise six layers from one case would still count in the next.
    const auto scanLayers = [&processor] (int count) {
        processor.scanLayers.clear();
        for (int i = 0; i < count; ++i)
            processor.scanLayers.appendLayer ("Layer " + juce::String (i), nullptr, 0, {}, false);
    };
    const auto scanList = [&, scanLayers] (int count, int first) {
        // The returned function runs after this call has ended, so it copies count and first
        // instead of referring to them. The helpers below that take a parameter do the same.
        return [=] (Rig& r) {
            scanLayers (count);
            r->getPanels().scanPanel.layerList = card;
            r->getPanels().scanPanel.layerListFirstRow = first;
        };
    };
    const auto firstRow = [] (Rig& r) { return (float) r->getPanels().scanPanel.layerListFirstRow; };
    const auto noteDesign = [&] (Rig& r) {
        auto& p = r->getPanels();
        p.colourPickerOpen = true;
        // In order: the body's rectangle, the current scroll of 10 and the largest scroll of 40.
        // Wheel events outside this rectangle go on to the roll although the panel is open.
        p.noteDesign = {card, 10.0f, 40.0f};
    };
    const auto noteDesignScroll = [] (Rig& r) { return r->getPanels().noteDesign.scroll; };
    const auto design = [] (float scroll) {
        return [=] (Rig& r) {
            r->getPanels().designModalOpen = true;
            r->getPanels().designState.scroll = scroll;
        };
    };
    const auto designScroll = [] (Rig& r) { return r->getPanels().designState.scroll; };
    const auto playback = [] (Rig& r) {
        r->getPanels().playbackSettingsOpen = true;
        r->getPanels().modalScroll.offset = 100.0f;
    };
    const auto modalOffset = [] (Rig& r) { return r->getPanels().modalScroll.offset; };
    const auto tuning = [&] (bool overflows) {
        return [=] (Rig& r) {
            auto& p = r->getPanels();
            p.tuningPanelOpen = true;
            p.tuningSnapPanel = card;
            p.tuningList = list;
            p.tuningListScroll = 20.0f;
            // The middle value is the modal's own offset, and the last says whether the card is
            // taller than the room it has. That flag decides who gets the wheel over the card but
            // outside the list: the modal when it overflows, the list when it fits.
            p.modalScroll = {1, 30.0f, overflows};
        };
    };
    const auto tuningList = [] (Rig& r) { return r->getPanels().tuningListScroll; };
    const auto tabs = [&] (float maxScroll) {
        return [=] (Rig& r) {
            r->getState().expressionPanelOpen = true;
            auto& e = r->getNotePass().expression;
            e.laneTabStripRect = card;
            e.laneTabMaxScroll = maxScroll;
            e.tabScroll = 50.0f;
        };
    };
    const auto tabScroll = [] (Rig& r) { return r->getNotePass().expression.tabScroll; };

    // A delta of 1 scrolls the pixel-based panels by 60, or the tabs by 90. For example, -0.1 on
    // the note design body gives 10 + 6 = 16 at a scale of 1, and 0.5 on the playback settings
    // gives 100 - 30 = 70. The scan layers move by whole rows and show four, so six layers allow a
    // first row of 2 at most.
    const Case cases[] = {
        {"scan layers: wheel down shows later rows", scanList (6, 1), firstRow, inList, 0.0f, -1.0f, 2.0f},
        {"scan layers: not past the last four", scanList (6, 2), firstRow, inList, 0.0f, -1.0f, 2.0f},
        {"scan layers: wheel up stops at the first", scanList (6, 0), firstRow, inList, 0.0f, 1.0f, 0.0f},
        {"scan layers: four rows do not scroll", scanList (4, 0), firstRow, inList, 0.0f, -1.0f, 0.0f, true},
        {"note design body", noteDesign, noteDesignScroll, onCard, 0.0f, -0.1f, 10.0f, false, 6.0f, 40.0f},
        {"note design body: up to its maximum", noteDesign, noteDesignScroll, onCard, 0.0f, -3.0f, 40.0f},
        {"note design: away from its body", noteDesign, noteDesignScroll, away, 0.0f, -1.0f, 10.0f, true},
        {"design panel, anywhere, unscaled", design (30.0f), designScroll, away, 0.0f, -1.0f, 90.0f},
        {"design panel: not above the top", design (30.0f), designScroll, away, 0.0f, 1.0f, 0.0f},
        {"playback settings", playback, modalOffset, away, 0.0f, 0.5f, 70.0f},
        {"tuning snap: the list", tuning (true), tuningList, inList, 0.0f, -1.0f, 80.0f},
        {"tuning snap: a card that fits scrolls its list", tuning (false), tuningList, onCard, 0.0f, -1.0f, 80.0f},
        {"tuning snap: a tall card scrolls outside the list", tuning (true), modalOffset, onCard, 0.0f, -1.0f, 90.0f},
        {"tuning snap: and leaves the list", tuning (true), tuningList, onCard, 0.0f, -1.0f, 20.0f},
        {"tuning snap: off the card the modal keeps the wheel", tuning (false), tuningList, away, 0.0f, -1.0f, 20.0f},
        {"expression tabs: the larger delta", tabs (200.0f), tabScroll, onCard, -1.0f, 0.2f, 50.0f, false, 90.0f, 200.0f},
        {"expression tabs: bounded", tabs (200.0f), tabScroll, onCard, 0.0f, -3.0f, 200.0f},
        {"expression tabs: nothing to scroll", tabs (0.4f), tabScroll, onCard, 0.0f, -1.0f, 50.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig for each case, so a panel opened by one case is closed again in the next and
        // cannot take its wheel event.
        Rig rig (1000, 600, &processor);
        rig.view().scrollY = 40.0f;
        c.open (rig);
        const auto before = valuesOf (rig.view());
        wheelOn (rig, c.at, c.dx, c.dy, ctrl); // Ctrl would zoom the roll: the panel comes first
        const float ui = currentUiScaleFactor(); // as the roll reads it
        EXPECT_FLOAT_EQ (c.value (rig), std::min (c.cap, c.want + c.perUi * ui));
        // Compares two truth values: the view has to change in the cases that pass the event on,
        // and stay exactly equal in the others.
        EXPECT_EQ (valuesOf (rig.view()) != before, c.rollMoves);
    }
    processor.scanLayers.clear();
}

TEST (RollWheel, OverTheUnisonRailTheWheelCountsVoicesUpToNine)
{
    rollrig::RollRig rig;
    const int id = rig.addNote (60, 0.0, 4.0);
    rig.tick();
    auto ctx = rig->context();
    quillotone::KeyTarget keys {ctx, rig->getMouse(), rig->getKeys()};
    ASSERT_TRUE (quillotone::openUnisonPreview (keys, id));
    auto& u = rig->getKeys().unison;
    u.voices = 8;
    u.spread = 0.25;
    // Set by hand, as nothing is painted here. It spans x 300 to 600 and y 200 to 218, so (400,
    // 205) is on the rail and (700, 400) is well off it.
    u.railRect = {300.0f, 200.0f, 300.0f, 18.0f};
    const auto before = valuesOf (rig.view());

    // Away from the rail and bar the wheel scrolls as ever.
    wheelOn (rig, {700.0f, 400.0f}, 0.0f, 1.0f);
    EXPECT_EQ (u.voices, 8);
    EXPECT_NE (valuesOf (rig.view()), before);

    const auto scrolled = valuesOf (rig.view());
    // The first step goes from 8 to 9, and the other four must change nothing. They must not fall
    // through to the roll either, so a wheel at its limit still belongs to the rail.
    for (int i = 0; i < 5; ++i)
        wheelOn (rig, {400.0f, 205.0f}, 0.0f, 1.0f);
    EXPECT_EQ (u.voices, 9);
    EXPECT_EQ (rig->getMouse().hint, "Detune  0.25 st  |  9 voices");
    EXPECT_EQ (u.previewIds.size(), 9u) << "the preview holds the nine voices";
    EXPECT_EQ (valuesOf (rig.view()), scrolled);

    // During the first pull the wheel counts wherever the pointer is; a sideways swipe does nothing.
    u.pulling = true;
    // Seven steps lead from 9 down to 2, the lowest count, and the last two are held there.
    for (int i = 0; i < 9; ++i)
        wheelOn (rig, {800.0f, 500.0f}, 0.0f, -1.0f);
    EXPECT_EQ (u.voices, 2);
    wheelOn (rig, {800.0f, 500.0f}, 1.0f, 0.0f);
    EXPECT_EQ (u.voices, 2);
    EXPECT_EQ (valuesOf (rig.view()), scrolled);
}

TEST (RollWheel, TheStampToolStepsFamiliesChordsAndInversionsAndAltStillZooms)
{
    rollrig::RollRig rig;
    rig->getState().currentTool = 5;
    auto& s = rig->getChords().selection;
    const juce::Point<float> at (600.0f, 300.0f);
    const auto before = valuesOf (rig.view());
    // Sizes are asked for at run time, so the expected last index stays right when chords are
    // added to a family.
    const auto familySize = [&] (int family) { return (int) quillotone::chordFamilyChords (s, family).size(); };

    struct Step
    {
        const char* name;
        int family, index, inversion;
        float dx, dy;
        juce::ModifierKeys mods;
        int wantFamily, wantIndex, wantInversion; // -1: the family's last chord
    };
    // Each step sets family, index and inversion itself, so the rows do not depend on one another.
    // An index of -1 stands for the last chord of the family, both as start and as expected value.
    // In the fourth row, index 40 is brought down to the last chord of family 2. In the last row,
    // dx = -1 outweighs dy = 0.5 and counts as a step down, so inversion 1 becomes 0 and not 2.
    const Step steps[] = {
        {"Ctrl up from Special", 5, 0, 0, 0.0f, 1.0f, ctrl, 6, 0, 0},
        {"Ctrl up from Custom wraps to Single", 6, 0, 0, 0.0f, 1.0f, ctrl, 0, 0, 0},
        {"Ctrl down from Single wraps to Custom", 0, 0, 0, 0.0f, -1.0f, ctrl, 6, 0, 0},
        {"Ctrl keeps the index inside the family", 1, 40, 0, 0.0f, 1.0f, ctrl, 2, -1, 0},
        {"the wheel wraps the chord within its family", 2, -1, 0, 0.0f, 1.0f, {}, 2, 0, 0},
        {"and back", 2, 0, 0, 0.0f, -1.0f, {}, 2, -1, 0},
        {"Shift lifts the inversion", 2, 0, 1, 0.0f, 1.0f, shift, 2, 0, 2},
        {"to tones - 1 at most", 2, 0, 2, 0.0f, 1.0f, shift, 2, 0, 2},
        {"and not below root position", 2, 0, 0, 0.0f, -1.0f, shift, 2, 0, 0},
        {"Shift takes a larger sideways delta", 2, 0, 1, -1.0f, 0.5f, shift, 2, 0, 0},
    };
    for (const auto& c : steps)
    {
        SCOPED_TRACE (c.name);
        s.family = c.family;
        s.index = c.index < 0 ? familySize (c.family) - 1 : c.index;
        s.inversion = c.inversion;
        wheelOn (rig, at, c.dx, c.dy, c.mods);
        EXPECT_EQ (s.family, c.wantFamily);
        EXPECT_EQ (s.index, c.wantIndex < 0 ? familySize (c.wantFamily) - 1 : c.wantIndex);
        EXPECT_EQ (s.inversion, c.wantInversion);
        EXPECT_EQ (valuesOf (rig.view()), before) << "the stamp's wheel never zooms or scrolls";
    }

    // On a trackpad a step needs 0.15 in one direction; turning back starts counting again.
    s.family = 2;
    s.index = 0;
    wheelOn (rig, at, 0.0f, 0.1f, {}, true);
    EXPECT_EQ (s.index, 0);
    wheelOn (rig, at, 0.0f, -0.1f, {}, true);
    EXPECT_EQ (s.index, 0) << "the reversal restarted the count";
    // This event proves the restart. Counting from the reversal gives -0.1 - 0.1 = -0.2, which
    // passes 0.15 and steps back from chord 0 to the last one. A plain sum of all three deltas
    // would be -0.1 and would not step.
    wheelOn (rig, at, 0.0f, -0.1f, {}, true);
    EXPECT_EQ (s.index, familySize (2) - 1);
    wheelOn (rig, at, 0.0f, 0.3f, {}, true, true);
    EXPECT_EQ (s.index, familySize (2) - 1) << "momentum does not step";

    wheelOn (rig, at, 0.0f, 1.0f, alt);
    // Alt is looked at before the stamp tool, so the rows zoom and the family stays. A notched
    // wheel zooms by 0.3 times the user's wheel speed, so the setting is read here instead of
    // assuming a value.
    EXPECT_FLOAT_EQ (rig.view().zoomY, before.zoomY * std::exp (0.3f * AppSettings::instance().mouseWheelSpeed));
    EXPECT_EQ (s.family, 2);
}

TEST (RollWheel, AStepWhileTheChordSoundsVoicesItAgainOnItsOwnChannels)
{
    QuillotoneAudioProcessor processor;
    // Before the rig: the roll's teardown silences the chord through the same output.
    std::vector<juce::MidiMessage> sent;
    rollrig::RollRig rig (1000, 600, &processor);
    rig->getMouse().uiMidiOut = [&sent] (const juce::MidiMessage& m) { sent.push_back (m); return true; };
    rig->getState().currentTool = 5;
    auto& s = rig->getChords().selection;
    auto& sounding = rig->getPlumbing().chord;
    auto& soundingFlag = rig->getState().chordSounding;
    const float rowY = rig.at (0.0, 62.0).y;
    const int root = rig.view().yToNoteNumber (rowY);
    // The row under the pointer gives the chord its root, and the expected pitches below are
    // counted from it, so the test stops here if the row is not 62.
    ASSERT_EQ (root, 62);

    // Sixteen tones and a bass below: the fifteenth tone on, every later one shares channel 15.
    std::vector<int> wide;
    for (int i = 0; i < 16; ++i)
        wide.push_back (i);
    s.custom = {{"Wide", wide}};
    struct Case
    {
        const char* name;
        int family, index;
        bool bass;
    };
    for (const auto& c : {Case {"a triad", 2, 0, false}, Case {"sixteen tones and a bass", 6, 0, true}})
    {
        SCOPED_TRACE (c.name);
        sent.clear();
        soundingFlag = true;
        sounding.soundingNotes = {60, 64, 67};
        // One channel fewer than there are notes, on purpose: the third note has no channel on
        // record, and its note-off is expected on channel 16.
        sounding.soundingChannels = {2, 3};
        s.bassOn = c.bass;
        s.bassBelow = true;
        s.family = c.family;
        s.index = c.index;
        s.inversion = 0;
        wheelOn (rig, {600.0f, rowY}, 0.0f, c.family == 6 ? 1.0f : -1.0f); // the custom family wraps onto itself
        // Read after the wheel event, because the step has changed the index: family 2 goes from
        // its first chord to its last. The custom family has one chord, so index 0 wraps to 0 and
        // is still voiced again.
        const auto& chord = quillotone::currentStampChord (s);
        const auto intervals = quillotone::applyChordInversion (chord.intervals, s.inversion);

        // Has to stop the test, since the loop below reads the first three messages by index. They
        // are the note-offs of the old chord, which must come before anything of the new one.
        ASSERT_GE (sent.size(), 3u);
        const int offChannels[] = {2, 3, 16};
        const int offPitches[] = {60, 64, 67};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE (sent[(size_t) i].isNoteOff());
            EXPECT_EQ (sent[(size_t) i].getChannel(), offChannels[i]);
            EXPECT_EQ (sent[(size_t) i].getNoteNumber(), offPitches[i]);
        }
        // Then per tone: a centred bend, that channel's expression, the note-on at velocity 100.
        std::vector<std::pair<int, int>> tones; // (pitch, channel)
        // The channel of the tone now being set up, or -1 between tones. A bend opens a tone, a
        // note-on on the same channel closes it, and anything in between must use that channel.
        // Tones that overlap, or a note-on without its bend, show up as a mismatch.
        int bendChannel = -1;
        for (size_t i = 3; i < sent.size(); ++i)
        {
            const auto& m = sent[i];
            if (m.isPitchWheel())
            {
                EXPECT_EQ (bendChannel, -1) << "a bend before the previous tone's note-on";
                // 8192 is the middle of the 14-bit range 0 to 16383, so a bend left on the channel
                // by an earlier note does not detune the new one.
                EXPECT_EQ (m.getPitchWheelValue(), 8192);
                bendChannel = m.getChannel();
            }
            else if (m.isNoteOn())
            {
                EXPECT_EQ (m.getChannel(), bendChannel);
                EXPECT_EQ (m.getVelocity(), 100);
                tones.emplace_back (m.getNoteNumber(), m.getChannel());
                bendChannel = -1;
            }
            else
                EXPECT_EQ (m.getChannel(), bendChannel) << "expression on the tone's own channel";
        }
        const size_t expected = intervals.size() + (c.bass ? 1u : 0u);
        ASSERT_EQ (tones.size(), expected);
        for (size_t i = 0; i < intervals.size(); ++i)
        {
            EXPECT_EQ (tones[i].first, std::clamp (root + intervals[i], 0, 127));
            // Channels count up from 2. The fourteenth tone (i = 13) is the first on 15, and i =
            // 14 and 15 are held there with it.
            EXPECT_EQ (tones[i].second, std::min (2 + (int) i, 15));
        }
        if (c.bass)
        {
            // The bass is voiced after the chord tones, an octave under the root: 62 - 12 = 50. It
            // shares channel 15 with the last tones of this chord.
            EXPECT_EQ (tones.back().first, root - 12);
            EXPECT_EQ (tones.back().second, 15);
            EXPECT_EQ (sounding.auditionBassChannel, 15);
        }
        // The lists must now describe the new chord, with a channel for each note, because the
        // next step takes its note-offs from them.
        EXPECT_EQ (sounding.soundingNotes.size(), expected);
        EXPECT_EQ (sounding.soundingChannels.size(), expected);
    }

    // Nothing sounds: a step sends nothing.
    sent.clear();
    // The note list still holds the last chord, so it is the flag, not the list, that decides
    // whether a step sends anything.
    soundingFlag = false;
    s.family = 2;
    wheelOn (rig, {600.0f, rowY}, 0.0f, 1.0f);
    EXPECT_TRUE (sent.empty());
}

TEST (RollWheel, APinchZoomsBothWaysAboutThePointer)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    v.zoomX = 4.0f;
    v.scrollX = 8.0f;
    v.scrollY = 50.0f;
    const juce::Point<float> at (600.0f, 350.0f);
    // Taken before the pinch, one for each axis. The single factor of 1.5 applies to both zooms, 4
    // to 6 and 5.12 to 7.68, and both points must stay under the pointer.
    const double beat = v.xToBeat (at.x), pitch = v.yToPitch (at.y);
    const auto now = juce::Time::getCurrentTime();
    rig->mouseMagnify (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                         0.0f, rig.roll.get(), rig.roll.get(), now, at, now, 1, false),
                       1.5f);
    EXPECT_FLOAT_EQ (v.zoomX, 6.0f);
    EXPECT_FLOAT_EQ (v.zoomY, 5.12f * 1.5f);
    EXPECT_NEAR (v.xToBeat (at.x), beat, 1e-3);
    EXPECT_NEAR (v.yToPitch (at.y), pitch, 1e-3);
}

TEST (GridCache, BuiltOnlyAfterTwoEqualFrames)
{
    rollrig::RollRig rig;
    auto& cache = rig->getGridCache();
    const auto first = rig.paint();
    EXPECT_EQ (cache.builds, 0); // a new key: drawn directly
    const auto second = rig.paint();
    EXPECT_EQ (cache.builds, 1); // the same key twice: cached
    const auto third = rig.paint();
    EXPECT_EQ (cache.builds, 1);
    // The frame that builds the cache does not count as a cached draw, so three paints give one
    // build and one cached draw.
    EXPECT_EQ (cache.cachedDraws, 1);
    // The cached grid looks like the directly drawn one.
    for (auto p : { juce::Point<int> (300, 200), juce::Point<int> (700, 450), juce::Point<int> (100, 120) })
        EXPECT_TRUE (rollrig::nearColour (first.getPixelAt (p.x, p.y), third.getPixelAt (p.x, p.y), 2)) << p.toString();

    // While the view keeps scrolling nothing is built.
    for (int i = 1; i <= 5; ++i)
    {
        // Each scroll position gives a new key, so no two frames in a row are equal. Building on
        // every such frame would cost more than drawing directly.
        rig.view().scrollX = (float) i;
        rig.paint();
    }
    EXPECT_EQ (cache.builds, 1);
    // Paints at scrollX = 5 again, the position of the loop's last frame, which makes it the
    // second equal frame.
    rig.paint(); // it stopped: the next equal frame builds
    EXPECT_EQ (cache.builds, 2);
}

TEST (NotesCache, ACachedFrameLooksAndHitsLikeADirectOne)
{
    rollrig::RollRig rig;
    rig.addNote (72, 1.0, 2.0);
    rig.addNote (65, 3.0, 1.5);
    rig.tick();
    auto& cache = rig->getNotesCache();
    const auto direct = rig.paint();
    // Counted after the direct frame. The cached frame must end with the same number of zones:
    // fewer would leave notes that cannot be clicked, more would mean that zones pile up from
    // frame to frame.
    const auto zonesDirect = rig->getHitZones().all().size();
    rig.paint();
    const auto cached = rig.paint();
    EXPECT_EQ (cache.builds, 1);
    EXPECT_GE (cache.cachedDraws, 1);
    EXPECT_EQ (rig->getHitZones().all().size(), zonesDirect);
    const auto& v = rig.view();
    // Beat 2 is the middle of the note that runs from beat 1 to 3, and the 5 px move the point
    // down from the row's top edge into the note's body.
    const juce::Point<float> onNote (v.beatToX (2.0), v.noteNumberToY (72) + 5.0f);
    ASSERT_NE (rig->getHitZones().topmostAt (onNote, quillotone::HitRegion::noteBody), nullptr);
    for (auto p : { onNote, juce::Point<float> (v.beatToX (3.5), v.noteNumberToY (65) + 9.0f), juce::Point<float> (600, 300) })
        EXPECT_TRUE (rollrig::nearColour (direct.getPixelAt ((int) p.x, (int) p.y), cached.getPixelAt ((int) p.x, (int) p.y), 2));

    // An edit changes the key: the next frame draws directly and shows it.
    const int id = rig.addNote (70, 6.0, 1.0);
    rig.tick();
    const auto edited = rig.paint();
    const juce::Point<float> onNew (v.beatToX (6.5), v.noteNumberToY (70) + 5.0f);
    // Compares the new note's middle, beat 6.5, with the same pixel of the earlier cached frame,
    // where there was no note. A stale cached image would give the same colour here.
    EXPECT_FALSE (rollrig::nearColour (edited.getPixelAt ((int) onNew.x, (int) onNew.y), cached.getPixelAt ((int) onNew.x, (int) onNew.y), 10));
    EXPECT_NE (rig->getHitZones().topmostAt (onNew, quillotone::HitRegion::noteBody), nullptr);
    (void) id;
}

/*
 * Works the matrix through its painted controls over a real processor, then checks the route list,
 * the layout and the routes published for the audio thread. The Matrix fixture paints, presses the
 * rectangle found and lets the test answer the menu. Routes are edited in place in the processor's
 * own list, while cues are copied there by onChanged, and that call also publishes both. A
 * controller learn runs the other way: the audio block catches the controller and the dialog
 * collects it later into the waiting route. Published data therefore has to be read again after
 * each edit.
 */
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/UiScale.h"

#include "support/AllocationGuard.h"
#include "support/ComponentPictures.h"
#include "support/WaitFor.h"
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

// The trigger dialog's MOD MATRIX: adding, removing and editing routes in the processor's list, the
// source and target menus, the anchor slider, scrolling, and the controller learn answered by the
// audio block on another thread.

using namespace quillotone;

namespace
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys leftShift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    // The position is passed as the mouse-down position too, so a drag event built here shows no
    // distance from its start. Code that handles it must use the position itself.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = left)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                                 false);
    }

    // The dialog over a processor, its matrix open, every edit published as the roll's host does.
    struct Matrix
    {
        // The order counts: the matrix is opened before the size is computed, and the size is set
        // before the paint that fills the hit areas. The hooks capture this object, so it must not
        // be copied or moved.
        Matrix()
        {
            d.processor = &processor;
            d.cues = { TriggerCue{} };
            d.onChanged = [this]
            {
                ++changes;
                // Only the cues need copying, since with a processor the dialog edits that
                // processor's routes directly. Publishing comes last, so the snapshot holds both.
                processor.getTriggerCues() = d.cues;
                processor.publishTriggerState();
            };
            d.showMenu = [this] (const juce::PopupMenu& m, std::function<void (int)> apply)
            {
                menu = m;
                pick = std::move (apply);
            };
            processor.setTriggerModMatrixExpanded (true);
            d.updateSize();
            paint();
        }
        void paint() { (void)testenv::paintInto (d); }
        const MidiTriggerDialog::HitAreas& hits() const { return d.getHitAreas(); }
        // Leaves the button down. A test that goes on to drag or release sends those events
        // itself.
        void press (juce::Point<float> p, juce::ModifierKeys mods = left)
        {
            paint();
            d.mouseDown (mouseAt (d, p, mods));
        }
        // By value, because press() repaints and thereby refills the list that the rectangle may
        // come from. A control that is not shown has an empty rectangle and must not be pressed.
        void clickRect (juce::Rectangle<float> r, juce::ModifierKeys mods)
        {
            ASSERT_FALSE (r.isEmpty());
            press (r.getCentre(), mods);
            d.mouseUp (mouseAt (d, r.getCentre()));
        }
        // A click on a control where the dialog paints it now.
        using Rect = juce::Rectangle<float> MidiTriggerDialog::HitAreas::*;
        using List = std::vector<juce::Rectangle<float>> MidiTriggerDialog::HitAreas::*;
        // This overload is for controls that exist once, the other for those with one rectangle
        // per route.
        void click (Rect which, juce::ModifierKeys mods = left)
        {
            paint();
            clickRect (hits().*which, mods);
        }
        void click (List which, size_t i, juce::ModifierKeys mods = left)
        {
            paint();
            const auto& l = hits().*which;
            ASSERT_LT (i, l.size());
            clickRect (l[i], mods);
        }
        // Skips entries with id 0, which only open a submenu, so such a title cannot be taken for
        // the item. A failure ends this helper but not the test that called it.
        void choose (const juce::String& text)
        {
            ASSERT_TRUE (menu.has_value());
            for (juce::PopupMenu::MenuItemIterator it (*menu, true); it.next();)
                if (it.getItem().text == text && it.getItem().itemID != 0)
                {
                    pick (it.getItem().itemID);
                    return;
                }
            FAIL() << "no item " << text;
        }
        std::vector<TriggerModRoute>& routes() { return processor.getTriggerModRoutes(); }
        // Refers to the snapshot that is current now. The next publish may replace it, so ask
        // again instead of keeping the reference.
        const PublishedTriggerModRoutes& published()
        {
            return *processor.getTriggerBlock().publisher.routes().getCurrent();
        }

        // Declared before the dialog, which holds a plain pointer to it and so must be destroyed
        // first.
        QuillotoneAudioProcessor processor;
        MidiTriggerDialog d;
        int changes = 0;
        std::optional<juce::PopupMenu> menu;
        std::function<void (int)> pick;
    };
} // namespace

TEST (TriggerModMatrix, TheHeaderOpensTheMatrixAndANewRouteIsVelocityToNone)
{
    Matrix m;
    const float s = currentUiScaleFactor();
    // The fixture starts with the matrix open, so this first click closes it.
    m.click (&MidiTriggerDialog::HitAreas::matrixHeader);
    EXPECT_FALSE (m.processor.isTriggerModMatrixExpanded());
    m.paint();
    EXPECT_TRUE (m.hits().addRoute.isEmpty()) << "closed: no route controls";
    EXPECT_EQ (m.changes, 0) << "the open state is no edit";
    m.click (&MidiTriggerDialog::HitAreas::matrixHeader);
    ASSERT_TRUE (m.processor.isTriggerModMatrixExpanded());

    const int heightBefore = m.d.getHeight();
    m.click (&MidiTriggerDialog::HitAreas::addRoute);
    ASSERT_EQ (m.routes().size(), 1u);
    const auto& r = m.routes()[0];
    EXPECT_EQ (MidiTriggerDialog::formatRouteSource (r), "Velocity");
    EXPECT_EQ (MidiTriggerDialog::formatRouteTarget (r), "None");
    // Target 0 is "None" and source 6 is velocity, so a new route is complete but has no effect
    // yet.
    EXPECT_EQ (r.target, 0) << "moves nothing until a target is chosen";
    EXPECT_FALSE (r.overrideValue);
    EXPECT_EQ (r.anchor, 0.5);
    EXPECT_EQ (r.curve.size(), 2u);
    EXPECT_EQ (r.outMin, -12.0);
    EXPECT_EQ (r.outMax, 12.0);
    // An open matrix without routes is 54 high, and one row adds 34.
    EXPECT_EQ (m.d.getHeight(), heightBefore + juce::roundToInt (34.0f * s));
    ASSERT_EQ (m.published().routes.size(), 1u);
    EXPECT_EQ (m.published().routes[0].source, 6);

    // Sixteen at most: the button stays but does nothing.
    m.routes().assign (16, MidiTriggerDialog::makeNewRoute());
    m.click (&MidiTriggerDialog::HitAreas::addRoute);
    EXPECT_EQ (m.routes().size(), 16u);

    // Two routes told apart by their source: after the first is removed, source 2 has to be found
    // at index 0.
    m.routes().resize (2);
    m.routes()[1].source = 2;
    m.paint();
    m.click (&MidiTriggerDialog::HitAreas::routeRemove, 0);
    ASSERT_EQ (m.routes().size(), 1u);
    EXPECT_EQ (m.routes()[0].source, 2) << "the next one moved up";
    EXPECT_EQ (m.published().routes.size(), 1u);
}

TEST (TriggerModMatrix, TargetsSetTheirRangesAndSourcesTheirBinding)
{
    Matrix m;
    m.d.addRoute();
    // This reference stays valid because no route is added or removed for the rest of the test.
    auto& r = m.routes()[0];
    struct Case
    {
        const char* item;
        int target;
        double lo, hi;
    };
    // The order is part of the test. "None" follows Pressure and must leave 0 to 127 standing, and
    // Pitch comes back after CC7 to show that its range is set anew and not only on the first
    // choice.
    const Case targets[] = {
        { "Pitch", 1, -12.0, 12.0 },
        { "Pressure", 2, 0.0, 127.0 },
        { "None", 0, 0.0, 127.0 }, // keeps the range
        { "CC7 Volume", 4, 0.0, 127.0 },
        { "Pitch", 1, -12.0, 12.0 },
        { "Velocity", 5, 0.0, 127.0 },
    };
    for (const auto& c : targets)
    {
        SCOPED_TRACE (c.item);
        m.click (&MidiTriggerDialog::HitAreas::routeTarget, 0);
        m.choose (c.item);
        EXPECT_EQ (r.target, c.target);
        EXPECT_EQ (r.outMin, c.lo);
        EXPECT_EQ (r.outMax, c.hi);
        EXPECT_EQ (m.published().routes[0].target, c.target);
    }
    // Velocity was chosen last, yet the controller number from the CC7 step is kept.
    EXPECT_EQ (r.targetController, 7);

    struct Source
    {
        const char* item;
        const char* shown;
    };
    m.d.cues = { TriggerCue{}, TriggerCue{}, TriggerCue{}, TriggerCue{} };
    m.d.onChanged(); // the processor has the cues the binding menu lists
    // Source and binding are separate: the three binding items in the middle leave CC 74 in place
    // and change only the mark before it, and Global takes the mark away.
    const Source sources[] = {
        { "Pressure (Aftertouch)", "Pressure" },
        { "Expression (CC11)", "CC 11" },
        { "Timbre (CC74)", "CC 74" },
        { "Trigger 3", "\xe2\x97\x87 CC 74" },
        { "Follow Trigger (per-cue)", "\xe2\x97\x86 CC 74" },
        { "Global (all voices)", "CC 74" },
        { "Pitch Wheel", "Pitch Wheel" },
    };
    for (const auto& c : sources)
    {
        SCOPED_TRACE (c.item);
        m.click (&MidiTriggerDialog::HitAreas::routeSource, 0);
        m.choose (c.item);
        // The marks are UTF-8 bytes outside ASCII, which a plain juce::String constructor does not
        // decode, hence fromUTF8.
        EXPECT_EQ (MidiTriggerDialog::formatRouteSource (r), juce::String::fromUTF8 (c.shown));
    }
    EXPECT_EQ (r.boundCue, -1);
    EXPECT_EQ (m.published().routes[0].source, 4);
}

TEST (TriggerModMatrix, TheAnchorSliderSnapsWithShiftAndHidesInOvr)
{
    Matrix m;
    m.d.addRoute();
    m.paint();
    const auto slider = m.hits().routeAnchor[0];
    ASSERT_FALSE (slider.isEmpty());
    // Turns a fraction of the slider's width into a point on it. The rectangle was copied above,
    // so it survives the repaints in press().
    const auto at = [&] (float f) { return juce::Point<float> (slider.getX() + f * slider.getWidth(), slider.getCentreY()); };
    // With Shift the value goes to the nearest of 0, 0.5 and 1: 0.2 becomes 0, 0.6 becomes 0.5 and
    // 0.9 becomes 1. These are exact, so they are compared without a tolerance.
    for (const auto& [f, expected] : { std::pair (0.2f, 0.0), std::pair (0.6f, 0.5), std::pair (0.9f, 1.0) })
    {
        SCOPED_TRACE (f);
        m.press (at (f), leftShift);
        m.d.mouseUp (mouseAt (m.d, at (f)));
        EXPECT_EQ (m.routes()[0].anchor, expected);
        EXPECT_EQ (m.published().routes[0].anchor, expected);
    }
    // Without Shift the exact place, and a drag follows.
    m.press (at (0.3f));
    EXPECT_NEAR (m.routes()[0].anchor, 0.3, 1e-3);
    m.d.mouseDrag (mouseAt (m.d, at (0.8f)));
    EXPECT_NEAR (m.routes()[0].anchor, 0.8, 1e-3);
    m.d.mouseUp (mouseAt (m.d, at (0.8f)));
    // A drag without a press before it. The value must stay at 0.8 and not follow to 0.1.
    m.d.mouseDrag (mouseAt (m.d, at (0.1f)));
    EXPECT_NEAR (m.routes()[0].anchor, 0.8, 1e-3) << "the release ended the drag";

    const auto pair = m.hits().routeMode[0];
    // Ovr is the left half of the pair and the other mode the right half. The mode changes on the
    // press itself, so no release is sent.
    m.press ({ pair.getX() + 3.0f, pair.getCentreY() });
    EXPECT_TRUE (m.routes()[0].overrideValue);
    m.paint();
    EXPECT_TRUE (m.hits().routeAnchor[0].isEmpty()) << "Ovr has no anchor";
    EXPECT_NEAR (m.routes()[0].anchor, 0.8, 1e-3) << "and keeps it";
    m.press ({ pair.getRight() - 3.0f, pair.getCentreY() });
    EXPECT_FALSE (m.routes()[0].overrideValue);
}

TEST (TriggerModMatrix, TheRouteListScrollsPastFiveRows)
{
    const float s = currentUiScaleFactor();
    for (const int count : { 3, 5, 8 })
    {
        SCOPED_TRACE (count);
        // A new fixture for each count, so each list starts unscrolled.
        Matrix m;
        m.routes().assign ((size_t)count, MidiTriggerDialog::makeNewRoute());
        m.d.updateSize();
        m.paint();
        const auto& rows = m.hits().routeRows;
        ASSERT_EQ (rows.size(), (size_t)count);
        const float listTop = m.hits().addRoute.getBottom() + 4.0f * s;
        const float listH = std::min ((float)count * 34.0f, 130.0f) * s;
        // matrixHeight() is in unscaled pixels, unlike the areas: 3 * 34 + 54 = 156 for three
        // routes, and 130 + 54 = 184 for five and for eight.
        EXPECT_NEAR (m.d.matrixHeight(), std::min ((float)count * 34.0f, 130.0f) + 54.0f, 1e-3);
        int drawn = 0;
        for (const auto& r : rows)
            drawn += r.isEmpty() ? 0 : 1;
        // Rows start every 34 pixels in a band of 130. The fourth starts at 102 and is partly
        // visible, the fifth would start at 136 and is out.
        EXPECT_EQ (drawn, count <= 3 ? 3 : 4) << "rows out of the band get no areas";
        EXPECT_NEAR (rows[0].getY(), listTop, 0.01f);

        juce::MouseWheelDetails wheel{};
        wheel.deltaY = -1.0f;
        const auto inList = juce::Point<float> (m.hits().addRoute.getCentreX(), listTop + listH / 2.0f);
        m.d.mouseWheelMove (mouseAt (m.d, inList), wheel);
        // What does not fit in the band: 0 for three routes, 170 - 130 = 40 for five and 272 - 130
        // = 142 for eight. One turn of the wheel moves 60, so the first gives 0, 40 and 60. Three
        // turns would be 180 and stop at 142.
        const float maxScroll = std::max (0.0f, (float)count * 34.0f * s - 130.0f * s);
        EXPECT_NEAR (m.d.getRouteScroll(), std::min (60.0f * s, maxScroll), 0.01f);
        m.d.mouseWheelMove (mouseAt (m.d, inList), wheel);
        m.d.mouseWheelMove (mouseAt (m.d, inList), wheel);
        EXPECT_NEAR (m.d.getRouteScroll(), maxScroll, 0.01f) << "clamped to the list";
    }
}

TEST (TriggerModMatrix, AControllerLearnedByTheAudioBlockOnAnotherThreadGoesToTheWaitingRouteOnce)
{
    Matrix m;
    auto& p = m.processor;
    p.prepareToPlay (48000.0, 512);
    // Accepts any key, so the note sent by the audio thread below starts this cue.
    TriggerCue any;
    any.anyKey = 1;
    any.allOctaves = 1;
    m.d.cues = { any };
    m.d.triggerEnabled = true;
    m.d.onChanged();
    p.getSketchSettings().playbackMode = 1;
    p.applySketchSettings();
    p.setPlaybackMode (1);
    // Two routes, of which the second will learn, so a controller written to the wrong one is
    // noticed.
    m.d.addRoute();
    m.d.addRoute();

    std::atomic<bool> stop{false}, triggered{false};
    std::atomic<long> allocations{0};
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 512);
                           juce::MidiBuffer midi;
                           midi.ensureSize (4096);
                           bool first = true;
                           while (!stop.load())
                           {
                               buffer.clear();
                               midi.clear();
                               // The first block starts the cue, and each later one carries
                               // controller 21. These arrive before the learn is armed as well, so
                               // it has to pick one up from a running stream.
                               if (first)
                                   midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8)90), 0);
                               else
                                   midi.addEvent (juce::MidiMessage::controllerEvent (2, 21, 64), 5);
                               testenv::ScopedAllocationGuard guard;
                               p.processBlock (buffer, midi);
                               allocations += guard.allocations();
                               // Set only after the block with the note has been processed, so the
                               // test opens the learn with the cue already triggered.
                               if (first)
                                   triggered.store (true);
                               first = false;
                               std::this_thread::yield();
                           }
                       });
    ASSERT_TRUE (testenv::waitFor ([&] { return triggered.load(); }));

    m.click (&MidiTriggerDialog::HitAreas::routeSource, 1);
    m.choose ("Learn...");
    EXPECT_EQ (m.d.getLearningRoute(), 1);
    // The result is kept and checked only after the join, because leaving the test with the thread
    // still joinable would end the process.
    const bool learned = testenv::waitFor ([&] { return m.routes()[1].source == 5; });
    stop.store (true);
    audio.join();
    ASSERT_TRUE (learned);
    EXPECT_EQ (m.routes()[1].sourceController, 21);
    EXPECT_EQ (m.routes()[0].source, 6) << "the other route is untouched";
    // The controller kept coming in further blocks after the first was caught, yet it must not add
    // or change another route.
    EXPECT_EQ (m.routes().size(), 2u) << "learned once";
    EXPECT_EQ (m.d.getLearningRoute(), -1);
    EXPECT_FALSE (p.getTriggerBlock().playback.isRouteLearnArmed());
    EXPECT_EQ (m.published().routes[1].sourceController, 21);
    EXPECT_EQ (allocations.load(), 0) << "the audio block allocated";

    // A learn answered with no route waiting appends one; with sixteen it is dropped.
    auto& playback = p.getTriggerBlock().playback;
    // Armed directly and not through a route's menu, so the dialog has no waiting route to fill.
    // The audio thread has ended by now, so the block can run on this one.
    playback.armRouteLearn();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::channelPressureChange (2, 100), 0);
    p.processBlock (buffer, midi);
    // Called by hand, so there is no wait for the dialog to collect the answer itself.
    m.d.collectLearnedController();
    ASSERT_EQ (m.routes().size(), 3u);
    EXPECT_EQ (m.routes()[2].source, 2);
    m.routes().assign (16, MidiTriggerDialog::makeNewRoute());
    playback.armRouteLearn();
    midi.clear();
    midi.addEvent (juce::MidiMessage::channelPressureChange (2, 90), 0);
    p.processBlock (buffer, midi);
    m.d.collectLearnedController();
    EXPECT_EQ (m.routes().size(), 16u);
    // The answer was dropped because the list is full, but it was still taken out. Otherwise it
    // would turn up again at the next collection.
    EXPECT_EQ (playback.getLearnedSourceKind(), -1) << "taken once";
}

TEST (TriggerModMatrix, WithoutAProcessorTheMatrixStaysClosed)
{
    MidiTriggerDialog d;
    (void)testenv::paintInto (d);
    d.mouseDown (mouseAt (d, d.getHitAreas().matrixHeader.getCentre()));
    EXPECT_FALSE (d.isMatrixOpen());
    // The height of the closed matrix, unscaled. The press on the header changed nothing, since
    // the open state is kept in the processor.
    EXPECT_EQ (d.matrixHeight(), 36.0f);
    EXPECT_EQ (d.getLiveSourceValue (0), 0.0);
    d.addRoute();
    EXPECT_EQ (d.ownRoutes.size(), 1u) << "its own list stands in";
}

TEST (TriggerModMatrix, LiveValuesReadTheAudioThreadsInputs)
{
    Matrix m;
    auto& p = m.processor;
    m.d.addRoute();
    // A new route reads the velocity, which stands at 100 before anything is played: 100 / 127 is
    // about 0.79.
    EXPECT_NEAR (m.d.getLiveSourceValue (0), 100.0 / 127.0, 1e-9) << "the last trigger velocity";
    EXPECT_EQ (m.d.getLiveSourceValue (5), 0.0) << "no such route";
    auto& r = m.routes()[0];
    r.source = 3;
    EXPECT_NEAR (m.d.getLiveSourceValue (0), 64.0 / 127.0, 1e-9) << "slide rests in the middle";
    r.source = 4;
    // The pitch wheel has 14 bits, so its centre of 8192 is divided by 16383 and comes out just
    // above one half.
    EXPECT_NEAR (m.d.getLiveSourceValue (0), 8192.0 / 16383.0, 1e-9);
    r.source = 5;
    r.sourceController = 300;
    // A controller number beyond the range is limited to 127 and does not read past the table.
    EXPECT_EQ (m.d.getLiveSourceValue (0), 0.0) << "controller 127, untouched";
    r.source = 0;
    EXPECT_EQ (m.d.getLiveSourceValue (0), 0.0);
    (void)p;

    // The matrix as it looks, kept for the eye.
    m.routes().push_back (MidiTriggerDialog::makeNewRoute());
    m.routes()[1].overrideValue = 1;
    m.routes()[1].target = 1;
    m.routes()[1].binding = 2;
    m.d.updateSize();
    testenv::savePng (testenv::paintInto (m.d), "trigger-matrix.png");
}

TEST (TriggerModMatrix, APressureToPitchRouteMadeHereBendsTheTriggeredNoteThroughTheBlock)
{
    Matrix m;
    auto& p = m.processor;
    p.prepareToPlay (48000.0, 512);
    // Something for the cue to play: its range from 0 to 8 covers this note. Without a triggered
    // note there would be no output whose bend could be read.
    p.getLiveSequence().addNote (60, 0.0, 8.0);
    p.prepareNotePlayback();
    m.d.cues = { TriggerCue{} }; // note 60 from beat 0
    m.d.cues[0].endBeat = 8.0;
    m.d.triggerEnabled = true;
    p.getSketchSettings().playbackMode = 1;
    p.applySketchSettings();
    p.setPlaybackMode (1);
    // Cues and trigger mode were set directly, so they reach the audio side only with this call.
    m.d.onChanged();

    // Pressure -> Pitch, Ovr, -12..12 on the Linear curve, all through the dialog's controls.
    m.click (&MidiTriggerDialog::HitAreas::addRoute);
    m.click (&MidiTriggerDialog::HitAreas::routeSource, 0);
    m.choose ("Pressure (Aftertouch)");
    m.click (&MidiTriggerDialog::HitAreas::routeTarget, 0);
    m.choose ("Pitch");
    m.paint();
    const auto pair = m.hits().routeMode[0];
    m.press ({ pair.getX() + 3.0f, pair.getCentreY() });
    const auto& route = m.routes()[0];
    ASSERT_EQ (route.source, 2);
    ASSERT_EQ (route.target, 1);
    ASSERT_TRUE (route.overrideValue);
    ASSERT_EQ (route.outMin, -12.0);

    // An edit in place reaches the audio thread only with onChanged.
    const auto version = m.published().version;
    // Changes the processor's list but not the snapshot, which still shows 12 and its old version.
    // The value is put back before publishing, so the bend below is worked out from -12 to 12.
    m.routes()[0].outMax = 24.0;
    EXPECT_EQ (m.published().version, version);
    EXPECT_EQ (m.published().routes[0].outMax, 12.0);
    m.routes()[0].outMax = 12.0;
    m.d.onChanged();
    EXPECT_GT (m.published().version, version);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    long allocations = 0;
    int bend = -1;
    const auto block = [&] (std::optional<juce::MidiMessage> message)
    {
        buffer.clear();
        midi.clear();
        if (message)
            midi.addEvent (*message, 0);
        {
            // The inner block ends the guard before the outgoing events are read, so that reading
            // them is not counted.
            testenv::ScopedAllocationGuard guard;
            p.processBlock (buffer, midi);
            allocations += guard.allocations();
        }
        // The last bend of a block wins, and a block without one leaves the earlier value. -1
        // would mean that none was sent.
        for (const auto e : p.getLastOutgoingMidi())
            if (e.getMessage().isPitchWheel())
                bend = e.getMessage().getPitchWheelValue();
    };
    // The note comes first, so that a voice is sounding when the pressure arrives. Both use
    // channel 2, since the pressure has to belong to the triggered note.
    block (juce::MidiMessage::noteOn (2, 60, (juce::uint8)100));
    block (juce::MidiMessage::channelPressureChange (2, 127));
    block (std::nullopt);
    // Full pressure is 127 / 127 = 1, and the linear curve maps it to the top of the range: -12 +
    // 1 * 24 = 12 semitones.
    EXPECT_FLOAT_EQ (p.getPlayEngine().getCommonModulation().pitchOffset, 12.0f);
    const int range = p.getSketchSettings().mpePitchBendRange;
    ASSERT_GT (range, 0);
    // Semitones become a 14-bit bend around 8192. With a range of 48 this is 8192 + 12 / 48 * 8192
    // = 10240; with a range of 12 it would be 16384, which the limit brings down to 16383.
    const int expected = juce::jlimit (0, 16383, 8192 + juce::roundToInt (12.0 / range * 8192.0));
    EXPECT_NEAR (bend, expected, 2) << "the output bend of the triggered note, a range of " << range;
    EXPECT_EQ (allocations, 0) << "the audio block allocated";
}

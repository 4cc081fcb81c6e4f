#include "pianoroll/RollRig.h"

#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/mouse/TriggerCueList.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

// The ruler's loop flags and trigger cues, the key column's width drag and the keys' tuning bend.

using namespace quillotone;

namespace
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys leftAlt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

    struct Ruler
    {
        explicit Ruler (QuillotoneAudioProcessor* p = nullptr) : rig (1200, 600, p) { rig.paint(); }
        RollState& state() { return rig->getState(); }
        float x (double beat) { return rig.view().beatToX (beat); }
        // Just under the ruler, in the marker band.
        juce::Point<float> band (float px) { return { px, (float) rig.view().noteAreaTop + 4.0f }; }
        juce::Point<float> ruler (float px) { return { px, (float) rig.view().noteAreaTop - 6.0f }; }
        void click (juce::Point<float> p, juce::ModifierKeys mods = left)
        {
            rig.press (p, mods);
            rig.release (p);
        }
        // A loop from 0 to 8 beats that plays (the sketch ends and wraps at its end flag).
        void loopOn (double start = 0.0, double end = 8.0)
        {
            auto& s = state();
            s.loopStart = start;
            s.loopEnd = end;
            s.loopEndSet = s.loopRangeSet = true;
            s.unbounded = false;
        }
        rollrig::RollRig rig;
    };

    struct FakeTriggerList : TriggerCueList
    {
        std::vector<TriggerCue>& workingCues() override { return cues; }
        int selectedCue() const override { return selected; }
        void selectCue (int i) override { selected = i; }
        void cuesChanged() override { ++changes; }
        std::vector<TriggerCue> cues;
        int selected = -1, changes = 0;
    };

    TriggerCue cue (double beat, double end, double loopBack)
    {
        TriggerCue c;
        c.beat = beat;
        c.endBeat = end;
        c.loopDur = end > beat ? end - beat : -1.0;
        c.loopBack = loopBack;
        return c;
    }
} // namespace

TEST (RulerLoopFlags, ARightPressOnTheEndFlagTogglesAtOnceWithHighlightAndAtTheReleaseWithPencil)
{
    Ruler r;
    r.loopOn();
    const auto p = r.band (r.x (8.0) + 3.0f);

    r.state().currentTool = 2; // Highlight
    r.rig.press (p, right);
    EXPECT_TRUE (r.state().unbounded) << "looping went off at the press";
    EXPECT_FALSE (r.state().rulerRange.active);
    r.rig.release (p);
    EXPECT_TRUE (r.state().unbounded) << "and the release left it";

    r.state().unbounded = false;
    r.state().currentTool = 0; // Pencil: a range starts, the release toggles and drops it
    r.rig.press (p, right);
    EXPECT_FALSE (r.state().unbounded);
    EXPECT_TRUE (r.state().rulerRange.active);
    r.rig.release (p);
    EXPECT_TRUE (r.state().unbounded);
    EXPECT_FALSE (r.state().rulerRange.active);

    // The same right press on the ruler itself (not moved up by the band) is a plain range start.
    r.state().unbounded = false;
    r.rig.press (r.ruler (r.x (8.0) + 3.0f), right);
    r.rig.release (r.ruler (r.x (8.0) + 3.0f));
    EXPECT_FALSE (r.state().unbounded);
}

TEST (RulerLoopFlags, ALeftClickOnTheEndFlagTogglesLoopingAtTheReleaseUnlessThePointerMoved)
{
    Ruler r;
    r.loopOn();
    r.state().currentTool = 0;
    const float end = r.x (8.0);
    struct Case
    {
        const char* name;
        juce::Point<float> press, release;
        bool toggles;
        const char* message;
    };
    const Case cases[] = { { "click", r.band (end - 2.0f), r.band (end - 2.0f), true, "Loop off" },
                           { "click again", r.band (end + 5.0f), r.band (end + 5.0f), true, "Loop on" },
                           { "moved 4 px", r.band (end), r.band (end + 4.0f), false, nullptr },
                           { "on the ruler itself", r.ruler (end), r.ruler (end), false, nullptr } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool before = r.state().unbounded;
        r.rig.statusMessages.clear();
        const double cursor = r.state().playMarkerBeat = 99.0;
        r.rig.press (c.press, left);
        if (c.release != c.press)
            r.rig.dragTo (c.release);
        r.rig.release (c.release);
        EXPECT_EQ (r.state().unbounded, c.toggles ? !before : before);
        if (c.message != nullptr)
        {
            EXPECT_TRUE (r.rig.statusMessages.contains (c.message)) << r.rig.statusMessages.joinIntoString ("|");
        }
        // A flag press leaves the paste cursor; a ruler press places it.
        EXPECT_EQ (r.state().playMarkerBeat == cursor, c.press.y > (float) r.rig.view().noteAreaTop) << r.state().playMarkerBeat;
    }
}

TEST (RulerLoopFlags, TheStartFlagDragsAndTheSongStartMakesALoopToTheNotesEnd)
{
    Ruler r;
    r.loopOn (4.0, 16.0);
    r.rig.press (r.band (r.x (4.0) + 2.0f), left);
    EXPECT_TRUE (r.rig->getMouse().gestures.later.loopMarkerDragging);
    r.rig.dragTo (r.band (r.x (6.0)));
    EXPECT_NEAR (r.state().loopStart, 6.0, 1e-9);
    r.rig.dragTo (r.band (r.x (20.0)));
    EXPECT_NEAR (r.state().loopStart, 15.0, 1e-9) << "never within a beat of the end";
    r.rig.release (r.band (r.x (20.0)));
    EXPECT_FALSE (r.rig->getMouse().gestures.later.loopMarkerDragging);
    EXPECT_FALSE (r.state().unbounded);

    // No end yet: a click on the song start's flag loops 0 to the notes' end in whole bars.
    Ruler fresh;
    fresh.rig.addNote (60, 1.0, 4.0); // ends at beat 5: two bars of 4/4
    fresh.rig->resyncFromSequence();
    auto& s = fresh.state();
    s.unbounded = true;
    s.loopStart = 0.0;
    s.loopEndSet = s.loopRangeSet = s.explicitSketchLengthSet = false;
    fresh.click (fresh.band (fresh.x (0.0) + 8.0f));
    EXPECT_FALSE (s.unbounded);
    EXPECT_TRUE (s.loopRangeSet);
    EXPECT_NEAR (s.loopStart, 0.0, 1e-9);
    EXPECT_NEAR (s.loopEnd, 8.0, 1e-9);
    EXPECT_TRUE (fresh.rig.statusMessages.contains ("Loop 0.00 - 8.00 b")) << fresh.rig.statusMessages.joinIntoString ("|");
}

TEST (RulerTriggerCues, TheSelectedCuesHandlesDragWithinTheirLimitsAndArePublished)
{
    QuillotoneAudioProcessor processor;
    Ruler r (&processor);
    FakeTriggerList list;
    list.cues = { cue (4.0, 8.0, 5.0), cue (12.0, -1.0, -1.0) };
    // TRIGGER mode as the processor plays it (the bar shows the processor's mode).
    processor.getSketchSettings().playbackMode = 1;
    processor.applySketchSettings();
    r.rig->getPanels().topBar.playbackMode = 1;
    r.rig->getPanels().topBar.triggerList = &list;
    r.rig.view().zoomX *= 2.0f;
    r.rig.view().scrollX = 0.0f;
    r.rig.paint();
    const float ppb = r.rig.view().getPixelsPerBeat();
    ASSERT_GT (ppb, 45.0f) << "handles a beat apart must be told apart";
    auto& l = r.rig->getMouse().gestures.later;

    // Presses land on whole pixels: the cue's beats sit on whole pixels too, so that a distance in
    // pixels is exact.
    const auto onPixel = [&] (double beat) { return (double) r.rig.view().xToBeat (std::round (r.x (beat))); };
    const double b4 = onPixel (4.0), b5 = onPixel (5.0), b8 = onPixel (8.0);
    struct Case
    {
        const char* name;
        float pressX;      // where the press lands
        double dragBeat;   // where the handle is pulled to
        int handle;        // -1: not near, nothing changes
        double beat, end, loopDur, loopBack;
    };
    const Case cases[] = {
        { "end handle 20 px away is near", r.x (b8) + 20.0f, 10.0, 1, b4, 10.0, 10.0 - b4, b5 },
        { "end pulled before the start", r.x (b8), 2.0, 1, b4, b4 + 1.0, 1.0, b5 },
        { "loop back stays 0.25 after the start", r.x (b5), 3.0, 2, b4, b8, b8 - b4, b4 + 0.25 },
        { "start never before 0", r.x (b4) - 3.0f, -3.0, 0, 0.0, b8, b8 - b4, b5 },
        { "21 px from every handle", r.x (b8) + 21.0f, 9.0, -1, b4, b8, b8 - b4, b5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        list.cues[0] = cue (b4, b8, b5);
        list.selected = 0;
        processor.getTriggerCues().clear();
        r.state().playMarkerBeat = 77.0;
        r.rig.press (r.ruler (c.pressX), leftAlt);
        EXPECT_EQ (l.triggerCueDragging, c.handle >= 0) << r.rig->getMouse().gestures.lastTaker;
        r.rig.dragTo (r.ruler (r.x (c.dragBeat)));
        const auto& got = list.cues[0];
        EXPECT_NEAR (got.beat, c.beat, 0.01);
        EXPECT_NEAR (got.endBeat, c.end, 0.01);
        EXPECT_NEAR (got.loopDur, c.loopDur, 0.01);
        EXPECT_NEAR (got.loopBack, c.loopBack, 0.01);
        if (c.handle >= 0)
        {
            ASSERT_EQ (processor.getTriggerCues().size(), 2u);
            EXPECT_NEAR (processor.getTriggerCues()[0].endBeat, c.end, 0.01);
        }
        else
            EXPECT_TRUE (processor.getTriggerCues().empty());
        r.rig.release (r.ruler (r.x (c.dragBeat)));
        EXPECT_FALSE (l.triggerCueDragging);
        EXPECT_NEAR (r.state().playMarkerBeat, 77.0, 1e-9) << "a selected cue keeps the cursor where it was";
    }
}

TEST (RulerTriggerCues, APressPicksACueStartWithin10PxAndAClosedListLeavesTheCursorPress)
{
    Ruler r;
    FakeTriggerList list;
    const double b12 = r.rig.view().xToBeat (std::round (r.x (12.0))); // on a whole pixel, as presses are
    list.cues = { cue (4.0, 8.0, -1.0), cue (b12, -1.0, -1.0) };
    r.rig->getPanels().topBar.playbackMode = 1;
    r.rig->getPanels().topBar.triggerList = &list;

    r.click (r.ruler (r.x (b12) + 10.0f), leftAlt);
    EXPECT_EQ (list.selected, -1) << "exactly 10 px is not near";
    EXPECT_GT (r.state().playMarkerBeat, 12.0) << "the cursor moved instead";
    r.click (r.ruler (r.x (b12) + 9.0f), leftAlt);
    EXPECT_EQ (list.selected, 1);
    EXPECT_GE (list.changes, 1);
    // The ruler paints the list's working cues and its selection.
    r.rig.paint();
    const auto& painted = r.rig->getTimelinePaint().in;
    EXPECT_TRUE (painted.triggerDialogOpen);
    ASSERT_EQ (painted.dialogCues.size(), 2u);
    EXPECT_NEAR (painted.dialogCues[1].beat, b12, 1e-9);
    EXPECT_EQ (painted.dialogSelected, 1);

    // AUTO mode: the cues are not the ruler's.
    list.selected = 0;
    r.rig->getPanels().topBar.playbackMode = 0;
    r.click (r.ruler (r.x (12.0)), leftAlt);
    EXPECT_EQ (list.selected, 0);
    EXPECT_NEAR (r.state().playMarkerBeat, 12.0, 0.02);

    // A closed list (destroyed) leaves the trigger steps inert.
    r.rig->getPanels().topBar.playbackMode = 1;
    {
        FakeTriggerList shortLived;
        shortLived.cues = list.cues;
        shortLived.selected = 0;
        r.rig->getPanels().topBar.triggerList = &shortLived;
    }
    r.click (r.ruler (r.x (3.0)), leftAlt);
    EXPECT_NEAR (r.state().playMarkerBeat, 3.0, 0.02);
    r.rig.paint();
    EXPECT_FALSE (r.rig->getTimelinePaint().in.triggerDialogOpen);
}

TEST (KeyColumnWidth, TheEdgeDragsTheWidthWithinLimitsAndTheReleaseStoresIt)
{
    Ruler r;
    AppSettings::instance().pianoKeyUserWidth = 0;
    const float keysY = r.rig.at (0.0, 72.0).y;
    struct Case
    {
        float pressDx; // from the grid's left edge
        float dragTo;
        int width;     // -1: the press is no edge press
    };
    const Case cases[] = { { -1.0f, 120.0f, 120 }, { -6.0f, 400.0f, 240 }, { -3.0f, 5.0f, 28 }, { 0.0f, 150.0f, -1 }, { -7.0f, 150.0f, -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pressDx);
        AppSettings::instance().pianoKeyUserWidth = 0;
        r.rig.view().keyColumnWidth = 46;
        r.rig.paint();
        const float edge = (float) r.rig.view().keyColumnWidth;
        r.rig.press ({ edge + c.pressDx, keysY }, left);
        EXPECT_EQ (r.rig->getMouse().gestures.later.keyColumnResizing, c.width > 0)
            << r.rig->getMouse().gestures.lastTaker << " width " << r.rig.view().keyColumnWidth;
        r.rig.dragTo ({ c.dragTo, keysY });
        if (c.width > 0)
        {
            EXPECT_EQ (r.rig.view().keyColumnWidth, c.width);
        }
        r.rig.release ({ c.dragTo, keysY });
        EXPECT_EQ (AppSettings::instance().pianoKeyUserWidth, c.width > 0 ? c.width : 0);
    }
    AppSettings::instance().pianoKeyUserWidth = 0;
}

namespace
{
// A key-relative tuning whose degree 4 (the major third over its root) sits 14 cents flat and whose
// others are equal, in force with the snap on.
void useFlatThirdTuning (RollState& s, bool keyRelative)
{
    s.activeTuning = TuningPreset {};
    s.activeTuning.rootDependent = keyRelative;
    s.activeTuning.centOffsets.assign (12, 0.0);
    s.activeTuning.centOffsets[4] = -14.0;
    s.hasActiveTuning = s.tuningSnapOn = true;
}

// Presses the key of a row and returns the wheel sent before its note-on (-1 when none was).
int pressedKeyWheel (Ruler& r, std::vector<juce::MidiMessage>& sent, int note)
{
    sent.clear();
    const juce::Point<float> key (10.0f, r.rig.at (0.0, note).y);
    r.rig.press (key, left);
    r.rig.release (key);
    if (sent.size() < 2 || !sent[0].isPitchWheel() || !sent[1].isNoteOn() || sent[1].getNoteNumber() != note)
        return -1;
    return sent[0].getPitchWheelValue();
}
} // namespace

TEST (KeyColumnPresses, AKeySendsTheWheelOfItsRowsTuningThenItsNote)
{
    QuillotoneAudioProcessor processor;
    std::vector<juce::MidiMessage> sent; // outlives the roll, whose teardown may still send
    Ruler r (&processor);
    r.rig->getMouse().uiMidiOut = [&sent] (const juce::MidiMessage& m) { sent.push_back (m); return true; };
    useFlatThirdTuning (r.state(), true);
    r.state().tuningRootSource = 1; // the root follows the scale key, C
    r.state().scaleRoot = 0;
    const double units = r.rig->getBendUnitsPerSemitone();

    struct Case
    {
        int note;
        int wheel;
    };
    const Case cases[] = { { 64, (int) std::lround (8192.0 - 0.14 * units) }, { 65, 8192 }, { 76, (int) std::lround (8192.0 - 0.14 * units) } };
    r.rig.view().scrollY = 127.0f - 80.0f; // the keys from note 80 down
    r.rig.paint();
    for (const auto& c : cases)
        ASSERT_TRUE (r.rig.view().noteNumberToY (c.note) > (float) r.rig.view().noteAreaTop
                     && r.rig.view().noteNumberToY (c.note) < r.rig.view().getNoteArea()[1] + r.rig.view().getNoteArea()[3] - 20.0f)
            << c.note << " is out of view";
    for (const auto& c : cases)
        EXPECT_EQ (pressedKeyWheel (r, sent, c.note), c.wheel) << c.note;
    // Without the tuning (or with it switched off) every key sends the centre.
    r.state().tuningSnapOn = false;
    EXPECT_EQ (pressedKeyWheel (r, sent, 64), 8192);
}

// Which root the keys' degrees count from: a key-relative tuning takes the scale key when its root
// follows it, else the bass sounding at the current beat, else each key is its own root; a tuning
// that is not key-relative counts from C whatever the key or the bass.
TEST (KeyColumnPresses, AKeysTuningCountsFromTheBassTheScaleKeyOrC)
{
    QuillotoneAudioProcessor processor;
    std::vector<juce::MidiMessage> sent;
    struct Case
    {
        const char* what;
        bool keyRelative;
        int rootSource; // 0 found from the notes, 1 the scale key
        int bass;       // a note sounding at the current beat, -1 none
        int key;
        bool flat;      // the key is the root's major third
    };
    // The scale key is D throughout, so a root taken from it shows apart from the bass and from C.
    const Case cases[] = {
        { "the bass C makes E the third", true, 0, 48, 64, true },
        { "the bass C leaves F# plain", true, 0, 48, 66, false },
        { "the bass A makes C# the third", true, 0, 57, 61, true },
        { "nothing sounding: E is its own root", true, 0, -1, 64, false },
        { "nothing sounding: G# is its own root", true, 0, -1, 68, false },
        { "the scale key D makes F# the third", true, 1, 48, 66, true },
        { "the scale key D leaves E plain", true, 1, 48, 64, false },
        { "from C: E is the third under the bass A", false, 0, 57, 64, true },
        { "from C: C# is plain under the bass A", false, 0, 57, 61, false },
        { "from C: E is the third whatever the scale key", false, 1, 57, 64, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Ruler r (&processor);
        r.rig->getMouse().uiMidiOut = [&sent] (const juce::MidiMessage& m) { sent.push_back (m); return true; };
        useFlatThirdTuning (r.state(), c.keyRelative);
        r.state().tuningRootSource = c.rootSource;
        r.state().scaleRoot = 2;
        if (c.bass >= 0)
            r.rig.addNote (c.bass, 0.0, 8.0);
        r.rig.view().scrollY = 127.0f - 80.0f;
        r.rig.paint();
        const double units = r.rig->getBendUnitsPerSemitone();
        const int wheel = c.flat ? (int) std::lround (8192.0 - 0.14 * units) : 8192;
        EXPECT_EQ (pressedKeyWheel (r, sent, c.key), wheel);
        r.rig->getMouse().uiMidiOut = nullptr;
    }
}

TEST (RulerLoopFlags, TheEndFlagDragsTheSketchEndAtLeastABeatAfterTheLoopStart)
{
    Ruler r;
    r.loopOn (4.0, 16.0);
    auto& s = r.state();
    s.currentTool = 0;
    struct Case
    {
        const char* name;
        double to;
        juce::ModifierKeys mods;
        double expected; // -1: the beat under the pointer
    };
    const Case cases[] = {
        {"onto a later beat, snapped", 10.3, left, 10.25},
        {"with Alt, unsnapped", 12.3, leftAlt, -1.0},
        {"left of the loop start: a beat after it", 2.0, left, 5.0},
        {"past the left edge: still a beat after the loop start", -3.0, leftAlt, 5.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double end = s.explicitSketchLengthSet ? s.explicitSketchLength : 16.0;
        const auto at = r.band (r.x (end));
        r.rig.press (at, c.mods);
        ASSERT_TRUE (r.rig->getMouse().gestures.later.endMarkerDragging);
        const auto to = r.band (std::round (r.x (c.to))); // whole pixels, as pointers move
        r.rig.dragTo (to);
        EXPECT_EQ (r.rig->getMouse().gestures.lastDragTaker, 94);
        const double expected = c.expected >= 0.0 ? c.expected : r.rig.view().xToBeat (to.x);
        EXPECT_NEAR (s.explicitSketchLength, expected, 1e-3);
        EXPECT_TRUE (s.explicitSketchLengthSet);
        EXPECT_NEAR (s.loopEnd, expected, 1e-3) << "the loop ends there too";
        EXPECT_FALSE (s.unbounded) << "a dragged end loops";
        r.rig.release (to);
        EXPECT_NEAR (s.explicitSketchLength, expected, 1e-3) << "a drag past 4 px toggles nothing at the release";
        EXPECT_FALSE (s.unbounded);
    }
}

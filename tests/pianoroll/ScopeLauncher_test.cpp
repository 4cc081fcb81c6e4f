/*
 * Follows visualiser windows from opening to removal through the roll that holds them as child
 * components. Opening places a window by the number already open, gives it the processor's rate
 * and tempo and a reference pitch from the selection, and sets the processor's scope flag. A
 * window's own close is posted and runs later, while closing them all takes effect at once, so
 * tests run the posted calls by hand to control which comes first. The flag must be cleared when
 * no window remains.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/scope/OscilloscopeWindows.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

#include <cmath>

// The roll's visualiser windows: how many open, where they sit, what they are handed, and how
// one, or all at once, close again, with removals posted from the windows' own presses.

using quillotone::OscilloscopeWindow;
using quillotone::OscilloscopeWindows;

namespace
{
    using MK = juce::ModifierKeys;

    // The interface scale, of a program and of a plug-in instance alike, put back afterwards.
    struct ScaleGuard
    {
        // Members are initialised in the order declared, so both old values are saved before the
        // constructor body overwrites them.
        AppSettings& s = AppSettings::instance();
        int program = s.uiScale, plugin = s.uiScalePlugin;
        explicit ScaleGuard (int percent) { s.uiScale = s.uiScalePlugin = percent; }
        ~ScaleGuard()
        {
            s.uiScale = program;
            s.uiScalePlugin = plugin;
        }
    };

    float hzOf (int noteNumber) { return (float) (440.0 * std::pow (2.0, (noteNumber - 69) / 12.0)); }

    juce::Rectangle<float> noteArea (rollrig::RollRig& rig)
    {
        // The array holds x, y, width and height in that order.
        const auto a = rig.view().getNoteArea();
        return {a[0], a[1], a[2], a[3]};
    }

    bool visualizerKey (rollrig::RollRig& rig, bool shift)
    {
        // The key code stays a lower-case o; shift changes the modifier and the text character.
        return rig.key (juce::KeyPress ('o', shift ? MK (MK::shiftModifier) : MK(), shift ? 'O' : 'o'));
    }
} // namespace

TEST (ScopeLauncher, PlacementCascadesFromTheNoteAreaTruncatingEachScaledLength)
{
    struct Case
    {
        juce::Rectangle<float> area;
        float s;
        int n;
        juce::Rectangle<int> expected;
    } cases[] = {
        // A narrow note area at scale 1.5: 300 - 60 wide, not (300 - 40) x 1.5 = 390.
        {{100.6f, 50.7f, 300.0f, 400.0f}, 1.5f, 0, {130, 95, 240, 330}},
        {{100.6f, 50.7f, 300.0f, 400.0f}, 1.5f, 2, {208, 173, 240, 330}},
        // Wide: never more than 420 s.
        {{0.0f, 0.0f, 1000.0f, 500.0f}, 1.5f, 0, {185, 45, 630, 330}},
        {{0.0f, 0.0f, 1000.0f, 500.0f}, 1.0f, 1, {316, 56, 420, 220}},
        // 40 x 1.25 = 50, 26 x 1.25 = 32.5 -> 32, 30 x 1.25 = 37.5 -> 37, 220 x 1.25 = 275.
        {{0.0f, 0.0f, 301.9f, 500.0f}, 1.25f, 1, {57, 69, 251, 275}},
    };
    // In the second row each step is 26 x 1.5 = 39, so two steps move 130, 95 to 208, 173. In the
    // last row the width is 301.9 - 50 = 251.9, cut to 251, and x is 150 - 125 + 32 = 57. Rounding
    // the sum once instead of cutting each length could shift a window by a pixel.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString() + " s " + juce::String (c.s) + " n " + juce::String (c.n));
        EXPECT_EQ (OscilloscopeWindows::placement (c.area, c.s, c.n), c.expected);
    }
}

TEST (ScopeLauncher, SixOpenCascadedWithTheProcessorsClockAndTheSeventhDoesNothing)
{
    QuillotoneAudioProcessor processor;
    // Rate and tempo are set before any window opens, because each window is expected to have them
    // from the moment it is opened.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.setTempoBpm (93.0);
    rollrig::RollRig rig (1000, 600, &processor);
    auto& scopes = rig->getOscilloscopes();
    const auto area = noteArea (rig);
    for (int i = 0; i < 7; ++i)
        rig->openOscilloscope();
    ASSERT_EQ (scopes.count(), 6) << "the seventh does nothing";
    EXPECT_TRUE (processor.isScopeActive());

    const auto* first = scopes.get (0);
    EXPECT_EQ (first->getWidth(), 420);
    EXPECT_EQ (first->getHeight(), 220);
    // The half width is an integer division, and the centre is truncated, in line with how
    // placement treats its lengths.
    EXPECT_EQ (first->getX() + first->getWidth() / 2, (int) (area.getX() + area.getWidth() * 0.5f)) << "centred over the notes";
    EXPECT_EQ (first->getY(), (int) area.getY() + 30);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        auto* w = scopes.get (i);
        // At a scale of 100 the step is 26 in both directions, measured from the first window so
        // that the position of the note area does not matter.
        EXPECT_EQ (w->getPosition() - first->getPosition(), juce::Point<int> (26 * i, 26 * i));
        EXPECT_EQ (w->getParentComponent(), &*rig);
        EXPECT_TRUE (w->isVisible());
        EXPECT_TRUE (w->active);
        EXPECT_TRUE (w->isTicking());
        EXPECT_EQ (w->captureState().sampleRate, 48000.0);
        EXPECT_EQ (w->captureState().tempo, 93.0);
        EXPECT_EQ (w->getReferenceFrequency(), 0.0f) << "no primary note: the window's own default";
    }

    rollrig::RollRig bare;
    bare->openOscilloscope();
    EXPECT_EQ (bare->getOscilloscopes().count(), 0) << "none without a processor";
}

TEST (ScopeLauncher, ANarrowRollAtALargeScaleKeepsTheWindowInsideTheNoteArea)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (420, 500, &processor); // pins the scale at 100
    // The guard must come after the rig, which would otherwise set the scale back to 100. It is
    // also destroyed before the rig, restoring the values it found.
    const ScaleGuard scale (150);
    // The roll is laid out again so that its note area reflects the new scale before the window is
    // placed in it.
    rig->resized();
    rig->openOscilloscope();
    ASSERT_EQ (rig->getOscilloscopes().count(), 1);
    const auto area = noteArea (rig);
    const auto* w = rig->getOscilloscopes().get (0);
    // The margin is 40 x 1.5 = 60. The unscaled 40 would allow a window that is 20 pixels too
    // wide.
    EXPECT_LE (w->getWidth(), (int) area.getWidth() - 60);
    EXPECT_GE (w->getX(), (int) area.getX());
    EXPECT_LE (w->getRight(), (int) area.getRight());
    EXPECT_EQ (w->getHeight(), 330);
}

TEST (ScopeLauncher, ThePrimaryNoteGivesTheReferenceAndTheKeyTunesTheNewestToTheSelection)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    const int a = rig.addNote (57, 0.0, 1.0), b = rig.addNote (64, 1.0, 1.0);
    rig->resyncFromSequence();
    auto& selection = rig->getState().selection;

    selection.primaryNoteId = b;
    rig->openOscilloscope();
    EXPECT_FLOAT_EQ (rig->getOscilloscopes().get (0)->getReferenceFrequency(), hzOf (64));
    // An unknown primary id gives 0, the same as having no primary note, and does not stop the
    // window from opening.
    selection.primaryNoteId = 999; // no such note in the copy
    rig->openOscilloscope();
    EXPECT_EQ (rig->getOscilloscopes().get (1)->getReferenceFrequency(), 0.0f);

    // The key: the newest window takes the smallest selected id's note.
    selection.primaryNoteId = -1;
    // The set is sorted, so a comes first although b is written first; its note 57 gives 220 Hz.
    // The primary id is cleared so that the selection alone decides.
    selection.noteIds = {b, a};
    EXPECT_TRUE (visualizerKey (rig, false));
    ASSERT_EQ (rig->getOscilloscopes().count(), 3);
    EXPECT_FLOAT_EQ (rig->getOscilloscopes().newest()->getReferenceFrequency(), hzOf (57));
    EXPECT_EQ (rig->getKeys().commandLog.back(), "Visualizer");
}

TEST (ScopeLauncher, AClosePostedFromTheWindowRemovesItAndTheLastClearsTheFlag)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    auto& scopes = rig->getOscilloscopes();
    rig->openOscilloscope();
    rig->openOscilloscope();
    // A SafePointer becomes null when its component is deleted, so the test can check for deletion
    // without reading freed memory.
    juce::Component::SafePointer<OscilloscopeWindow> first (scopes.get (0)), second (scopes.get (1));

    // A window cannot be deleted while its own handler is still running, so the removal waits in
    // the message queue until the posted calls are run.
    first->onClose (*first);
    EXPECT_EQ (scopes.count(), 2) << "posted, not done inside the window's own press";
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (first.getComponent(), nullptr) << "deleted";
    ASSERT_EQ (scopes.count(), 1);
    EXPECT_EQ (scopes.get (0), second.getComponent());
    EXPECT_TRUE (processor.isScopeActive()) << "one of two closed: still set";

    auto* last = second.getComponent();
    last->onClose (*last);
    // The window still exists here because the first removal has not run yet. Two removals are now
    // queued, and the second must cope with a window that is already gone.
    last->onClose (*last); // a double click on the cross: the second finds nothing
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (scopes.count(), 0);
    EXPECT_EQ (second.getComponent(), nullptr);
    EXPECT_FALSE (processor.isScopeActive()) << "the last one clears it";
}

TEST (ScopeLauncher, ShiftWithTheKeyClosesAllAndAStaleCloseSparesTheWindowOpenedSince)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    auto& scopes = rig->getOscilloscopes();
    for (int i = 0; i < 3; ++i)
        rig->openOscilloscope();
    auto* doomed = scopes.get (1);
    // The removal stays queued across the key press, so by the time it runs its window has been
    // deleted by other means.
    doomed->onClose (*doomed); // posted; the close-all comes first

    EXPECT_TRUE (visualizerKey (rig, true));
    EXPECT_EQ (rig->getKeys().commandLog.back(), "Close Visualizers");
    EXPECT_EQ (scopes.count(), 0);
    EXPECT_FALSE (processor.isScopeActive());
    // An empty list would not be enough: a window left among the children would still be painted
    // and pressed.
    for (auto* child : rig->getChildren())
        EXPECT_EQ (dynamic_cast<OscilloscopeWindow*> (child), nullptr) << "none left among the roll's children";

    // Opened afresh at the first place; the stale close then runs and finds nothing of it.
    rig->openOscilloscope();
    const auto area = noteArea (rig);
    // A new window may be allocated at the address of a deleted one, so a queued close that
    // recognised its window by a bare address could remove this one by mistake.
    juce::Component::SafePointer<OscilloscopeWindow> fresh (scopes.get (0));
    EXPECT_EQ (fresh->getY(), (int) area.getY() + 30);
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (scopes.count(), 1);
    EXPECT_NE (fresh.getComponent(), nullptr);
    EXPECT_TRUE (processor.isScopeActive());

    // With no window: only the flag goes.
    scopes.closeAll (*rig, &processor);
    // The flag is set by hand with nothing open, which shows that closing all clears it even when
    // there is no window to remove.
    processor.setScopeActive (true);
    EXPECT_TRUE (visualizerKey (rig, true));
    EXPECT_EQ (scopes.count(), 0);
    EXPECT_FALSE (processor.isScopeActive());
}

TEST (ScopeLauncher, ACloseArrivingAfterTheRollWentDoesNothing)
{
    QuillotoneAudioProcessor processor;
    // The rig is held by a pointer so that it can be destroyed in mid-test while the processor
    // lives on.
    auto rig = std::make_unique<rollrig::RollRig> (1000, 600, &processor);
    (*rig)->openOscilloscope();
    auto* w = (*rig)->getOscilloscopes().get (0);
    w->onClose (*w);
    // This destroys the roll and its window with the close still queued. From here w points to
    // freed memory and must not be used; the queued call has to notice that its roll is gone and
    // return.
    rig.reset();
    EXPECT_TRUE (testenv::runPostedCalls());
}

/*
 * Launches the real program as a separate process and gives an editor in this process the same
 * steps, so that the hit areas laid out here tell where to click there. Both sides begin from one
 * state, written before the launch. From then on twin coordinates become screen points, captures
 * of the program's window show when it has caught up, and the state it saves on SIGTERM is read
 * back for the final checks. No step crosses over by itself: one given to a single side leaves the
 * two layouts apart, and later clicks miss.
 */
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "StandaloneRig.h"

#include "support/ComponentPictures.h"
#include <gtest/gtest.h>

#include <csignal>

// The MIDI trigger dialog in the running program: opened from the playback bar's gear in TRIGGER
// mode, a trigger and a modulation route added by clicks, and what the program saves at quit.

using namespace standalone;

namespace
{
    // The same component is passed as event component and originator, so p must be in its local
    // coordinates. Press position and time equal the current ones, with a click count of one and
    // no drag, which makes this a plain single left click.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                                 false);
    }

    // Returns the same bytes it writes for the program, so the twin loads exactly what the program
    // starts from.
    juce::MemoryBlock startState()
    {
        juce::MemoryBlock state;
        QuillotoneAudioProcessor p;
        p.getStateInformation (state);
        writeStartState (state);
        return state;
    }

    // The program and a twin editor here that takes the same clicks, so that the twin's dialog
    // says where the program's controls are.
    struct TriggerProgram
    {
        // Members are built in declaration order: run first, then mirror, whose argument calls
        // startState(). The state is therefore written during construction, before the test calls
        // run.start().
        TriggerProgram() : run ("standalone-trigger-dialog"), mirror (startState()) {}

        QuillotoneAudioProcessorEditor& editor() { return *mirror.editor; }
        PianoRollEditor& roll() { return editor().getPianoRoll(); }
        juce::Point<int> onScreen (juce::Component& c, juce::Point<float> p)
        {
            // Component point to editor point, rounded to a whole pixel, then shifted by the
            // content's origin on the screen. The map is made anew on each call from the current
            // run.bounds.
            return ScreenMap (editor(), run.bounds).contentOrigin + editor().getLocalPoint (&c, p).roundToInt();
        }
        // Dereferences the roll's dialog pointer, so it may be called only while the twin's dialog
        // is open.
        quillotone::MidiTriggerDialog& dialog() { return *roll().getTriggerDialog(); }

        // A click on the dialog's control in the program, and the same press on the twin.
        bool clickDialog (juce::Rectangle<float> r)
        {
            // An empty rectangle means there is nothing to aim at; returning here leaves both
            // sides untouched and still in step.
            if (r.isEmpty())
                return false;
            const auto p = r.getCentre();
            const auto screen = onScreen (dialog(), p);
            if (!run.clickAt (screen))
                return false;
            // The twin is pressed only after the program's click succeeded, with the screen point
            // already taken from the layout before the press. The paint that follows renews the
            // hit areas, so the caller's next getHitAreas() describes the dialog after this click.
            dialog().mouseDown (mouseAt (dialog(), p));
            dialog().mouseUp (mouseAt (dialog(), p));
            (void)testenv::paintInto (dialog());
            return true;
        }

        RunningProgram run;
        Mirror mirror;
    };
} // namespace

TEST (StandaloneTriggers, TheGearOpensTheDialogAndATriggerAndAPitchRouteAreSavedAtQuit)
{
    // The type applies to processors constructed from here on, so it has to be set before t is
    // built; it is put back right after so that processors made later are not taken for standalone
    // ones.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    TriggerProgram t;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_TRUE (t.run.start()) << t.run.log.loadFileAsString();
    settle (t.editor());
    auto& roll = t.roll();
    const auto& bar = roll.getPanels().topBar;

    // TRIGGER, then the gear beside it opens the dialog (in the twin too).
    const auto trigger = bar[quillotone::TopBarElement::trigger];
    ASSERT_FALSE (trigger.isEmpty());
    ASSERT_TRUE (t.run.clickAt (t.onScreen (roll, trigger.getCentre())));
    // The twin gets the mode as a plain assignment instead of a click; bar refers to this same
    // topBar, so the gear's rectangle is read with TRIGGER mode set.
    roll.getPanels().topBar.playbackMode = 1;
    const auto gear = bar[quillotone::TopBarElement::playbackSettings];
    ASSERT_FALSE (gear.isEmpty());
    // Baseline for the dialog checks, so it has to be taken before the gear is clicked.
    const auto before = t.run.x11.capture (t.run.window);
    ASSERT_TRUE (t.run.clickAt (t.onScreen (roll, gear.getCentre())));
    roll.toggleTriggerDialog();
    ASSERT_NE (roll.getTriggerDialog(), nullptr);
    auto& d = t.dialog();
    (void)testenv::paintInto (d);
    // Built from the dialog's two opposite corners on the screen, then made relative to the
    // window, because the captures are pictures of the window alone.
    const auto dialogOnScreen = juce::Rectangle<int> (t.onScreen (d, {}), t.onScreen (d, { (float)d.getWidth(), (float)d.getHeight() }))
                                    - t.run.bounds.getPosition();
    // captureUntil hands back a picture and no verdict, which is why the same count is asserted
    // again on that picture below.
    auto shot = t.run.captureUntil ([&] (const juce::Image& i) { return changedPixels (before, i, dialogOnScreen) > 2000; });
    testenv::X11Session::savePng (shot, t.run.folder.getChildFile ("dialog-open.png"));
    ASSERT_GT (changedPixels (before, shot, dialogOnScreen), 2000) << "the dialog shows; " << t.run.folder.getFullPathName();

    // A second trigger, the matrix opened, a route added; each control clicked once the program
    // shows it (its presses read the areas of its last paint).
    const auto waitShown = [&] (juce::Rectangle<float> inDialog, const juce::Image& earlier)
    {
        const auto area = juce::Rectangle<int> (t.onScreen (d, inDialog.getTopLeft()), t.onScreen (d, inDialog.getBottomRight()))
                          - t.run.bounds.getPosition();
        // The threshold grows with the control: an area of 200 by 24 pixels has 4800, so more than
        // 600 of them must differ.
        const int wanted = area.getWidth() * area.getHeight() / 8;
        const auto now = t.run.captureUntil ([&] (const juce::Image& i) { return changedPixels (earlier, i, area) > wanted; });
        return changedPixels (earlier, now, area) > wanted;
    };
    // Each reference picture is taken just before its click, so that the difference waited for
    // comes from that click and not from an earlier one.
    auto earlier = t.run.x11.capture (t.run.window);
    ASSERT_TRUE (t.clickDialog (d.getHitAreas().addTrigger));
    ASSERT_EQ (d.cues.size(), 2u);
    ASSERT_TRUE (waitShown (d.getHitAreas().rows[1], earlier)) << t.run.folder.getFullPathName();
    earlier = t.run.x11.capture (t.run.window);
    ASSERT_TRUE (t.clickDialog (d.getHitAreas().matrixHeader));
    ASSERT_TRUE (d.isMatrixOpen());
    ASSERT_TRUE (waitShown (d.getHitAreas().addRoute, earlier)) << t.run.folder.getFullPathName();
    earlier = t.run.x11.capture (t.run.window);
    ASSERT_TRUE (t.clickDialog (d.getHitAreas().addRoute));
    ASSERT_EQ (d.getHitAreas().routeTarget.size(), 1u);
    ASSERT_TRUE (waitShown (d.getHitAreas().routeTarget[0], earlier)) << t.run.folder.getFullPathName();
    testenv::X11Session::savePng (t.run.x11.capture (t.run.window), t.run.folder.getChildFile ("route-row.png"));

    // Its target: the menu's second item, Pitch.
    const auto known = t.run.windowsNow();
    // The twin's menu is replaced by one that picks item 2 at once; no popup opens in this
    // process, and the twin ends on the same target the keys below choose in the program.
    d.showMenu = [] (const juce::PopupMenu&, std::function<void (int)> apply) { apply (2); };
    ASSERT_TRUE (t.clickDialog (d.getHitAreas().routeTarget[0]));
    ASSERT_NE (t.run.waitForNewWindow (known), 0ul)
        << "the target menu at " << t.onScreen (d, d.getHitAreas().routeTarget[0].getCentre()).toString() << " in "
        << t.run.bounds.toString() << " editor " << t.editor().getBounds().toString() << "; " << t.run.folder.getFullPathName();
    for (const char* key : { "Down", "Down", "Return" })
    {
        t.run.x11.typeKey (key);
        ASSERT_TRUE (t.run.handled());
    }
    shot = t.run.captureUntil ([&] (const juce::Image& i) { return changedPixels (before, i, dialogOnScreen) > 2000; });
    testenv::X11Session::savePng (shot, t.run.folder.getChildFile ("route-added.png"));

    t.run.program->signal (SIGTERM);
    // Exit code 0 means the program ended by its own orderly quit instead of being killed by the
    // signal; the saved state is read only after that.
    ASSERT_EQ (t.run.program->waitForExit (testenv::waitCeilingMs), 0) << t.run.log.loadFileAsString();
    ASSERT_TRUE (readSavedState ([&] (QuillotoneAudioProcessor& saved)
                                 {
                                     ASSERT_EQ (saved.getTriggerCues().size(), 2u) << t.run.folder.getFullPathName();
                                     // No click or key set the note or name, so both are values
                                     // the program gives a second trigger by itself.
                                     EXPECT_EQ (saved.getTriggerCues()[1].note, 49);
                                     EXPECT_EQ (saved.getTriggerCues()[1].name, "Trigger 2");
                                     ASSERT_EQ (saved.getTriggerModRoutes().size(), 1u);
                                     const auto& r = saved.getTriggerModRoutes()[0];
                                     // Targets count from zero, so the menu's item 2 is stored as
                                     // 1. The range was not edited either: -12 to 12 comes with
                                     // the new route.
                                     EXPECT_EQ (r.target, 1);
                                     EXPECT_EQ (r.outMin, -12.0);
                                     EXPECT_EQ (r.outMax, 12.0);
                                     EXPECT_EQ (saved.getSketchSettings().playbackMode, 1);
                                 }));
}
